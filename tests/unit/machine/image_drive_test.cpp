// DOS services on a FAT image drive, as on a folder: names in any case and form, upper-case
// creation, the read-only attribute, directories, renames, a full disk, write protection,
// injected faults, swaps among images and folders; and the image file, which changes only when
// the machine commits it (a swap, the start of a child, every end, a fatal signal) and never
// otherwise, also not at a kill. The FAT tools make the images and read them back, and fsck.fat
// checks every image when a test ends.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "machine/core.h"
#include "machine/locks/host_locks.h"
#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/tiny_disk.h"
#include "unit/fat/fat_fixture.h"

namespace {

using fattest::Pattern;
using fattest::Quote;

class ImageDrive : public fattest::FatTest {
protected:
    void SetUp() override {
        FatTest::SetUp();
        if (IsSkipped()) return;
        c = dir + "/c";
        std::filesystem::create_directories(c);
        image = MakeImage("b.img", 720);
        Tool("mmd -i " + Quote(image) + " ::/Khaven");
        Put(image, "::/Khaven/Kh.dta", "settings");
        Put(image, "::/LOCKED.TXT", "locked");
        Tool("mattrib -i " + Quote(image) + " +r ::/LOCKED.TXT");
        old = hostfiles::Read(image);
    }

    void Boot(std::map<std::string, std::string> settings = {}) {
        settings.emplace("DOSPC_B", image);
        settings.emplace("DOSPC_C", c);
        settings.emplace("DOSPC_START", "C:\\");
        StartMachineForTest(settings);
        InstallCriticalErrorHandler();  // a critical error fails the call, as in install
    }

