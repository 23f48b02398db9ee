// The room a drive takes, around its medium: the budget of DOSPC_FREE_<L>, and the host disk's
// room for the bytes the file layer gathers past a file's end. While the host volume has room to
// spare nothing is reserved; once it nears full the promised bytes are kept with the host's own
// blocks, a window ahead, and a file that finds the volume full takes back what the other files
// on it reserved beyond their promises. A promise once made is never taken back.
#include "machine/medium_room.h"

#include <algorithm>
#include <vector>

#include "machine/check.h"
#include "machine/medium_shim.h"
#include "machine/shared_files.h"

namespace {

// A volume with this much more room than the bytes a file is about to be promised has room to
// spare: no block is reserved for it. Giving back what lies past a file's end costs a file system
// such as ext4 about a tenth of a millisecond a file, and only a nearly full volume needs it;
// the windows of every open file together hold far less than this unwritten.
constexpr std::uint64_t kRoomToSpare = 8u << 20;

using Allocation = MediumFile::Allocation;

class RoomFile;

// Every file open through a kept room, for a file that finds its volume full to find the others
// on it. Kept for the whole process, since files are let go by the machine's own destruction at
// exit.
std::vector<RoomFile*>& OpenRoomFiles() {
    static auto* files = new std::vector<RoomFile*>;
    return *files;
}

// The room of one open file. Below heldTo its bytes are its own or promised; below roomTo the
// host volume has room for them, as blocks below backedTo (written or reserved), as room to
// spare above.
class RoomFile final : public FileShim {
public:
    RoomFile(std::unique_ptr<MediumFile> inner, std::shared_ptr<ByteBudget> budget, const EntryInfo& info)
        : FileShim(std::move(inner)),
          budget_(std::move(budget)),
          volume_(info.identity.volume),
          heldTo_(info.size),
          roomTo_(info.size),
          backedTo_(info.size) {
        OpenRoomFiles().push_back(this);
    }
    ~RoomFile() override { std::erase(OpenRoomFiles(), this); }
    RoomFile(const RoomFile&) = delete;
    RoomFile& operator=(const RoomFile&) = delete;

    // Called on the way of a fatal signal's end too: nothing here allocates.
    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        if (inner_->WritesThrough()) return WriteThrough(position, buffer, count, done);
        const std::uint16_t code = inner_->WriteAt(position, buffer, count, done);
        // Bytes past heldTo lie in the file already: others made it longer while the program
        // waited, and the file layer counts them as the file's own.
        heldTo_ = std::max(heldTo_, position + done);
        backedTo_ = std::max(backedTo_, position + done);
        roomTo_ = std::max({roomTo_, heldTo_, backedTo_});
        MACHINE_CHECK_RULES(Broken());
        return code;
    }

    std::uint64_t Promise(std::uint64_t held, std::uint64_t at, std::uint64_t end) override {
        // The caller counts otherwise only when the file has changed under it: a create emptied
        // it, or others changed it while the program waited. Its room is counted from there.
        if (held != heldTo_) heldTo_ = roomTo_ = backedTo_ = held;
        if (end <= held) return end;
        std::uint64_t promised = end;
        if (budget_) promised = std::min(promised, held + budget_->freeBytes);
        if (promised > at) promised = HostRoom(promised);
        if (promised <= at) return held;  // the disk is full before the write's first byte
        if (budget_) budget_->freeBytes -= promised - held;
        heldTo_ = promised;
        MACHINE_CHECK_RULES(Broken());
        return promised;
    }

    void GiveBackRoom() override {
        if (!pastEnd_) return;
        inner_->GiveBackRoom();
        pastEnd_ = false;
        roomTo_ = backedTo_ = heldTo_;
    }

