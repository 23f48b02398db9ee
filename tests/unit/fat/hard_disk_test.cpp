// Hard-disk images: partitions laid out by sfdisk, formatted by mkfs.fat --offset and filled by
// mtools are read as they are and written so that fsck.fat finds them clean; the partition
// table is checked like the rest of the image; a commit writes only the sectors that changed,
// in place, through a journal that a cut-off commit leaves for the next mount to roll back.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fat_fixture.h"
#include "support/tiny_disk.h"

namespace {

using fattest::FatTest;
using fattest::kStamp;
using fattest::Pattern;
using fattest::Quote;
using fattest::Slurp;
using fattest::Store;
using fattools::InPartition;

struct DiskCase {
    const char* name;
    int megabytes;
    const char* table;                 // sfdisk's script
    std::vector<std::string> formats;  // mkfs.fat's options for each partition ("": none)
    unsigned wanted;                   // the partition asked for, 0 for the first FAT one
    unsigned partition;                // the one mounted
    FatKind kind;
    std::uint32_t heads, sectorsPerTrack;  // as the table tells them
};

const DiskCase kDisks[] = {
    {"fat16", 16, "start=2048, type=06", {"-F 16"}, 0, 1, FatKind::Fat16, 255, 63},
    {"fat12", 8, "start=2048, type=01", {"-F 12"}, 0, 1, FatKind::Fat12, 255, 63},
    {"small16AtTrackOne", 16, "start=63, type=04", {"-F 16"}, 0, 1, FatKind::Fat16, 255, 63},
    {"lba16", 24, "start=2048, type=0e", {"-F 16 -s 8"}, 0, 1, FatKind::Fat16, 255, 63},
    {"firstFatAfterLinux", 24, "start=2048, size=8192, type=83\nstart=10240, type=06", {"", "-F 16"}, 0, 2,
     FatKind::Fat16, 255, 63},
    {"secondAsked", 24, "start=2048, size=8192, type=01\nstart=10240, type=06", {"-F 12", "-F 16"}, 2, 2,
     FatKind::Fat16, 255, 63},
};

class Disks : public FatTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(Disks, ReadsWhatTheToolsWroteAndWritesWhatTheyRead) {
    const DiskCase& c = GetParam();
    const std::string image = MakeHardDisk("hd.img", c.megabytes, c.table, c.formats);
    const std::string volume = InPartition(image, static_cast<int>(c.partition));
    const std::string big = Pattern(70000, 'b');  // compared with EXPECT_TRUE: too long to print
    Put(volume, "::/SMALL.TXT", "small\r\n");
    Put(volume, "::/GONE.TXT", "to be deleted");
    Tool("mmd -i " + Quote(volume) + " ::/SUB");
    Put(volume, "::/SUB/BIG.DAT", big);
    const std::string before = hostfiles::Read(image);

    auto fat = Mount(image, c.wanted);
    ASSERT_TRUE(fat);
    const FatDiskPlace& place = fat->Place();
    EXPECT_EQ(place.partition, c.partition);
    EXPECT_EQ(place.offset, fattools::PartitionOf(image, static_cast<int>(c.partition)).start * 512);
    EXPECT_EQ(place.heads, c.heads);
    EXPECT_EQ(place.sectorsPerTrack, c.sectorsPerTrack);
    EXPECT_GE(std::uint64_t{place.cylinders} * place.heads * place.sectorsPerTrack * 512, place.fileBytes);
    EXPECT_EQ(fat->Kind(), c.kind);
    FatDiskPlace located;
    std::string reason;
    ASSERT_TRUE(FatImage::Locate(image, c.wanted, located, reason)) << reason;
    EXPECT_EQ(located.offset, place.offset);
    EXPECT_EQ(located.cylinders, place.cylinders);
    EXPECT_EQ(located.fatTo, place.fatTo);
    EXPECT_EQ(located.firstInTable, c.partition == 1);
    EXPECT_EQ(Slurp(*fat, {"SMALL.TXT"}), "small\r\n");
    EXPECT_TRUE(Slurp(*fat, {"sub", "big.dat"}) == big);

