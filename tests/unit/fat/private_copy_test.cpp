// The image file is never half-written: it stays byte for byte the old image until Commit,
// a failed or cut Commit leaves the old image (or, once renamed, the new one), a failed
// replace keeps the private copy, and Discard throws the changes away.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fat_fixture.h"

namespace {

using fattest::FatTest;
using fattest::KillDuringCommit;
using fattest::kStamp;
using fattest::Quote;
using fattest::Slurp;
using fattest::Store;

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string DirName(const std::string& path) { return path.substr(0, path.rfind('/')); }

class PrivateCopy : public FatTest {
protected:
    void SetUp() override {
        FatTest::SetUp();
        if (IsSkipped()) return;
        image = MakeImage("a.img", 1440);
        Put(image, "::/OLD.TXT", "old");
        chmod(image.c_str(), 0640);
        old = hostfiles::Read(image);
    }
    std::string image;
    std::string old;  // the image's bytes before the test
};

TEST_F(PrivateCopy, TheImageStaysTheSameUntilCommit) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_EQ(Slurp(*fat, {"OLD.TXT"}), "old");
    EXPECT_EQ(fat->PrivateCopy(), "");  // reading changes nothing
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    ASSERT_EQ(fat->MakeDir({"DIR"}, kStamp), FatCode::Ok);
    ASSERT_EQ(fat->Delete({"OLD.TXT"}), FatCode::Ok);
    const std::string copy = fat->PrivateCopy();
    EXPECT_EQ(DirName(copy), DirName(image));
    EXPECT_EQ(BaseName(copy).substr(0, 7), ".a.img.");  // hidden
    EXPECT_EQ(hostfiles::Read(image), old);

    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(fat->PrivateCopy(), "");
    EXPECT_NE(access(copy.c_str(), F_OK), 0);  // it became the image
    EXPECT_EQ(Bare(image), "::/NEW.TXT\n::/DIR/\n");
    struct stat st {};
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fat->Commit(), "");  // nothing more to do

    // The next change makes a new private copy of the new image.
    const std::string committed = hostfiles::Read(image);
    ASSERT_EQ(Store(*fat, {"THIRD.TXT"}, "3"), FatCode::Ok);
    EXPECT_NE(fat->PrivateCopy(), "");
    EXPECT_EQ(hostfiles::Read(image), committed);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(image, "::/THIRD.TXT"), "3");
}

TEST_F(PrivateCopy, DiscardThrowsTheChangesAway) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    FatFile file;
    ASSERT_EQ(fat->Create({"NEW.TXT"}, kStamp, file), FatCode::Ok);
    const std::string copy = fat->PrivateCopy();
    ASSERT_NE(copy, "");
    EXPECT_EQ(fat->Discard(), "");
    EXPECT_NE(access(copy.c_str(), F_OK), 0);
    EXPECT_EQ(fat->PrivateCopy(), "");
    EXPECT_EQ(hostfiles::Read(image), old);
    EXPECT_EQ(Slurp(*fat, {"NEW.TXT"}), "#FileMissing");
    EXPECT_EQ(Slurp(*fat, {"OLD.TXT"}), "old");
    std::uint32_t length = 0;
    EXPECT_EQ(fat->Length(file, length), FatCode::NotOpen);  // open files went with the changes
}

TEST_F(PrivateCopy, AFailedReplaceKeepsTheOldImageAndNamesTheCopy) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    const std::string copy = fat->PrivateCopy();
    for (FatCommitStep failing : {FatCommitStep::Flush, FatCommitStep::Rename}) {
        fat->SetCommitProbe([&](FatCommitStep step) { return step == failing ? EIO : 0; });
        const std::string report = fat->Commit();
        EXPECT_NE(report.find("is not replaced"), std::string::npos) << report;
        EXPECT_NE(report.find(copy), std::string::npos) << report;
        EXPECT_EQ(hostfiles::Read(image), old);
        EXPECT_EQ(fat->PrivateCopy(), copy);
    }
    // The copy is a whole image with the changes: the one the report names can be used.
    checked.push_back(copy);
    EXPECT_EQ(Type(copy, "::/NEW.TXT"), "new");
    fat->SetCommitProbe(nullptr);
    EXPECT_EQ(fat->Commit(), "");
    checked.pop_back();
    EXPECT_EQ(Type(image, "::/NEW.TXT"), "new");
}

// A kill at any step of Commit (here: the process ends at the step) leaves the old image or,
// once the rename is done, the new one.
TEST_F(PrivateCopy, AKillDuringCommitLeavesTheOldImageOrTheNew) {
    for (FatCommitStep killed : {FatCommitStep::Flush, FatCommitStep::Rename, FatCommitStep::FlushDirectory}) {
        SCOPED_TRACE(static_cast<int>(killed));
        KillDuringCommit(image, killed, [](FatImage& fat) { return Store(fat, {"NEW.TXT"}, "new") == FatCode::Ok; });
        if (killed == FatCommitStep::FlushDirectory) {
            EXPECT_EQ(Type(image, "::/NEW.TXT"), "new");
            old = hostfiles::Read(image);
        } else {
            EXPECT_EQ(hostfiles::Read(image), old);
        }
    }
    EXPECT_EQ(Bare(image), "::/OLD.TXT\n::/NEW.TXT\n");
}