    // A file's content through the DOS services, or "#code" when it cannot be opened.
    static std::string Content(std::string_view name) {
        DosFile file;
        FileOpen(file, name, OpenAccess::Read);
        if (std::uint16_t code = IoResult()) return "#" + std::to_string(code);
        std::string bytes(70000, '\0');
        bytes.resize(FileRead(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        FileClose(file);
        return bytes;
    }

    // Creates a file holding bytes; how many the disk took, or the code of the first failure.
    static std::string Store(std::string_view name, const std::string& bytes) {
        DosFile file;
        FileCreate(file, name);
        if (std::uint16_t code = IoResult()) return "#" + std::to_string(code);
        const std::uint32_t written = FileWrite(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        FileClose(file);
        if (std::uint16_t code = IoResult()) return "#" + std::to_string(code);
        return std::to_string(written);
    }

    std::string c;      // C:, a folder
    std::string image;  // B:, a 720 KB diskette image
    std::string old;    // its bytes as made
};

TEST_F(ImageDrive, TheDosServicesWorkOnItAsOnAFolder) {
    Boot();
    const struct {
        const char* name;
        const char* content;
    } reads[] = {
        {"B:\\KHAVEN\\KH.DTA", "settings"},
        {"b:\\khaven\\kh.dta", "settings"},
        {"B:KHAVEN\\.\\..\\Khaven\\Kh.dta", "settings"},
        {"B:/khaven/kh.dta", "settings"},
        {"B:\\LOCKED.TXT", "locked"},
        {"B:\\KHAVEN\\NONE.DAT", "#2"},
        {"B:\\NOWHERE\\KH.DTA", "#3"},
        {"B:\\..\\KH.DTA", "#5"},
        {"B:\\KHAVEN", "#5"},
    };
    for (const auto& r : reads) EXPECT_EQ(Content(r.name), r.content) << r.name;

    DosFile file;
    FileOpen(file, "B:\\locked.txt", OpenAccess::ReadWrite);
    EXPECT_EQ(IoResult(), 5);  // the read-only attribute
    MakeDir("B:\\Khaven\\KhData");
    MakeDir("B:\\KHAVEN\\KHDATA");
    EXPECT_EQ(IoResult(), 5);  // made again
    EXPECT_EQ(Store("B:\\Khaven\\KhData\\Acts.dat", "accounts"), "8");
    EXPECT_EQ(Store("B:\\Khaven\\Config.$$$", "FILES=20\r\n"), "10");
    FileRename("B:\\KHAVEN\\CONFIG.$$$", "B:\\KHAVEN\\KH.DTA");
    EXPECT_EQ(IoResult(), 5);  // a rename never replaces
    FileRename("B:\\Khaven\\Config.$$$", "B:\\Khaven\\KhData\\Config.sys");
    EXPECT_EQ(IoResult(), 0);
    ChangeDir("B:\\KHAVEN\\KHDATA");
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(DosDirectory(1), "B:\\KHAVEN\\KHDATA");
    EXPECT_EQ(Content("B:CONFIG.SYS"), "FILES=20\r\n");
    FileDelete("B:\\LOCKED.TXT");
    EXPECT_EQ(IoResult(), 5);
    FileDelete("B:\\Khaven\\Kh.dta");
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(hostfiles::Read(image), old);  // nothing reaches the image before a commit

    EXPECT_TRUE(CommitDrives());
    EXPECT_EQ(Bare(image, "::/KHAVEN"), "::/KHAVEN/KHDATA/\n");  // upper case, as DOS makes names
    EXPECT_EQ(Bare(image, "::/KHAVEN/KHDATA"), "::/KHAVEN/KHDATA/ACTS.DAT\n::/KHAVEN/KHDATA/CONFIG.SYS\n");
    EXPECT_EQ(Type(image, "::/KHAVEN/KHDATA/ACTS.DAT"), "accounts");
}

// One image or folder behind two drive letters is refused at start, whatever names lead to
// it: a copy onto itself through the two letters would delete the only copy, and a commit
// through one name of a hard-linked image leaves the other the old one. The diskette named in
// both diskette lists goes from drive to drive, unless its names are two hard links.
TEST_F(ImageDrive, OneMediumBehindTwoLettersIsRefusedAtStart) {
    const std::string hard = dir + "/hard.img", soft = dir + "/soft.img", folderLink = dir + "/c-link";
    ASSERT_EQ(link(image.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(image.c_str(), soft.c_str()), 0);
    ASSERT_EQ(symlink(c.c_str(), folderLink.c_str()), 0);
    const struct {
        std::map<std::string, std::string> settings;
        std::string error;  // "" when the run may start
    } cases[] = {
        {{{"DOSPC_C", image}, {"DOSPC_D", image}},
         "DOSPC_D: \"" + image + "\" is the same image file as DOSPC_C (\"" + image + "\")"},
        {{{"DOSPC_C", image}, {"DOSPC_D", hard}},
         "DOSPC_D: \"" + hard + "\" is the same image file as DOSPC_C (\"" + image + "\")"},
        {{{"DOSPC_B", soft}, {"DOSPC_C", image}},
         "DOSPC_C: \"" + image + "\" is the same image file as DOSPC_B (\"" + soft + "\")"},
        {{{"DOSPC_C", c}, {"DOSPC_E", folderLink}},
         "DOSPC_E: \"" + folderLink + "\" is the same folder as DOSPC_C (\"" + c + "\")"},
        {{{"DOSPC_A", c}, {"DOSPC_C", c}}, "DOSPC_C: \"" + c + "\" is the same folder as DOSPC_A (\"" + c + "\")"},
        {{{"DOSPC_A", image + ":" + c}, {"DOSPC_B", soft}}, ""},
        {{{"DOSPC_A", image}, {"DOSPC_B", c + ":" + hard}},
         "DOSPC_B: \"" + hard + "\" is the image file \"" + image + "\" of DOSPC_A under another name (a hard link)"},
    };
    for (const auto& k : cases) {
        MachineSettings settings;
        std::string error;
        const bool parsed = ParseSettings(k.settings, settings, error);
        EXPECT_EQ(parsed, k.error.empty()) << error;
        EXPECT_EQ(error.substr(0, k.error.size()), k.error);
    }
}

// A drive named through a symbolic link holds the image the link leads to: a commit replaces
// that image, and the link stays a link.
TEST_F(ImageDrive, AnImageNamedThroughALinkIsTheOneCommitted) {
    const std::string link = dir + "/current.img";
    ASSERT_EQ(symlink(image.c_str(), link.c_str()), 0);
    Boot({{"DOSPC_B", link}});
    EXPECT_EQ(Store("B:\\NEW.TXT", "new"), "3");
    EXPECT_TRUE(CommitDrives());
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by the image";
    EXPECT_EQ(Type(image, "::/NEW.TXT"), "new");
}

// A file still open when it is renamed into another directory stays one file, apart from a new
// one made where its entry stood.
TEST_F(ImageDrive, AFileMovedWhileOpenStaysApartFromANewOneInItsOldPlace) {
    Boot();
    ASSERT_EQ(Store("B:\\MOVED.DAT", "old"), "3");
    DosFile moved;
    FileOpen(moved, "B:\\MOVED.DAT", OpenAccess::ReadWrite);
    FileRename("B:\\MOVED.DAT", "B:\\KHAVEN\\MOVED.DAT");
    ASSERT_EQ(IoResult(), 0);
    DosFile fresh;
    FileCreate(fresh, "B:\\FRESH.DAT");
    EXPECT_EQ(FileWrite(fresh, "fresh", 5), 5u);
    FileClose(fresh);
    FileSeek(moved, 3);
    EXPECT_EQ(FileWrite(moved, "+more", 5), 5u);
    FileClose(moved);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Content("B:\\FRESH.DAT"), "fresh");
    EXPECT_EQ(Content("B:\\KHAVEN\\MOVED.DAT"), "old+more");
    EXPECT_TRUE(CommitDrives());
}

// The disk is full where the first limit runs out: the image's free clusters or DOSPC_FREE_B.
TEST_F(ImageDrive, AFullDiskIsAShortWriteAtTheSmallerLimit) {
    const std::uint64_t free = Mount(image)->FreeBytes();
    const struct {
        std::string limit;  // DOSPC_FREE_B, "" for none
        std::uint64_t taken;
    } cases[] = {
        {"", free},
        {"5000", 5000},
        {std::to_string(free + 9999), free},
    };
    for (const auto& k : cases) {
        Boot(k.limit.empty() ? std::map<std::string, std::string>{}
                             : std::map<std::string, std::string>{{"DOSPC_FREE_B", k.limit}});
        EXPECT_EQ(Store("B:\\BIG.DAT", Pattern(free + 3000, 'b')), std::to_string(k.taken)) << k.limit;
        EXPECT_TRUE(CommitDrives());
        EXPECT_EQ(Type(image, "::/BIG.DAT"), Pattern(free + 3000, 'b').substr(0, k.taken)) << k.limit;
        Boot();
        FileDelete("B:\\BIG.DAT");
        ASSERT_EQ(IoResult(), 0);
        EXPECT_TRUE(CommitDrives());
    }
}

TEST_F(ImageDrive, WriteProtectionAndInjectedFaults) {
    // DOSPC_PROTECT, and an image file its owner may not write: the diskette's tab is set.
    Boot({{"DOSPC_PROTECT", "B"}});
    EXPECT_EQ(Store("B:\\NEW.TXT", "new"), "#150");
    chmod(image.c_str(), 0444);
    Boot();
    EXPECT_EQ(Store("B:\\NEW.TXT", "new"), "#150");
    MakeDir("B:\\DIR");
    EXPECT_EQ(IoResult(), 150);
    EXPECT_EQ(Content("B:\\KHAVEN\\KH.DTA"), "settings");  // reading is no change
    EXPECT_TRUE(CommitDrives());
    EXPECT_EQ(hostfiles::Read(image), old);
    chmod(image.c_str(), 0644);

    // A fault injected in the write leaves the file made but empty, and the image sound.
    Boot({{"DOSPC_FAULT", "write:1:160"}});
    EXPECT_EQ(Store("B:\\NEW.TXT", "new"), "#160");
    EXPECT_TRUE(CommitDrives());
    EXPECT_EQ(Type(image, "::/NEW.TXT"), "");
}

// The attribute service sets the entry's own attribute byte: mtools reads back what was set,
// and the machine keeps to it (a read-only file is neither written nor deleted until it is
// writable again). The directory and volume bits, and the root, are not the program's to set.
TEST_F(ImageDrive, AttributesAreTheEntrysOwnAndMtoolsReadsThemBack) {
    // mattrib's letters for an entry: "AHR" for archive, hidden, read-only.
    const auto Letters = [&](const std::string& dosPath) {
        const std::string out = Tool("mattrib -i " + Quote(image) + " " + Quote(dosPath));
        std::string letters;
        for (char ch : out.substr(0, out.find("::"))) {
            if (ch != ' ') letters += ch;
        }
        return letters;
    };
    Boot();
    EXPECT_EQ(GetFileAttributes("B:\\LOCKED.TXT"), kAttrReadOnly | kAttrArchive);
    // The end line names the attribute as the cause of a refusal; an image has no host file to blame.
    TellLastScreen({"the screen says \"denied\"", "B:\\locked.txt", kDosAccessDenied});
    EXPECT_NE(BuildEndReport(0).line.find("denied\"; B:\\LOCKED.TXT has the read-only attribute. Exit"), std::string::npos)
        << BuildEndReport(0).line;
    EXPECT_EQ(GetFileAttributes("B:\\KHAVEN"), kAttrDirectory);
    EXPECT_EQ(GetFileAttributes("B:\\"), kAttrDirectory);
    EXPECT_EQ(IoResult(), 0);
    const struct {
        const char* name;
        std::uint8_t attributes;
        std::uint16_t code;
    } sets[] = {
        {"B:\\LOCKED.TXT", kAttrArchive, 0},
        {"B:\\Khaven\\Kh.dta", kAttrReadOnly | kAttrHidden | kAttrSystem, 0},
        {"B:\\KHAVEN", kAttrHidden, 0},
        {"B:\\KHAVEN", kAttrDirectory | kAttrHidden, 5},
        {"B:\\Khaven\\Kh.dta", kAttrVolumeLabel, 5},
        {"B:\\", 0, 5},
        {"B:\\NONE.TXT", 0, 2},
    };
    for (const auto& set : sets) {
        SetFileAttributes(set.name, set.attributes);
        EXPECT_EQ(IoResult(), set.code) << set.name;
    }
    EXPECT_EQ(GetFileAttributes("B:\\KHAVEN\\KH.DTA"), kAttrReadOnly | kAttrHidden | kAttrSystem);
    EXPECT_EQ(GetFileAttributes("B:\\KHAVEN"), kAttrDirectory | kAttrHidden);
    EXPECT_EQ(Store("B:\\LOCKED.TXT", "unlocked"), "8");
    FileDelete("B:\\KHAVEN\\KH.DTA");
    EXPECT_EQ(IoResult(), 5);
    EXPECT_TRUE(CommitDrives());
    EXPECT_EQ(Letters("::/LOCKED.TXT"), "A");
    EXPECT_EQ(Letters("::/KHAVEN/KH.DTA"), "SHR");
    EXPECT_EQ(Letters("::/KHAVEN"), "H");
    EXPECT_EQ(Type(image, "::/LOCKED.TXT"), "unlocked");

    // A write-protected diskette takes no attribute; reading them is no change.
    Boot({{"DOSPC_PROTECT", "B"}});
    SetFileAttributes("B:\\LOCKED.TXT", kAttrReadOnly);
    EXPECT_EQ(IoResult(), 150);
    EXPECT_EQ(GetFileAttributes("B:\\KHAVEN\\KH.DTA"), kAttrReadOnly | kAttrHidden | kAttrSystem);
    EXPECT_EQ(Letters("::/LOCKED.TXT"), "A");
}

// A swap commits the diskette that comes out; the status row names each diskette by its file.
// The image in both lists is in one drive at a time.
TEST_F(ImageDrive, SwapsAmongImagesAndFolders) {
    const std::string second = MakeImage("second.img", 360);
    const std::string folder = dir + "/folder";
    std::filesystem::create_directories(folder);
    Boot({{"DOSPC_A", image + ":" + folder + ":" + second}, {"DOSPC_TRACE", dir + "/trace.txt"}});
    EXPECT_EQ(DriveNames(DriveViews()).substr(0, 24), "A: b.img  B: (empty)  C:");  // b.img is in A
    EXPECT_EQ(Store("A:\\FIRST.TXT", "1"), "1");
    ASSERT_TRUE(SwapDiskette('A'));
    EXPECT_EQ(Type(image, "::/FIRST.TXT"), "1");  // committed as it came out
    ASSERT_TRUE(SwapDiskette('B'));               // out of A, it can go into B
    EXPECT_EQ(Content("B:\\FIRST.TXT"), "1");
    EXPECT_EQ(Store("A:\\FOLDER.TXT", "2"), "1");
    EXPECT_EQ(hostfiles::Read(folder + "/FOLDER.TXT"), "2");
    ASSERT_TRUE(SwapDiskette('A'));
    EXPECT_EQ(DriveViews()[0].folder, "second.img");
    EXPECT_EQ(Store("A:\\THIRD.TXT", "3"), "1");
    ASSERT_TRUE(SwapDiskette('A'));  // b.img, in B, is passed by
    EXPECT_EQ(DriveViews()[0].folder, "folder");
    EXPECT_EQ(Type(second, "::/THIRD.TXT"), "3");
    ASSERT_TRUE(SwapDiskette('B'));  // a list of one: out, and in again
    EXPECT_EQ(Content("B:\\FIRST.TXT"), "1");
    TraceClose();
    const std::string trace = hostfiles::Read(dir + "/trace.txt");
    EXPECT_NE(trace.find("image A: b.img written out\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("image A: second.img written out\n"), std::string::npos) << trace;
}

// Every end of the program commits: Halt (the normal end, a run-time error, Ctrl-C, the script
// used up all end there) and a fatal signal. A kill leaves the old image byte for byte, and the
// private copy it leaves is named by the next run after its end.
TEST_F(ImageDrive, EveryEndCommitsAndAKillLeavesTheOldImage) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child is a fork of this test, which made the image
    const auto changeThen = [&](auto end) {
        Boot();
        if (Store("B:\\NEW.TXT", "new") != "3") _exit(1);
        end();
    };
    EXPECT_EXIT(changeThen([] { Halt(0); }), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Type(image, "::/NEW.TXT"), "new");
    old = hostfiles::Read(image);

    EXPECT_EXIT(changeThen([] {
                    FileDelete("B:\\NEW.TXT");
                    raise(SIGTERM);
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Bare(image), "::/Khaven/\n::/LOCKED.TXT\n");  // NEW.TXT gone, committed at the signal
    old = hostfiles::Read(image);

    EXPECT_EXIT(changeThen([] { raise(SIGKILL); }), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(hostfiles::Read(image), old);
    EXPECT_EXIT(
        {
            Boot();
            Halt(0);
        },
        ::testing::ExitedWithCode(0), "b\\.img.* by a run that did not end: it holds changes the image does not");
}

// A hard disk's partition as D:: every end commits it (in place), a kill leaves it as it was, and
// a commit killed half-way through the image is rolled back at the next start, which says so
// after its end, before anything reads the image.
TEST_F(ImageDrive, AHardDiskCommitsAtEveryEndAndACommitCutOffIsRolledBack) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string disk = MakeHardDisk("hd.img", 32, "start=2048, type=06", {"-F 16"});
    const std::string volume = fattools::InPartition(disk, 1);
    const auto changeThen = [&](auto end) {
        Boot({{"DOSPC_D", disk}});
        if (Store("D:\\NEW.TXT", "new") != "3") _exit(1);
        end();
    };
    EXPECT_EXIT(changeThen([] { Halt(0); }), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Type(volume, "::/NEW.TXT"), "new");
    EXPECT_EXIT(changeThen([] {
                    FileDelete("D:\\NEW.TXT");
                    raise(SIGTERM);
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Bare(volume), "");  // NEW.TXT gone, committed at the signal
    const std::string before = hostfiles::Read(disk);
    EXPECT_EXIT(changeThen([] { raise(SIGKILL); }), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(hostfiles::Read(disk) == before);

    EXPECT_EXIT(
        {
            std::string reason;
            auto fat = FatImage::Mount(disk, reason);
            FatFile file;
            std::uint32_t done = 0;
            const std::string bytes = Pattern(30000, 'j');
            if (!fat || fat->Create({"HALF.DAT"}, fattest::kStamp, file) != FatCode::Ok ||
                fat->Write(file, 0, bytes.data(), 30000, fattest::kStamp, done) != FatCode::Ok) {
                _exit(1);
            }
            fat->SetCommitProbe([](FatCommitStep step) {
                if (step == FatCommitStep::ImageHalfWritten) _exit(9);
                return 0;
            });
            fat->Commit();
            _exit(2);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_FALSE(hostfiles::Read(disk) == before);  // half written
    EXPECT_EXIT(
        {
            Boot({{"DOSPC_D", disk}});
            if (Content("D:\\HALF.DAT") != "#2") _exit(1);
            Halt(0);
        },
        ::testing::ExitedWithCode(0),
        "hd\\.img\" is as it was before a run that did not end began to write it: the journal \".*/\\.hd\\.img\\.journal-"
        "......\" that run left beside it put it back");
    EXPECT_TRUE(hostfiles::Read(disk) == before);
    for (const std::string& name : hostfiles::Names(dir)) EXPECT_EQ(name.find("journal"), std::string::npos) << name;
}

// A replace that fails keeps the private copy and names it on standard error after the end.
TEST_F(ImageDrive, AFailedReplaceNamesThePrivateCopy) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            Boot();
            if (Store("B:\\NEW.TXT", "new") != "3") _exit(1);
            // The image's name now holds a directory: no image file to replace.
            std::filesystem::rename(image, image + ".moved");
            std::filesystem::create_directories(image + "/in-the-way");
            Halt(0);
        },
        ::testing::ExitedWithCode(0), "b\\.img\" is not replaced .*; the changes are kept in \".*/\\.b\\.img\\.");
    std::filesystem::remove_all(image);
    std::filesystem::rename(image + ".moved", image);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".b.img.", 0) == 0) checked.push_back(entry.path().string());  // a whole image
    }
    EXPECT_EQ(checked.size(), 2u);
}

// A drive's image or folder that another run holds (here: this process, with a lock of its
// own) stops the start, naming the drive, the path and the process.
TEST_F(ImageDrive, ADriveAnotherRunHoldsStopsTheStart) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const std::string& held : {image, c}) {
        HostLock other;
        ASSERT_EQ(other.Take(held), 0);
        EXPECT_EXIT(Boot(), ::testing::ExitedWithCode(251),
                    "DOSPC_[BC]: \"" + held + "\" is in use by process " + std::to_string(getpid()));
    }
    Boot();  // let go: the drives are free again
    EXPECT_EQ(Store("B:\\NEW.TXT", "new"), "3");
}

// A commit never replaces an image that another program (one that takes no lock) has written
// since it was read: the changes stay in the private copy, which the note names with the image,
// and the end line says they were not written.
TEST_F(ImageDrive, AnImageChangedMeanwhileIsNotReplaced) {
    Boot();
    EXPECT_EQ(Store("B:\\NEW.TXT", "new"), "3");
    Put(image, "::/OTHER.TXT", "other");
    const std::string copy = dir + "/" + hostfiles::Names(dir)[0];  // .b.img.XXXXXX comes first
    ASSERT_EQ(copy.substr(0, dir.size() + 8), dir + "/.b.img.");
    EXPECT_FALSE(CommitDrives());
    EXPECT_FALSE(CommitDrives());  // tried again at every commit, told once
    EXPECT_EQ(TheMachine().notes, std::vector<std::string>{"\"" + image + "\" is not replaced (another program has "
                                                           "changed it since it was read, and its changes would be "
                                                           "lost); the changes are kept in \"" + copy + "\""});
    EXPECT_EQ(BuildEndReport(0).line.substr(BuildEndReport(0).line.find(';')),
              "; the changes to B: were not written. Exit code 0.");
    EXPECT_EQ(Type(image, "::/OTHER.TXT"), "other");
    EXPECT_EQ(Type(copy, "::/NEW.TXT"), "new");
    checked.push_back(copy);
}

// An image no change can reach ends the run with the drive and the reason on its end line, as
// DOSPC_PROTECT does: an image file or its folder without the owner's write bit (as for a
// file, the bits decide: tests run as root), and a host disk with no room for the private copy.
// The status row shows the protection; nothing is left beside the image.
TEST_F(ImageDrive, AnImageNoChangeCanReachIsNamedWithItsReason) {
    const auto endLine = [&](std::uint16_t refusal) {
        Boot();
        MakeDir("B:\\NEW");  // unchecked, as install does
        EXPECT_EQ(IoResult(), refusal);
        Store("B:\\NEW\\KH.EXE", "program");
        TheMachine().endKind = EndKind::RunTimeError;
        const std::string line = BuildEndReport(3).line;
        const std::string call = "when it tried to create B:\\NEW\\KH.EXE; ";
        const std::size_t cause = line.find(call);
        return cause == std::string::npos ? line : line.substr(cause + call.size());
    };
    const auto bProtected = [] {
        for (const DriveView& view : DriveViews()) {
            if (view.letter == 'B') return view.writeProtected;
        }
        return false;
    };
    const auto copiesBeside = [](const std::string& folder) {
        int copies = 0;
        for (const std::string& name : hostfiles::Names(folder)) copies += name.starts_with(".b.img.");
        return copies;
    };
    const struct {
        std::string file;  // chmod'ed to 0555 for the case
        const char* cause;
    } cases[] = {
        {image, "B: is write-protected (its image file \"{image}\" is read-only). Exit code 3."},
        {dir, "B: is write-protected (no private copy of its image can be made in the folder \"{dir}\"). Exit code 3."},
    };
    for (const auto& k : cases) {
        std::string cause = k.cause;
        cause.replace(cause.find('{'), cause.find('}') - cause.find('{') + 1, k.file == image ? image : dir);
        chmod(k.file.c_str(), 0555);
        EXPECT_EQ(endLine(150), cause);
        EXPECT_TRUE(bProtected());
        chmod(k.file.c_str(), k.file == image ? 0644 : 0755);
        EXPECT_EQ(hostfiles::Read(image), old);
        EXPECT_EQ(copiesBeside(dir), 0);
    }
    // The host disk: a tmpfs that holds the image with no room for a second one.
    const std::string tiny = dir + "/tiny";
    std::filesystem::create_directories(tiny);
    const std::string refused = tinydisk::RunOnTinyDisk(tiny, old.size() + 64 * 1024, [&] {
        image = tiny + "/b.img";
        hostfiles::Write(image, old);
        EXPECT_EQ(endLine(160), "B: cannot be written: the host disk under its image \"" + image +
                                    "\" has no room for the private copy that takes the changes. Exit code 3.");
        EXPECT_FALSE(bProtected());
        EXPECT_EQ(copiesBeside(tiny), 0);
    });
    if (!refused.empty()) GTEST_SKIP() << refused;
}

// A program started meanwhile sees the image as the program left it, and what it writes to
// the image is read again when it ends.
TEST_F(ImageDrive, AChildSeesTheImageWrittenOutAndWhatItWritesIsReadAgain) {
    hostfiles::Write(c + "/Khaven/Kh.exe",
                     "#!/bin/sh\n"
                     "export MTOOLS_SKIP_CHECK=1\n"
                     "mtype -i \"$DOSPC_B\" ::/BEFORE.TXT > seen.txt || exit 9\n"
                     "echo after > after.txt && mcopy -i \"$DOSPC_B\" after.txt ::/AFTER.TXT || exit 8\n");
    Boot({{"DOSPC_START", "C:\\KHAVEN"}});
    EXPECT_EQ(Store("B:\\BEFORE.TXT", "before"), "6");
    EXPECT_EQ(ExecProgram("kh.exe"), 0);
    EXPECT_EQ(ChildReturnCode(), 0);
    EXPECT_EQ(hostfiles::Read(c + "/Khaven/seen.txt"), "before");
    EXPECT_EQ(Content("B:\\AFTER.TXT"), "after\n");
    EXPECT_EQ(Store("B:\\LAST.TXT", "last"), "4");
    EXPECT_TRUE(CommitDrives());
    EXPECT_EQ(Bare(image), "::/Khaven/\n::/LOCKED.TXT\n::/BEFORE.TXT\n::/AFTER.TXT\n::/LAST.TXT\n");

    // A host program works in its host directory, which an image does not have.
    Put(image, "::/KH.EXE", "#!/bin/sh\nexit 0\n");
    Boot({{"DOSPC_START", "B:\\"}});
    EXPECT_EQ(ExecProgram("KH.EXE"), 11);
    EXPECT_EQ(TheMachine().child.why, "it is a host program, and the current directory is on a disk image");
}

// The emulator mounts an image as a diskette at its own letter, after the image is written out.
TEST_F(ImageDrive, TheDosEmulatorMountsImagesAsDiskettes) {
    const std::string temp = dir + "/temp";
    std::filesystem::create_directories(temp);
    const std::string emulator = dir + "/emulator";
    hostfiles::Write(emulator, "#!/bin/sh\n"
                               "d=$(dirname \"$2\")\n"
                               "cp \"$2\" " + Quote(dir) + "/\n"
                               "MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(image) + " ::/BEFORE.TXT >\"$d/RETURN.TXT\"\n");
    chmod(emulator.c_str(), 0755);
    setenv("TMPDIR", temp.c_str(), 1);
    Put(image, "::/KHAVEN/KH.EXE", "MZ a DOS program");
    Boot({{"DOSPC_START", "B:\\KHAVEN"}, {"DOSPC_DOS_EMULATOR", emulator}});
    EXPECT_EQ(Store("B:\\BEFORE.TXT", "7"), "1");  // the code the emulator hands back
    EXPECT_EQ(ExecProgram("KH.EXE"), 0);
    EXPECT_EQ(ChildReturnCode(), 7);
    const std::string config = hostfiles::Read(dir + "/dospc.conf");
    EXPECT_NE(config.find("IMGMOUNT B \"" + image + "\" -t floppy\n"), std::string::npos) << config;
    EXPECT_NE(config.find("MOUNT C \"" + c + "\"\n"), std::string::npos) << config;
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    unsetenv("TMPDIR");
}

}  // namespace