    const std::string written = Pattern(40000, 'w');
    ASSERT_EQ(Store(*fat, {"sub", "new.dat"}, written), FatCode::Ok);
    ASSERT_EQ(fat->MakeDir({"NEWDIR"}, kStamp), FatCode::Ok);
    ASSERT_EQ(Store(*fat, {"newdir", "a.txt"}, "in a new directory"), FatCode::Ok);
    ASSERT_EQ(fat->Delete({"GONE.TXT"}), FatCode::Ok);
    EXPECT_EQ(hostfiles::Read(image), before);  // nothing reaches the image before the commit
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_TRUE(Type(volume, "::/SUB/NEW.DAT") == written);
    EXPECT_EQ(Type(volume, "::/NEWDIR/A.TXT"), "in a new directory");
    EXPECT_EQ(Bare(volume), "::/SMALL.TXT\n::/SUB/\n::/NEWDIR/\n");
    // Nothing outside the partition changed: the table, the other partitions, the space between.
    const std::string after = hostfiles::Read(image);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.compare(0, place.offset, before, 0, place.offset), 0);
    EXPECT_EQ(after.compare(place.offset + place.bytes, std::string::npos, before, place.offset + place.bytes,
                            std::string::npos),
              0);
}

INSTANTIATE_TEST_SUITE_P(HardDisk, Disks, ::testing::ValuesIn(kDisks),
                         [](const auto& info) { return std::string(info.param.name); });

