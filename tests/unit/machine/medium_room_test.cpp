// The room kept around a medium, on a host volume of our own whose blocks run out: what a file
// was promised always fits when it is written out, room held ahead goes to the file that fills
// the volume, and the budget counts each byte a file grows by once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "machine/core.h"
#include "support/machine_testing.h"

namespace {

constexpr std::uint64_t kBlock = 4096;

// A host volume of whole blocks, shared by its files.
struct TestVolume {
    std::uint64_t freeBlocks = 0;
};

// A file on it that holds its blocks from its start on, as a file system allocates them: a
// write past its blocks takes more, and stops short where the volume has none; room taken ahead
// stays past its end until it is given back.
class VolumeFile final : public MediumFile {
public:
    VolumeFile(TestVolume& volume, std::string& bytes) : volume_(volume), bytes_(bytes) {}

    std::uint16_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count, std::uint32_t& done) override {
        done = position < bytes_.size() ? static_cast<std::uint32_t>(std::min<std::uint64_t>(count, bytes_.size() - position)) : 0;
        bytes_.copy(static_cast<char*>(buffer), done, position);
        return kDosOk;
    }
    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        const std::uint64_t fits = std::max(position, std::min(position + count, (blocks_ + volume_.freeBlocks) * kBlock));
        done = static_cast<std::uint32_t>(fits - position);
        Take(fits);
        if (bytes_.size() < fits) bytes_.resize(fits, '\0');
        bytes_.replace(position, done, static_cast<const char*>(buffer), done);
        return kDosOk;
    }
    bool Length(std::uint64_t& length) override {
        length = bytes_.size();
        return true;
    }
    std::uint64_t VolumeFree() override { return volume_.freeBlocks * kBlock; }
    Allocation Allocate(std::uint64_t, std::uint64_t to) override {
        if (Blocks(to) > blocks_ + volume_.freeBlocks) return Allocation::Full;
        Take(to);
        return Allocation::Done;
    }
    void GiveBackRoom() override {
        const std::uint64_t keep = Blocks(bytes_.size());
        if (blocks_ > keep) volume_.freeBlocks += blocks_ - keep;
        blocks_ = std::min(blocks_, keep);
    }

private:
    static std::uint64_t Blocks(std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock; }
    void Take(std::uint64_t to) {
        if (Blocks(to) <= blocks_) return;
        volume_.freeBlocks -= Blocks(to) - blocks_;
        blocks_ = Blocks(to);
    }

    TestVolume& volume_;
    std::string& bytes_;
    std::uint64_t blocks_ = 0;
};

// A drive of such files, one volume, by name; only what a file needs is answered.
class VolumeDrive final : public DriveMedium {
public:
    TestVolume volume;
    std::map<std::string, std::string> files;

    std::uint16_t Resolve(const std::vector<std::string>&, MediumPath&) override { return kDosOk; }
    std::uint16_t Entry(const MediumPath& path, EntryInfo& info) override {
        info = EntryInfo{};
        info.size = files[path.leaf].size();
        return kDosOk;
    }
    std::uint16_t Open(const MediumPath&, OpenAccess, std::unique_ptr<MediumFile>&, EntryInfo&) override {
        return kDosAccessDenied;
    }
    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file, EntryInfo& info) override {
        files[path.leaf].clear();
        file = std::make_unique<VolumeFile>(volume, files[path.leaf]);
        info = EntryInfo{};
        info.identity = FileIdentity{7, files.size()};
        return kDosOk;
    }
    std::uint16_t Delete(const MediumPath& path) override { return files.erase(path.leaf) ? kDosOk : kDosFileNotFound; }
    std::uint16_t Rename(const MediumPath&, const MediumPath&) override { return kDosAccessDenied; }
    std::uint16_t MakeDirectory(const MediumPath&) override { return kDosAccessDenied; }
    std::uint16_t SetAttributes(const MediumPath&, std::uint8_t) override { return kDosAccessDenied; }
    std::uint16_t CheckDirectory(const MediumPath&) override { return kDosPathNotFound; }
    std::string RunnableHostPath(const MediumPath&) override { return ""; }
    void Forget() override {}
    std::string Commit(bool& written) override {
        written = false;
        return "";
    }
    std::string Reload() override { return ""; }
};

