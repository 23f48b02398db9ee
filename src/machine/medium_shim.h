// A layer around another medium, as a shim file layer wraps the real one: every operation goes
// on to the medium beneath, and a layer overrides only what it changes (medium_room.cpp keeps
// the room a drive takes; a journal or a partition's offset would be layers too, and tests
// wrap a medium to make it fail). Internal to the machine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machine/drive.h"

// Passes each call on a file or a drive to the object beneath, which the layer owns through
// inner_, and hands its result back unchanged. Layers stack, since a shim is itself a MediumFile
// or a DriveMedium. A drive layer does not wrap the files it hands out: a subclass that wants its
// own file layer overrides Open and Create, as RoomMedium does with RoomFile.
class FileShim : public MediumFile {
public:
    // Takes ownership; inner must not be null, as no forwarding call checks it.
    explicit FileShim(std::unique_ptr<MediumFile> inner) : inner_(std::move(inner)) {}

    std::uint16_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count, std::uint32_t& done) override {
        return inner_->ReadAt(position, buffer, count, done);
    }
    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        return inner_->WriteAt(position, buffer, count, done);
    }
    bool Length(std::uint64_t& length) override { return inner_->Length(length); }
    bool WritesThrough() const override { return inner_->WritesThrough(); }
    // The answer is where the promised bytes end, held when none are added. With RoomFile, held
    // 100, at 100, end 150 and 30 budget bytes left give 130, if the host has the room.
    std::uint64_t Promise(std::uint64_t held, std::uint64_t at, std::uint64_t end) override {
        return inner_->Promise(held, at, end);
    }
    void GiveBackRoom() override { inner_->GiveBackRoom(); }
    std::uint64_t VolumeFree() override { return inner_->VolumeFree(); }
    Allocation Allocate(std::uint64_t from, std::uint64_t to) override { return inner_->Allocate(from, to); }

protected:
    // Overrides call through this to reach the file beneath; calling their own method again would
    // recurse. It outlives a subclass's destructor body.
    std::unique_ptr<MediumFile> inner_;
};

class MediumShim : public DriveMedium {
public:
    explicit MediumShim(std::unique_ptr<DriveMedium> inner) : inner_(std::move(inner)) {}

    std::uint16_t Resolve(const std::vector<std::string>& names, MediumPath& path) override {
        return inner_->Resolve(names, path);
    }
    std::uint16_t Entry(const MediumPath& path, EntryInfo& info) override { return inner_->Entry(path, info); }
    // A layer replaces file only after kDosOk, moving the opened one into its wrapper.
    std::uint16_t Open(const MediumPath& path, OpenAccess access, std::unique_ptr<MediumFile>& file,
                       EntryInfo& info) override {
        return inner_->Open(path, access, file, info);
    }
    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file, EntryInfo& info) override {
        return inner_->Create(path, file, info);
    }
    std::uint16_t Delete(const MediumPath& path) override { return inner_->Delete(path); }
    std::uint16_t Rename(const MediumPath& from, const MediumPath& to) override { return inner_->Rename(from, to); }
    std::uint16_t MakeDirectory(const MediumPath& path) override { return inner_->MakeDirectory(path); }
    std::uint16_t SetAttributes(const MediumPath& path, std::uint8_t attributes) override {
        return inner_->SetAttributes(path, attributes);
    }
    std::uint16_t CheckDirectory(const MediumPath& path) override { return inner_->CheckDirectory(path); }
    std::string RunnableHostPath(const MediumPath& path) override { return inner_->RunnableHostPath(path); }
    void Forget() override { inner_->Forget(); }
    std::string Commit(bool& written) override { return inner_->Commit(written); }
    std::string Reload() override { return inner_->Reload(); }
    Protection ReadOnlyReason() const override { return inner_->ReadOnlyReason(); }
    bool HostDiskFull() const override { return inner_->HostDiskFull(); }

protected:
    // Calls the medium beneath makes on itself do not pass through the layer's overrides.
    std::unique_ptr<DriveMedium> inner_;
};