// A partition table is checked before anything of it is used, and what cannot be mounted is
// said in one line.
TEST_F(FatTest, PartitionTablesThatCannotBeMountedAreRefused) {
    struct Refused {
        const char* table;
        std::vector<std::string> formats;
        unsigned wanted;
        const char* reason;
    };
    const Refused cases[] = {
        {"start=2048, type=83", {""}, 0,
         "its partition table holds no FAT12 or FAT16 primary partition (types 01, 04, 06, 0E); partition 1 is a "
         "Linux partition (type 83)"},
        {"start=2048, type=0c", {"-F 32"}, 0,
         "its partition table holds no FAT12 or FAT16 primary partition (types 01, 04, 06, 0E); partition 1 is a "
         "FAT32 partition (type 0C)"},
        {"start=2048, type=05", {""}, 0,
         "its partition table holds no FAT12 or FAT16 primary partition (types 01, 04, 06, 0E); partition 1 is an "
         "extended partition, whose logical drives are not read (type 05)"},
        {"start=2048, size=8192, type=06", {"-F 12"}, 3, "partition 3 is empty"},
        {"start=2048, size=8192, type=06\nstart=10240, type=83", {"-F 12", ""}, 2,
         "partition 2 is a Linux partition (type 83)"},
        {"start=2048, type=ee", {""}, 0, "it has a GUID partition table (type EE), which DOS does not read"},
        {"start=2048, type=06", {""}, 0,
         "partition 1: its boot sector holds no FAT parameters, and it is no 160, 180, 320 or 360 KB diskette that "
         "tells its kind by its media byte"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string image = dir + "/refused.img";
        ASSERT_EQ(fattools::MakeHardDisk(image, 32, c.table, c.formats), "");
        std::string reason;
        EXPECT_EQ(FatImage::Mount(image, reason, c.wanted), nullptr);
        EXPECT_EQ(reason, c.reason);
    }

    // An image cut short of its partition, and a partition larger than 2 GB (in a sparse file).
    const std::string cut = dir + "/cut.img";
    ASSERT_EQ(fattools::MakeHardDisk(cut, 16, "start=2048, type=06", {"-F 16"}), "");
    ASSERT_EQ(truncate(cut.c_str(), 8 * 1024 * 1024), 0);
    std::string reason;
    EXPECT_EQ(FatImage::Mount(cut, reason), nullptr);
    EXPECT_EQ(reason, "partition 1 reaches past the end of the image (sector 32768 of 16384)");
    const std::string huge = dir + "/huge.img";
    ASSERT_EQ(fattools::MakeHardDisk(huge, 3000, "start=2048, type=06", {"-F 16 -s 128"}), "");
    EXPECT_EQ(FatImage::Mount(huge, reason), nullptr);
    EXPECT_EQ(reason, "partition 1: its boot sector describes a volume larger than 2 GB");
    std::remove(huge.c_str());

    // A diskette has no partition to ask for.
    const std::string diskette = MakeImage("a.img", 1440);
    EXPECT_EQ(FatImage::Mount(diskette, reason, 1), nullptr);
    EXPECT_EQ(reason, "it has no partition table, so it has no partition 1");
}

// FILE@N names partition N of an existing image; any other name is the file it names.
TEST_F(FatTest, ADriveNamesAPartitionAsFileAtN) {
    const std::string image = MakeImage("disk.img", 1440);
    hostfiles::Write(dir + "/odd@2", "a file whose name ends in @2");
    struct Named {
        std::string name;
        std::string file;
        unsigned partition;
    };
    const Named cases[] = {
        {image, image, 0},           {image + "@1", image, 1},          {image + "@4", image, 4},
        {image + "@5", image + "@5", 0}, {image + "@0", image + "@0", 0}, {image + "@12", image + "@12", 0},
        {dir + "/none.img@1", dir + "/none.img@1", 0}, {dir + "/odd@2", dir + "/odd@2", 0},
        {dir + "@1", dir + "@1", 0},  // a folder has no partitions
    };
    for (const Named& c : cases) {
        const FatImageName split = SplitImageName(c.name);
        EXPECT_EQ(split.file, c.file) << c.name;
        EXPECT_EQ(split.partition, c.partition) << c.name;
    }
}

// A hard disk whose partition holds a few files, for the commits and their journal.
class Journal : public FatTest {
protected:
    void SetUp() override {
        FatTest::SetUp();
        if (IsSkipped()) return;
        image = MakeHardDisk("hd.img", 32, "start=2048, type=06", {"-F 16"});
        volume = InPartition(image, 1);
        Put(volume, "::/OLD.TXT", "old");
        Put(volume, "::/KEEP.DAT", Pattern(9000, 'k'));
        old = hostfiles::Read(image);
    }

    // The changes of one commit, all of a kind that touches the FATs, a directory and data.
    void Change(FatImage& fat) {
        ASSERT_EQ(Store(fat, {"NEW.DAT"}, Pattern(50000, 'n')), FatCode::Ok);
        ASSERT_EQ(fat.MakeDir({"DIR"}, kStamp), FatCode::Ok);
        ASSERT_EQ(Store(fat, {"DIR", "IN.TXT"}, "in"), FatCode::Ok);
        ASSERT_EQ(fat.Delete({"OLD.TXT"}), FatCode::Ok);
    }

    // The partition holds the files from before the change, or those after it, and nothing else.
    void ExpectOldOrNew(bool isNew) {
        if (isNew) {
            EXPECT_EQ(Bare(volume), "::/KEEP.DAT\n::/NEW.DAT\n::/DIR/\n");
            EXPECT_EQ(Type(volume, "::/DIR/IN.TXT"), "in");
            EXPECT_TRUE(Type(volume, "::/NEW.DAT") == Pattern(50000, 'n'));
        } else {
            EXPECT_TRUE(hostfiles::Read(image) == old);
        }
    }

    // A process of this test's own makes the changes and is killed at a step of their commit.
    void KillDuringCommit(FatCommitStep killed) {
        fattest::KillDuringCommit(image, killed, [this](FatImage& fat) {
            Change(fat);
            return true;
        });
    }

    std::vector<std::string> JournalsBeside() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".hd.img.journal-", 0) == 0) found.push_back(entry.path().string());
        }
        return found;
    }

    std::string image;
    std::string volume;  // the partition, as mtools names it
    std::string old;     // the image's bytes before the test
};