class MediumRoom : public ::testing::Test {
protected:
    void SetUp() override {
        StartMachineForTest();
        Mount(nullptr);
    }
    // A fresh drive of blocks blocks, its room kept within budget.
    void Mount(std::shared_ptr<ByteBudget> limit, std::uint64_t blocks = 1000) {
        budget = std::move(limit);
        auto owned = std::make_unique<VolumeDrive>();
        drive = owned.get();
        drive->volume.freeBlocks = blocks;
        medium = KeepRoom(std::move(owned), budget);
    }
    // A new file through the room, or one emptied, in its record, as a create makes it.
    SharedFile& Create(const std::string& name) {
        std::unique_ptr<MediumFile> file;
        EntryInfo info;
        EXPECT_EQ(medium->Create(MediumPath{{}, name, drive->files.contains(name)}, file, info), kDosOk);
        return *ShareFile(std::move(file), OpenAccess::ReadWrite, info, true);
    }
    // Writes count bytes of ch at the file's end: what the file layer took.
    std::uint32_t Append(SharedFile& file, std::uint32_t count, char ch) {
        const std::string bytes(count, ch);
        std::uint32_t done = 0;
        EXPECT_EQ(SharedWrite(file, file.length, bytes.data(), count, done), kDosOk);
        return done;
    }
    std::shared_ptr<ByteBudget> budget;
    VolumeDrive* drive = nullptr;
    std::unique_ptr<DriveMedium> medium;
};

// Two files grow in turns until the volume is full, from room to spare (nothing reserved) to a
// nearly full volume (the room reserved a window ahead) to the last block: neither write-out nor
// close ever finds the volume full, every byte a write took is in its file, and the volume is
// filled to its last block but what the two half-used last blocks leave.
TEST_F(MediumRoom, FilesGrowingTogetherKeepEveryByteTheyWereGivenAndFillTheVolume) {
    Mount(nullptr, (9u << 20) / kBlock);  // a little more than room to spare
    SharedFile* files[2] = {&Create("ONE.DAT"), &Create("TWO.DAT")};
    std::uint64_t total[2] = {0, 0};
    bool full[2] = {false, false};
    while (!full[0] || !full[1]) {
        for (int i = 0; i < 2; ++i) {
            if (full[i]) continue;
            const std::uint32_t done = Append(*files[i], 1000, static_cast<char>('a' + i));
            total[i] += done;
            full[i] = done < 1000;
        }
    }
    EXPECT_EQ(ReleaseFile(*files[0]), kDosOk);
    EXPECT_EQ(ReleaseFile(*files[1]), kDosOk);
    EXPECT_EQ(drive->files["ONE.DAT"], std::string(total[0], 'a'));
    EXPECT_EQ(drive->files["TWO.DAT"], std::string(total[1], 'b'));
    EXPECT_GE(total[0] + total[1], (9u << 20) - 2 * kBlock);
    EXPECT_EQ(drive->volume.freeBlocks, 0u);
}

// A file that was promised bytes while the volume had room to spare keeps them when another
// file then takes the volume's last blocks: what it gathered is written out whole at its close.
TEST_F(MediumRoom, APromiseMadeOnRoomToSpareHoldsWhenAnotherFileFillsTheVolume) {
    constexpr std::uint64_t kBlocks = (8u << 20) / kBlock + 40;
    Mount(nullptr, kBlocks);
    SharedFile& early = Create("EARLY.DAT");
    ASSERT_EQ(Append(early, 10, 'e'), 10u);  // gathered in its window, on room to spare
    SharedFile& filler = Create("FILLER.DAT");
    std::uint64_t filled = 0;
    for (std::uint32_t done = 1; done > 0;) filled += done = Append(filler, 50000, 'f');
    EXPECT_EQ(ReleaseFile(early), kDosOk) << "the bytes it was given found their room";
    EXPECT_EQ(drive->files["EARLY.DAT"], std::string(10, 'e'));
    EXPECT_EQ(ReleaseFile(filler), kDosOk);
    EXPECT_EQ(drive->files["FILLER.DAT"].size(), filled);
    EXPECT_EQ(filled, (kBlocks - 1) * kBlock) << "every block but the one EARLY.DAT's bytes need";
}

