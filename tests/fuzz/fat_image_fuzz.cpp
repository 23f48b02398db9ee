// Any bytes as a whole image file (a diskette, or a hard disk whose partition table names its
// volume), through the FAT library as the drives use it. Whatever mounts: every call takes a
// number of FAT lookups bounded by the cluster count (and the bytes it moves), nothing outside
// the volume is read (the sanitizers watch the buffer, which is the volume's size), every file
// listed reads to its end or is refused as Unreadable, what a write stores reads back the same,
// and a volume the check found consistent is consistent after the changes are committed (a hard
// disk through its journal), read back from the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "machine/fat/fat_image.h"
#include "support/host_files.h"

namespace {

using fuzz::Require;

constexpr std::uint32_t kChunk = 4096;           // bytes a read or write moves at once
constexpr std::size_t kMostEntries = 64;         // looked at in one directory
constexpr std::size_t kDeepest = 6;              // directory levels walked down
// Directories listed in all: a directory whose entries lead back to itself would otherwise make
// the walk, not the library, take work that grows with each level (64 to the power of 6).
constexpr std::size_t kMostListings = 256;
const FatStamp kStamp = MakeFatStamp(1994, 3, 1, 12, 0, 0);

std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 13 + i / 509);
    return bytes;
}

// Counts the FAT lookups of one call against what the call may take: a few walks over the
// clusters for each directory on its path, plus one for each cluster of bytes it moves.
class Work {
public:
    Work(const FatImage& image, std::uint64_t clusters) : image_(image), clusters_(clusters) {}
    void Call(std::size_t depth, std::uint64_t bytes, const char* what) {
        const std::uint64_t now = image_.Lookups();
        const std::uint64_t allowed = (16 + 4 * depth) * clusters_ + bytes / image_.ClusterBytes() + 16;
        Require(now - last_ <= allowed, what);
        last_ = now;
    }
    void Start() { last_ = image_.Lookups(); }

private:
    const FatImage& image_;
    std::uint64_t clusters_;
    std::uint64_t last_ = 0;
};

// Reads a file to its end in chunks: each read gives the bytes up to the end, or refuses with
// Unreadable (a chain that breaks off, loops or is short), after which the file reads no
// further. A listed name that leads to another entry (a name twice, a stored name DOS refuses)
// is passed by.
void ReadToEnd(FatImage& image, Work& work, const FatNames& path, const FatEntry& listed) {
    FatPath found;
    const FatCode resolved = image.Resolve(path, found);
    work.Call(path.size(), 0, "a name is resolved in bounded work");
    if (resolved != FatCode::Ok || found.type != FatType::File || found.entry.where != listed.where) return;
    FatFile file;
    const FatCode opened = image.Open(path, FatAccess::Read, file);
    work.Call(path.size(), 0, "an open is bounded");
    Require(opened == FatCode::Ok, "a listed file opens");
    std::uint32_t length = 0;
    Require(image.Length(file, length) == FatCode::Ok && length == listed.size, "the open file has its entry's length");
    std::string buffer(kChunk, '\0');
    for (std::uint64_t at = 0; at < listed.size; at += kChunk) {
        std::uint32_t done = 0;
        const FatCode code = image.Read(file, static_cast<std::uint32_t>(at), buffer.data(), kChunk, done);
        work.Call(0, kChunk, "a read is bounded");
        if (code == FatCode::Unreadable) {
            Require(done == 0, "a read fault reads nothing");
            break;
        }
        Require(code == FatCode::Ok && done == std::min<std::uint64_t>(kChunk, listed.size - at),
                "a read reads up to the end");
    }
    image.Close(file);
}

// Every directory and file beneath directory, files read to their end; the files found.
// listings counts the directories listed so far.
void Walk(FatImage& image, Work& work, const FatNames& directory, std::vector<FatNames>& files,
          std::size_t& listings) {
    if (++listings > kMostListings) return;
    std::vector<FatEntry> entries;
    const FatCode code = image.List(directory, entries);
    work.Call(directory.size(), 0, "a listing is bounded");
    Require(code == FatCode::Ok || code == FatCode::Unreadable || code == FatCode::BadPath,
            "a listing is read or refused");
    for (std::size_t i = 0; i < entries.size() && i < kMostEntries; ++i) {
        FatNames path = directory;
        path.push_back(entries[i].name);
        if (entries[i].attributes & kFatDirectory) {
            if (path.size() < kDeepest) Walk(image, work, path, files, listings);
            continue;
        }
        ReadToEnd(image, work, path, entries[i]);
        files.push_back(path);
    }
}