// The image keeps its bytes until the commit, which writes the changed sectors in place (the
// image file stays the same file) after their old bytes are in a journal beside it, a few pages
// long whatever the image's size; the journal goes with the commit.
TEST_F(Journal, ACommitWritesTheChangedSectorsInPlace) {
    struct stat before {};
    ASSERT_EQ(stat(image.c_str(), &before), 0);
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->Journal(), "");
    Change(*fat);
    EXPECT_TRUE(fat->Changed());
    EXPECT_EQ(fat->PrivateCopy(), "");
    const std::string journal = fat->Journal();
    EXPECT_EQ(JournalsBeside(), std::vector<std::string>{journal});
    EXPECT_TRUE(hostfiles::Read(image) == old);

    std::uint64_t journalBytes = 0, journalDisk = 0;
    fat->SetCommitProbe([&](FatCommitStep step) {
        struct stat st {};
        if (step == FatCommitStep::FlushImage && stat(journal.c_str(), &st) == 0) {
            journalBytes = static_cast<std::uint64_t>(st.st_size);
            journalDisk = static_cast<std::uint64_t>(st.st_blocks) * 512;
        }
        return 0;
    });
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_FALSE(fat->Changed());
    EXPECT_EQ(JournalsBeside(), std::vector<std::string>{});
    ExpectOldOrNew(true);
    struct stat after {};
    ASSERT_EQ(stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The old bytes of some twenty pages of a 32 MB image, with room kept for a few more.
    EXPECT_GT(journalBytes, 12u * 4096);
    EXPECT_LT(journalBytes, 40u * 4096);
    EXPECT_LT(journalDisk, 1024u * 1024);
    EXPECT_EQ(fat->Commit(), "");  // nothing more to do

    // The next change makes a new journal, and the image read again is the same.
    ASSERT_EQ(Store(*fat, {"THIRD.TXT"}, "3"), FatCode::Ok);
    EXPECT_NE(fat->Journal(), "");
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(volume, "::/THIRD.TXT"), "3");
    fat.reset();
    EXPECT_TRUE(Mount(image));
}

// A kill at any step of a commit leaves the old image or the new one: the next mount rolls a
// journal back once the image has been written in part, and removes one that holds nothing yet.
// Until the journal is retired, the commit is undone.
TEST_F(Journal, AKillDuringCommitLeavesTheOldImageOrTheNew) {
    const FatCommitStep steps[] = {FatCommitStep::RoomInImage, FatCommitStep::WriteJournal, FatCommitStep::FlushJournal,
                                   FatCommitStep::WriteImage,   FatCommitStep::ImageHalfWritten,
                                   FatCommitStep::FlushImage,   FatCommitStep::RetireJournal};
    for (FatCommitStep killed : steps) {
        SCOPED_TRACE(static_cast<int>(killed));
        hostfiles::Write(image, old);
        KillDuringCommit(killed);
        const bool written = killed >= FatCommitStep::ImageHalfWritten;
        if (written) {
            EXPECT_FALSE(hostfiles::Read(image) == old);  // a mix, or the new image, for now
        }
        auto fat = Mount(image);
        ASSERT_TRUE(fat);
        EXPECT_EQ(fat->Recovered() != "", written);
        EXPECT_EQ(JournalsBeside(), std::vector<std::string>{});
        fat.reset();
        ExpectOldOrNew(false);
        EXPECT_EQ(fattools::FsckPartitionProblems(image), "");
    }
}