    // The volume nears full: what this file was promised on room to spare gets the host's
    // blocks now, before another file's reservation can take them, and room to spare is no
    // longer counted.
    void BackPromise() {
        if (!reserves_ || roomTo_ <= backedTo_) return;
        if (heldTo_ > backedTo_) {
            std::uint64_t reachable = 0;
            if (Reserve(backedTo_, heldTo_, heldTo_, reachable) == Allocation::Unsupported) {
                reserves_ = false;
                return;
            }
            backedTo_ = reachable;
            pastEnd_ = true;
        }
        roomTo_ = std::max(backedTo_, heldTo_);
        MACHINE_CHECK_RULES(Broken());
    }

    // Another file found the volume full: the room this one reserved beyond what it was
    // promised goes back. The host frees a file's blocks past its end only all together, so
    // what the promised bytes not yet written need is reserved again at once. True when room
    // went back.
    bool GiveBackRoomPastPromise() {
        if (!pastEnd_ || roomTo_ <= heldTo_) return false;
        std::uint64_t length = 0;
        if (!inner_->Length(length)) return false;
        inner_->GiveBackRoom();
        pastEnd_ = false;
        backedTo_ = length;
        if (heldTo_ > length) {
            std::uint64_t reachable = 0;
            Reserve(length, heldTo_, heldTo_, reachable);
            backedTo_ = reachable;
            pastEnd_ = true;
        }
        roomTo_ = std::max(backedTo_, heldTo_);
        MACHINE_CHECK_RULES(Broken());
        return true;
    }

    std::uint64_t Volume() const { return volume_; }

private:
    // A write-through file has every write reach the medium at once, which tells a full disk
    // itself; the budget cuts the write first, and counts what the file grew by.
    std::uint16_t WriteThrough(std::uint64_t position, const void* buffer, std::uint32_t count, std::uint32_t& done) {
        done = 0;
        if (!budget_) return inner_->WriteAt(position, buffer, count, done);
        std::uint64_t length = 0;
        if (!inner_->Length(length)) return kDosFileLost;
        const std::uint64_t end = length + budget_->freeBytes;
        if (end <= position) return kDosOk;  // the disk is full: DOS moves no bytes
        count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, end - position));
        const std::uint16_t code = inner_->WriteAt(position, buffer, count, done);
        budget_->freeBytes -= std::max(length, position + done) - length;
        return code;
    }

    // Where the host volume's room for the file ends, asked for up to end: end when it has room
    // up to end, else as far as it has, never below what the file holds.
    std::uint64_t HostRoom(std::uint64_t end) {
        if (!reserves_ || end <= roomTo_) return end;
        // A window's worth ahead, so that a run of small writes asks the host once a window.
        const std::uint64_t ahead = end + kWindowBytes;
        if (inner_->VolumeFree() > (ahead - backedTo_) + kRoomToSpare) {
            roomTo_ = ahead;
            return end;
        }
        for (RoomFile* other : OpenRoomFiles()) {
            if (other != this && other->volume_ == volume_) other->BackPromise();
        }
        std::uint64_t reachable = 0;
        if (Reserve(backedTo_, end, ahead, reachable) == Allocation::Unsupported) {
            // A file system that reserves nothing: a full disk shows when the bytes are written.
            reserves_ = false;
            return end;
        }
        pastEnd_ = true;
        if (reachable < end && TakeBackRoomOfOthers()) {
            std::uint64_t more = 0;
            Reserve(std::max(backedTo_, reachable), end, end, more);
            reachable = std::max(reachable, more);
        }
        // What the file holds already keeps its room, reserved or not.
        backedTo_ = std::max(backedTo_, reachable);
        roomTo_ = std::max(reachable, heldTo_);
        return std::min(end, roomTo_);
    }

    // The others on the volume give back the room they reserved beyond their promises, so that
    // this file gets what is left, as it would if nothing were held ahead. True when any did.
    bool TakeBackRoomOfOthers() {
        bool any = false;
        for (RoomFile* other : OpenRoomFiles()) {
            if (other != this && other->volume_ == volume_ && other->GiveBackRoomPastPromise()) any = true;
        }
        return any;
    }

    // Reserves the host's room for the file from `from` on: as far as ahead when it can (ahead >=
    // end), else exactly to end, else as far as fits; reachable is where the room ends then.
    Allocation Reserve(std::uint64_t from, std::uint64_t end, std::uint64_t ahead, std::uint64_t& reachable) {
        reachable = from;
        const Allocation first = inner_->Allocate(from, ahead);
        if (first != Allocation::Full) {
            if (first == Allocation::Done) reachable = ahead;
            return first;
        }
        if (ahead > end && inner_->Allocate(from, end) == Allocation::Done) {
            reachable = end;
            return Allocation::Done;
        }
        // The volume fills before end. The host allocates whole blocks, so the largest end that
        // fits is found by halving, which only happens at the write that fills the disk.
        std::uint64_t fits = from;
        std::uint64_t fails = end;
        while (fails - fits > 1) {
            const std::uint64_t middle = fits + (fails - fits) / 2;
            (inner_->Allocate(from, middle) == Allocation::Done ? fits : fails) = middle;
        }
        reachable = fits;
        return Allocation::Full;
    }

    // The rules of the marks: null when they hold, else the words of the one broken.
    const char* Broken() const {
        if (!reserves_) return nullptr;  // nothing is counted on the host
        if (heldTo_ > roomTo_) return "a file's promised bytes lie within the host room counted for it";
        if (backedTo_ > roomTo_) return "a file's reserved blocks lie within the host room counted for it";
        return nullptr;
    }

    std::shared_ptr<ByteBudget> budget_;  // null: no limit but the medium's own
    std::uint64_t volume_;                // the host volume it lies on (FileIdentity::volume)
    std::uint64_t heldTo_;                // its own bytes and the promised ones end here
    std::uint64_t roomTo_;                // the host room counted for it ends here
    std::uint64_t backedTo_;              // the host's blocks for it (written or reserved) end here
    bool reserves_ = true;                // false once the medium said it reserves nothing
    bool pastEnd_ = false;                // blocks were reserved past its end since they last went back
};