// On a nearly full volume the room a file reserved ahead of its end goes to the file that fills
// the volume, and the first file keeps the bytes it was given; what lies reserved past a file's
// end goes back at its close.
TEST_F(MediumRoom, RoomReservedAheadGoesToTheFileThatFillsTheVolume) {
    constexpr std::uint64_t kBlocks = 2 * kWindowBytes / kBlock;  // room for a window ahead
    Mount(nullptr, kBlocks);
    SharedFile& small = Create("SMALL.DAT");
    ASSERT_EQ(Append(small, 10, 's'), 10u);
    EXPECT_GT(kBlocks - drive->volume.freeBlocks, 1u) << "room is reserved a window ahead";
    SharedFile& big = Create("BIG.DAT");
    std::uint64_t total = 0;
    for (std::uint32_t done = 1; done > 0;) total += done = Append(big, 1000, 'b');
    EXPECT_EQ(total, (kBlocks - 1) * kBlock) << "every block but the one SMALL.DAT's bytes need";
    EXPECT_EQ(Append(small, 1000, 's'), 1000u) << "its own block still has room";
    EXPECT_EQ(Append(small, kBlock, 's'), kBlock - 1010);
    EXPECT_EQ(ReleaseFile(big), kDosOk);
    EXPECT_EQ(ReleaseFile(small), kDosOk);
    EXPECT_EQ(drive->files["SMALL.DAT"], std::string(kBlock, 's'));
    EXPECT_EQ(drive->volume.freeBlocks, 0u);
}

// DOSPC_FREE_<L> through the room: each byte a file grows by counts once, whether it is
// gathered, written at once (64 KB and more) or overwritten; a gap a write leaves past the end
// counts too; a delete and a create that empties a file give their bytes back.
TEST_F(MediumRoom, TheBudgetCountsEachByteAFileGrowsByOnce) {
    Mount(std::make_shared<ByteBudget>(ByteBudget{100000}));
    SharedFile& file = Create("A.DAT");
    EXPECT_EQ(Append(file, 1000, 'a'), 1000u);
    std::uint32_t done = 0;
    EXPECT_EQ(SharedWrite(file, 0, "xyz", 3, done), kDosOk);
    EXPECT_EQ(budget->freeBytes, 99000u) << "overwriting takes no new room";
    const std::string big(70000, 'b');
    EXPECT_EQ(SharedWrite(file, 1000, big.data(), 70000, done), kDosOk);
    EXPECT_EQ(done, 70000u);
    EXPECT_EQ(budget->freeBytes, 29000u);
    EXPECT_EQ(SharedWrite(file, 100000, "g", 1, done), kDosOk);
    EXPECT_EQ(done, 0u) << "the gap before it and its byte do not fit";
    EXPECT_EQ(SharedWrite(file, 99999, "g", 1, done), kDosOk);
    EXPECT_EQ(done, 1u) << "the gap and its byte just fit";
    EXPECT_EQ(budget->freeBytes, 0u);
    EXPECT_EQ(ReleaseFile(file), kDosOk);
    EXPECT_EQ(drive->files["A.DAT"].size(), 100000u);

    SharedFile& again = Create("A.DAT");
    EXPECT_EQ(budget->freeBytes, 100000u);
    EXPECT_EQ(Append(again, 40000, 'c'), 40000u);
    EXPECT_EQ(budget->freeBytes, 60000u);
    EXPECT_EQ(ReleaseFile(again), kDosOk);
    EXPECT_EQ(medium->Delete(MediumPath{{}, "A.DAT", true}), kDosOk);
    EXPECT_EQ(budget->freeBytes, 100000u);
}

}  // namespace