// A step of the commit that fails leaves the old image (or, once it is written, the new one),
// says so in one line, and the next commit writes the changes.
TEST_F(Journal, AFailedCommitLeavesTheOldImageAndIsTriedAgain) {
    struct Failing {
        FatCommitStep step;
        const char* words;
    };
    const Failing cases[] = {
        {FatCommitStep::RoomInImage, "is not written (making room for it: Input/output error); it is as it was"},
        {FatCommitStep::WriteJournal, "is not written (writing its journal: Input/output error); it is as it was"},
        {FatCommitStep::FlushJournal, "is not written (flushing its journal: Input/output error); it is as it was"},
        {FatCommitStep::WriteImage, "is not written (writing it: Input/output error); it is as it was"},
        {FatCommitStep::ImageHalfWritten, "is not written (writing it: Input/output error); it is as it was"},
        {FatCommitStep::FlushImage, "is not written (flushing it: Input/output error); it is as it was"},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.words);
        hostfiles::Write(image, old);
        auto fat = Mount(image);
        ASSERT_TRUE(fat);
        Change(*fat);
        fat->SetCommitProbe([&](FatCommitStep step) { return step == c.step ? EIO : 0; });
        EXPECT_EQ(fat->Commit(), "\"" + image + "\" " + c.words);
        EXPECT_TRUE(fat->Changed());
        EXPECT_TRUE(hostfiles::Read(image) == old);
        fat->SetCommitProbe(nullptr);
        EXPECT_EQ(fat->Commit(), "");
        ExpectOldOrNew(true);
        EXPECT_EQ(JournalsBeside(), std::vector<std::string>{});
    }

    // Once the image is written, a journal that cannot be retired is removed all the same.
    hostfiles::Write(image, old);
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    Change(*fat);
    const std::string journal = fat->Journal();
    fat->SetCommitProbe([&](FatCommitStep step) { return step == FatCommitStep::RetireJournal ? EIO : 0; });
    EXPECT_EQ(fat->Commit(), "\"" + image + "\" is written, but its journal \"" + journal +
                                 "\" is not retired (retiring its journal: Input/output error): a run that finds it "
                                 "puts the image back as it was before");
    EXPECT_FALSE(fat->Changed());
    EXPECT_EQ(JournalsBeside(), std::vector<std::string>{});
    ExpectOldOrNew(true);
}

// The signal handler's commit: nothing to do without a change, the whole commit with one.
TEST_F(Journal, CommitFromSignalWritesTheImage) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_FALSE(fat->CommitFromSignal());
    Change(*fat);
    EXPECT_TRUE(fat->CommitFromSignal());
    EXPECT_FALSE(fat->Changed());
    EXPECT_FALSE(fat->CommitFromSignal());
    EXPECT_EQ(JournalsBeside(), std::vector<std::string>{});
    ExpectOldOrNew(true);
}

// Only a journal of ours is rolled back: a stranger's file of a journal's name, a link or a
// folder is left alone, and a journal whose sectors another program has written since is not
// rolled back over them: the mount says so, and with the journal moved away the image mounts.
TEST_F(Journal, OnlyAJournalThatFitsIsRolledBack) {
    const std::string stranger = dir + "/.hd.img.journal-abcdef";
    hostfiles::Write(stranger, "FATJRNL1 but not a journal at all, nor anything like one");
    ASSERT_EQ(symlink(stranger.c_str(), (dir + "/.hd.img.journal-linked").c_str()), 0);
    std::filesystem::create_directory(dir + "/.hd.img.journal-folder");
    EXPECT_TRUE(Mount(image));
    EXPECT_EQ(hostfiles::Read(stranger), "FATJRNL1 but not a journal at all, nor anything like one");
    EXPECT_TRUE(hostfiles::Read(image) == old);
    std::filesystem::remove(stranger);
    std::filesystem::remove(dir + "/.hd.img.journal-linked");
    std::filesystem::remove(dir + "/.hd.img.journal-folder");

    // A journal left whole by a kill half-way through the image, then sectors of it written by
    // another program.
    KillDuringCommit(FatCommitStep::ImageHalfWritten);
    const std::vector<std::string> left = JournalsBeside();
    ASSERT_EQ(left.size(), 1u);
    std::string bytes = hostfiles::Read(image);
    const std::size_t fat1 = 1024 * 1024 + 512 * 4;  // the first FAT, as mkfs.fat lays it out here
    bytes[fat1 + 100] = static_cast<char>(bytes[fat1 + 100] ^ 0x5A);
    hostfiles::Write(image, bytes);
    std::string reason;
    EXPECT_EQ(FatImage::Mount(image, reason), nullptr);
    EXPECT_EQ(reason, "a run that did not end left its journal \"" + left[0] +
                          "\" beside it, which cannot be rolled back (another program has written the image since); "
                          "move the journal away to use the image as it is");
    EXPECT_TRUE(hostfiles::Read(image) == bytes);
    std::filesystem::rename(left[0], dir + "/moved-away");
    std::erase(checkedPartitions, std::pair<std::string, int>(image, 1));  // a mix, left as it is
    EXPECT_NE(FatImage::Mount(image, reason), nullptr) << reason;
}