// The medium around the real one: every file it opens or creates keeps its room, and the
// budget gets back what a delete or an emptying create frees.
class RoomMedium final : public MediumShim {
public:
    RoomMedium(std::unique_ptr<DriveMedium> inner, std::shared_ptr<ByteBudget> budget)
        : MediumShim(std::move(inner)), budget_(std::move(budget)) {}

    std::uint16_t Open(const MediumPath& path, OpenAccess access, std::unique_ptr<MediumFile>& file,
                       EntryInfo& info) override {
        const std::uint16_t code = inner_->Open(path, access, file, info);
        if (code == kDosOk) file = std::make_unique<RoomFile>(std::move(file), budget_, info);
        return code;
    }

    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file, EntryInfo& info) override {
        const std::uint64_t emptied = BudgetedSize(path);
        const std::uint16_t code = inner_->Create(path, file, info);
        if (code != kDosOk) return code;
        if (budget_) budget_->freeBytes += emptied;
        file = std::make_unique<RoomFile>(std::move(file), budget_, info);
        return kDosOk;
    }

    std::uint16_t Delete(const MediumPath& path) override {
        const std::uint64_t size = BudgetedSize(path);
        const std::uint16_t code = inner_->Delete(path);
        if (code == kDosOk && budget_) budget_->freeBytes += size;
        return code;
    }

private:
    // The size of an existing file, which a delete or a create that empties it gives back to the
    // budget; 0 without a budget, for a new name, or when it cannot be told.
    std::uint64_t BudgetedSize(const MediumPath& path) {
        EntryInfo entry;
        if (!budget_ || !path.exists || inner_->Entry(path, entry) != kDosOk) return 0;
        return entry.size;
    }

    std::shared_ptr<ByteBudget> budget_;
};

}  // namespace

std::unique_ptr<DriveMedium> KeepRoom(std::unique_ptr<DriveMedium> medium, std::shared_ptr<ByteBudget> budget) {
    return std::make_unique<RoomMedium>(std::move(medium), std::move(budget));
}