// What another program wrote to the image file is read again; a file it did not touch keeps
// its open files, and one it left in no state to mount keeps what was read before.
TEST_F(PrivateCopy, ReloadReadsWhatAnotherProgramWrote) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    FatFile file;
    ASSERT_EQ(fat->Open({"OLD.TXT"}, FatAccess::Read, file), FatCode::Ok);
    EXPECT_EQ(fat->Reload(), "");
    std::uint32_t length = 0;
    EXPECT_EQ(fat->Length(file, length), FatCode::Ok);  // unchanged: still open

    Put(image, "::/OTHER.TXT", "from another program");
    EXPECT_EQ(fat->Reload(), "");
    EXPECT_EQ(Slurp(*fat, {"OTHER.TXT"}), "from another program");
    EXPECT_EQ(fat->Length(file, length), FatCode::NotOpen);

    // Own changes come first: Commit writes them before another program may run.
    ASSERT_EQ(Store(*fat, {"MINE.TXT"}, "mine"), FatCode::Ok);
    EXPECT_EQ(fat->Reload(), "");
    EXPECT_EQ(Slurp(*fat, {"MINE.TXT"}), "mine");
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(fat->Reload(), "");  // the commit itself is no change by another
    EXPECT_EQ(Slurp(*fat, {"MINE.TXT"}), "mine");

    const std::string saved = hostfiles::Read(image);
    hostfiles::Write(image, "no image at all");
    const std::string report = fat->Reload();
    EXPECT_NE(report.find("cannot be read again"), std::string::npos) << report;
    EXPECT_EQ(Slurp(*fat, {"MINE.TXT"}), "mine");
    hostfiles::Write(image, saved);
}

// The signal handler's commit: nothing to do without a change, the whole replace with one.
TEST_F(PrivateCopy, CommitFromSignalReplacesTheImage) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_FALSE(fat->CommitFromSignal());
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    const std::string copy = fat->PrivateCopy();
    EXPECT_TRUE(fat->CommitFromSignal());
    EXPECT_NE(access(copy.c_str(), F_OK), 0);
    EXPECT_EQ(fat->PrivateCopy(), "");
    EXPECT_FALSE(fat->CommitFromSignal());
    EXPECT_EQ(Type(image, "::/NEW.TXT"), "new");
}

TEST_F(PrivateCopy, AnImageFileWithoutWritePermissionIsWriteProtected) {
    chmod(image.c_str(), 0444);
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->ReadOnly(), FatReadOnly::ImageFile);
    FatFile file;
    EXPECT_EQ(fat->Create({"NEW.TXT"}, kStamp, file), FatCode::WriteProtected);
    EXPECT_EQ(fat->MakeDir({"DIR"}, kStamp), FatCode::WriteProtected);
    EXPECT_EQ(fat->Delete({"OLD.TXT"}), FatCode::WriteProtected);
    EXPECT_EQ(fat->PrivateCopy(), "");
    EXPECT_EQ(Slurp(*fat, {"OLD.TXT"}), "old");
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(hostfiles::Read(image), old);
}

// An image mounted locked keeps its lock from the mount to its end: a second mount that would
// lock it is refused, naming the holder, also after a commit has put a new image file in place.
TEST_F(PrivateCopy, ALockedImageStaysLockedAcrossItsCommits) {
    std::string reason;
    bool inUse = false;
    auto fat = FatImage::MountLocked(image, reason, inUse);
    ASSERT_TRUE(fat) << reason;
    const auto second = [&] {
        reason.clear();
        inUse = false;
        return FatImage::MountLocked(image, reason, inUse) != nullptr;
    };
    EXPECT_FALSE(second());
    EXPECT_TRUE(inUse);
    EXPECT_EQ(reason, "it is in use by process " + std::to_string(getpid()) + " (unit_fat)");
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_FALSE(second());
    EXPECT_TRUE(inUse);
    EXPECT_TRUE(Mount(image));  // a mount that takes no lock reads it
    fat.reset();
    EXPECT_TRUE(second());
}

// The private copy is locked while its image is mounted: no run takes it for one left over by
// a run that did not end, as it is once the image goes without a commit.
TEST_F(PrivateCopy, ALiveCopyIsNoLeftOver) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    const std::string copy = fat->PrivateCopy();
    EXPECT_EQ(FatImage::LeftOverCopies(image), std::vector<std::string>{});
    fat.reset();
    EXPECT_EQ(FatImage::LeftOverCopies(image), std::vector<std::string>{copy});
}

// An image file another program has written since it was read is never replaced, also not from
// a signal: the changes stay in the copy.
TEST_F(PrivateCopy, AnImageChangedSinceItWasReadIsNotReplaced) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    const std::string copy = fat->PrivateCopy();
    Put(image, "::/OTHER.TXT", "other");
    EXPECT_FALSE(fat->CommitFromSignal());
    const std::string report = fat->Commit();
    EXPECT_NE(report.find("is not replaced (another program has changed it since it was read"), std::string::npos)
        << report;
    EXPECT_EQ(fat->PrivateCopy(), copy);
    EXPECT_EQ(Type(image, "::/OTHER.TXT"), "other");
    checked.push_back(copy);
    EXPECT_EQ(Type(copy, "::/NEW.TXT"), "new");
}

}  // namespace