// The journal of a run that lives is locked: another mount does not take it for one left over,
// and waits no roll-back.
TEST_F(Journal, ALiveJournalIsNoLeftOver) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    Change(*fat);
    std::string reason;
    EXPECT_EQ(FatImage::Mount(image, reason), nullptr);
    EXPECT_EQ(reason, "it is being written by process " + std::to_string(getpid()) + " (unit_fat)");
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_TRUE(Mount(image));
}

// An image file another program has written since it was read is never written over, nor from a
// signal; one it cut short reads as a read fault where its bytes are missing.
TEST_F(Journal, AnImageChangedSinceItWasReadIsNotWritten) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    Change(*fat);
    Put(volume, "::/OTHER.TXT", "other");
    const std::string theirs = hostfiles::Read(image);
    EXPECT_FALSE(fat->CommitFromSignal());
    EXPECT_EQ(fat->Commit(), "\"" + image + "\" is not written (another program has changed it since it was read, "
                             "and its changes would be lost); the changes of this run are not written to it");
    EXPECT_TRUE(hostfiles::Read(image) == theirs);
    fat.reset();
    EXPECT_EQ(JournalsBeside(), std::vector<std::string>{});

    fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(truncate(image.c_str(), 2 * 1024 * 1024), 0);
    EXPECT_EQ(Slurp(*fat, {"KEEP.DAT"}), "#Unreadable");
    std::erase(checkedPartitions, std::pair<std::string, int>(image, 1));
}

// A host disk without room for the journal fails the change that needs it, as a private copy
// that does not fit does.
TEST_F(Journal, AHostDiskWithoutRoomForTheJournalFailsTheChange) {
    const std::string tiny = dir + "/tiny";
    std::filesystem::create_directory(tiny);
    const std::string skipped = tinydisk::RunOnTinyDisk(tiny, 512 * 1024, [&] {
        const std::string there = tiny + "/hd.img";
        ASSERT_EQ(fattools::MakeHardDisk(there, 16, "start=2048, type=06", {"-F 16"}), "");
        std::string reason;
        auto fat = FatImage::Mount(there, reason);
        ASSERT_TRUE(fat) << reason;
        hostfiles::Write(tiny + "/filler", std::string(300 * 1024, 'f'));
        FatFile file;
        EXPECT_EQ(fat->Create({"BIG.DAT"}, kStamp, file), FatCode::CannotWrite);
        EXPECT_TRUE(fat->HostDiskFull());
        EXPECT_FALSE(fat->Changed());
        std::filesystem::remove(tiny + "/filler");
        EXPECT_EQ(Store(*fat, {"BIG.DAT"}, Pattern(20000, 'b')), FatCode::Ok);
        EXPECT_FALSE(fat->HostDiskFull());
        EXPECT_EQ(fat->Commit(), "");
        EXPECT_EQ(fattools::FsckPartitionProblems(there), "");
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