// Writes bytes at a position of an open file and reads back what it says it wrote.
void WriteAndReadBack(FatImage& image, Work& work, FatFile file, std::uint32_t position, const std::string& bytes) {
    std::uint32_t done = 0;
    const FatCode code =
        image.Write(file, position, bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStamp, done);
    work.Call(0, position + bytes.size(), "a write is bounded");
    Require(code == FatCode::Ok || code == FatCode::Unreadable || code == FatCode::CannotWrite,
            "a write works or faults");
    if (code != FatCode::Ok || done == 0) return;
    std::string back(done, '\0');
    std::uint32_t read = 0;
    Require(image.Read(file, position, back.data(), done, read) == FatCode::Ok && read == done &&
                back == bytes.substr(0, done),
            "what a write stored reads back the same");
    work.Call(0, done, "reading it back is bounded");
}

// Changes of every kind: a new file and directory, a file written over, cut, given attributes,
// renamed, deleted, a directory removed.
void Change(FatImage& image, Work& work, const std::vector<FatNames>& files) {
    FatFile file;
    if (image.Create({"FUZZ.NEW"}, kStamp, file) == FatCode::Ok) {
        WriteAndReadBack(image, work, file, 0, Pattern(3 * image.ClusterBytes() + 7, 'n'));
        WriteAndReadBack(image, work, file, 5 * image.ClusterBytes(), "past a gap");
        image.Close(file);
    }
    work.Call(1, 0, "a new file is bounded");
    image.MakeDir({"FUZZDIR"}, kStamp);
    work.Call(1, 0, "a new directory is bounded");
    if (image.MakeDir({"FUZZDIR", "EMPTY"}, kStamp) == FatCode::Ok) {
        Require(image.RemoveDir({"FUZZDIR", "EMPTY"}) == FatCode::Ok, "an empty directory made here goes");
    }
    work.Call(2, 0, "a directory made and removed is bounded");
    if (!files.empty() && image.Open(files[0], FatAccess::Write, file) == FatCode::Ok) {
        WriteAndReadBack(image, work, file, 1, Pattern(image.ClusterBytes() + 3, 'w'));
        image.Truncate(file, image.ClusterBytes() / 2, kStamp);
        work.Call(0, 0, "a cut is bounded");
        image.Close(file);
    }
    if (!files.empty()) {
        image.SetAttributes(files.back(), kFatReadOnly | kFatHidden);
        work.Call(files.back().size(), 0, "setting attributes is bounded");
    }
    if (files.size() > 1) {
        image.Rename(files[1], {"FUZZDIR", "MOVED"});
        work.Call(files[1].size() + 2, 0, "a rename is bounded");
    }
    if (files.size() > 2) {
        image.Delete(files[2]);
        work.Call(files[2].size(), 0, "a delete is bounded");
        if (files[2].size() > 1) {
            image.RemoveDir(FatNames(files[2].begin(), files[2].end() - 1));
            work.Call(files[2].size(), 0, "a directory removed is bounded");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchDirectory scratch("fat-image-fuzz");
    const std::string path = scratch.path() + "/disk.img";
    hostfiles::Write(path, std::string(reinterpret_cast<const char*>(data), size));
    std::string reason;
    std::unique_ptr<FatImage> image = FatImage::Mount(path, reason);
    if (!image) {
        Require(!reason.empty(), "a refused image has a reason");
        return 0;
    }
    // The data clusters are fewer than the image has bytes of clusters.
    Work work(*image, size / image->ClusterBytes() + 2);
    work.Call(0, 0, "a mount is bounded");
    const bool consistent = image->Check().empty();
    work.Call(0, 0, "a check is bounded");

    std::vector<FatNames> files;
    std::size_t listings = 0;
    Walk(*image, work, {}, files, listings);
    Change(*image, work, files);
    const std::string committed = image->Commit();
    Require(committed.empty(), "the changes are committed");
    image.reset();

    image = FatImage::Mount(path, reason);
    Require(image != nullptr, "what was committed mounts again");
    if (consistent) {
        const std::vector<std::string> problems = image->Check();
        for (const std::string& problem : problems) std::fprintf(stderr, "after the commit: %s\n", problem.c_str());
        Require(problems.empty(), "a consistent volume stays consistent");
    }
    unlink(path.c_str());
    return 0;
}
