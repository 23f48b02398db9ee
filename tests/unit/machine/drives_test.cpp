// DOS names on host folders: case-insensitive look-up, upper-case creation, the current
// directory of each drive, names kept beneath the root, diskette lists, the box of diskettes and
// swaps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "machine/core.h"
#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Exists;
using hostfiles::Names;
using hostfiles::Read;
using hostfiles::Write;

// The tests map host folders as DOS drives, make DOS file calls on them, and compare the reported
// codes with what then lies on the host. Most look-ups go through Content, which turns a file's
// text or its error code into one string, so success and refusal are checked the same way. A
// failed call leaves its code pending until IoResult reads it, so each expected failure is
// collected before the next file call. The diskette test stands apart from the fixture and starts
// a machine with drives A and B instead.
class Drives : public ::testing::Test {
protected:
    void SetUp() override {
        base = MakeTestDirectory("drives");
        c = base + "/c";
        d = base + "/d";
        Write(c + "/Khaven/Kh.dta", "settings");
        Write(c + "/Khaven/Data/Accts.dat", "accounts");
        Write(d + "/readme.txt", "d drive");
        StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_D", d}, {"DOSPC_START", "C:\\"}});
    }

    // Opens a name for reading and returns its content, or "#code" when the open fails.
    static std::string Content(std::string_view name) {
        DosFile file;
        FileOpen(file, name, OpenAccess::Read);
        // The code is kept in a variable because reading IoResult clears it: a second call would
        // give 0. The early return also keeps FileRead and FileClose away from a file that was
        // never opened.
        if (std::uint16_t code = IoResult()) return "#" + std::to_string(code);
        char buffer[64];
        const std::uint32_t n = FileRead(file, buffer, sizeof buffer);
        FileClose(file);
        // The buffer has no closing NUL, so the length comes from the count FileRead returned.
        // Text beyond 64 bytes would be cut off.
        return std::string(buffer, n);
    }

    std::string base, c, d;
};

TEST_F(Drives, NamesAreFoundInAnyCaseAndForm) {
    // The codes tell how far the look-up got: 2 when only the last name is missing, 3 when a
    // directory on the way is missing or is really a file, 15 for a drive that is not mapped, and
    // 5 for opening a directory as a file.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"C:\\KHAVEN\\KH.DTA", "settings"},
        {"c:\\khaven\\kh.dta", "settings"},
        {"\\Khaven\\Data\\ACCTS.DAT", "accounts"},
        {"KHAVEN\\.\\DATA\\..\\kh.dta", "settings"},
        {"C:/khaven/data/accts.dat", "accounts"},
        {"D:README.TXT", "d drive"},
        {"C:\\KHAVEN\\NONE.DAT", "#2"},
        {"C:\\NOWHERE\\KH.DTA", "#3"},
        {"C:\\KHAVEN\\KH.DTA\\X", "#3"},
        {"E:\\KH.DTA", "#15"},
        {"1:\\KH.DTA", "#15"},
        {"C:\\KHAVEN", "#5"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(Content(item.name), item.content) << item.name;
    }
}

TEST_F(Drives, NamesCannotLeaveTheRoot) {
    Write(base + "/outside/secret.txt", "secret");
    ASSERT_EQ(symlink((base + "/outside").c_str(), (c + "/Out").c_str()), 0);
    ASSERT_EQ(symlink((base + "/outside/secret.txt").c_str(), (c + "/Secret.txt").c_str()), 0);
    ASSERT_EQ(symlink("Khaven", (c + "/Inside").c_str()), 0);
    // On the host, c/../d/readme.txt does exist, so code 5 shows that the climb was refused, not
    // that the file was missing.
    EXPECT_EQ(Content("C:\\..\\d\\README.TXT"), "#5");
    EXPECT_EQ(Content("C:\\KHAVEN\\..\\..\\d\\README.TXT"), "#5");
    EXPECT_EQ(Content("C:\\OUT\\SECRET.TXT"), "#5");
    EXPECT_EQ(Content("C:\\SECRET.TXT"), "#5");
    EXPECT_EQ(Content("C:\\INSIDE\\KH.DTA"), "settings");  // a link that stays inside is fine

    DosFile file;
    FileCreate(file, "C:\\OUT\\NEW.TXT");
    EXPECT_EQ(IoResult(), 5);
    FileDelete("C:\\SECRET.TXT");
    EXPECT_EQ(IoResult(), 5);
    EXPECT_EQ(Read(base + "/outside/secret.txt"), "secret");
    EXPECT_FALSE(Exists(base + "/outside/NEW.TXT"));
}

TEST_F(Drives, ANameEndsAtItsFirstNul) {
    using namespace std::string_view_literals;
    Write(c + "/LOCKED.DAT", "locked");
    hostfiles::MakeReadOnly(c + "/LOCKED.DAT");
    // The sv suffix keeps the bytes after the NUL in the view; a plain literal would be cut there
    // before the call and the test would prove nothing.
    EXPECT_EQ(Content("C:\\KHAVEN\\KH.DTA\0.BAK"sv), "settings");
    DosFile file;
    FileCreate(file, "C:\\LOCKED.DAT\0.BAK"sv);  // still the read-only file: refused
    EXPECT_EQ(IoResult(), 5);
    EXPECT_EQ(Read(c + "/LOCKED.DAT"), "locked");
    FileCreate(file, "C:\\khaven\\kh.dta\0"sv);  // the entry in another case, no twin
    EXPECT_EQ(IoResult(), 0);
    FileClose(file);
    EXPECT_EQ(Names(c + "/Khaven"), (std::vector<std::string>{"Data", "Kh.dta"}));
}

TEST_F(Drives, CreationIsUpperCaseAndReusesAnEntryInAnotherCase) {
    DosFile file;
    FileCreate(file, "C:\\Khaven\\Acts.dat");
    ASSERT_EQ(IoResult(), 0);
    FileClose(file);
    FileCreate(file, "C:\\khaven\\kh.dta");  // exists as Kh.dta
    ASSERT_EQ(IoResult(), 0);
    FileWrite(file, "new", 3);
    FileClose(file);
    MakeDir("C:\\khaven\\khdata");
    ASSERT_EQ(IoResult(), 0);
    MakeDir("C:\\KHAVEN\\DATA");  // exists as Data
    EXPECT_EQ(IoResult(), 5);
    EXPECT_EQ(Names(c + "/Khaven"), (std::vector<std::string>{"ACTS.DAT", "Data", "KHDATA", "Kh.dta"}));
    // Creating over an existing entry empties it first: writing 3 bytes over "settings" without
    // that would leave "newtings".
    EXPECT_EQ(Read(c + "/Khaven/Kh.dta"), "new");
}

TEST_F(Drives, EachDriveKeepsItsCurrentDirectory) {
    Write(d + "/Dist/Kh.exe", "program");
    ChangeDir("C:\\khaven\\data");
    ASSERT_EQ(IoResult(), 0);
    // Drives count from 0 for A, so C is 2 and D is 3. ChangeDir with a letter switches the drive
    // as well as its directory.
    EXPECT_EQ(DosGetDrive(), 2);
    ChangeDir("D:\\DIST");
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(DosGetDrive(), 3);
    EXPECT_EQ(Content("KH.EXE"), "program");
    EXPECT_EQ(Content("C:ACCTS.DAT"), "accounts");  // C: is still in KHAVEN\DATA
    EXPECT_EQ(Content("C:..\\KH.DTA"), "settings");
    EXPECT_EQ(Content("\\README.TXT"), "d drive");
    ChangeDir("C:\\NOWHERE");
    EXPECT_EQ(IoResult(), 3);
    ChangeDir("C:\\KHAVEN\\KH.DTA");
    EXPECT_EQ(IoResult(), 3);
    // Both failed calls named C, so a result of still 3 shows that a failed ChangeDir does not
    // switch the drive.
    EXPECT_EQ(DosGetDrive(), 3);
}

// The host refuses a ".." it cannot prove stays beneath the root while any rename happens on
// the host at the same moment, and wants the call tried again; a link that climbs only within
// the drive must still open every time.
TEST_F(Drives, ALinkThatClimbsWithinTheDriveOpensWhileTheHostRenames) {
    // Up leads from Khaven back to the root of C, so KHAVEN\UP\KHAVEN\KH.DTA is the same file as
    // KHAVEN\KH.DTA.
    ASSERT_EQ(symlink("..", (c + "/Khaven/Up").c_str()), 0);
    Write(base + "/renamed", "");
    std::atomic<bool> stop{false};
    std::thread renames([&] {
        const std::string from = base + "/renamed", to = base + "/renamed2";
        while (!stop) {
            std::rename(from.c_str(), to.c_str());
            std::rename(to.c_str(), from.c_str());
        }
    });
    int failed = 0;
    // Failures are counted, not asserted, inside the loop: an ASSERT would leave the test with the
    // thread unjoined, and destroying a joinable thread ends the process.
    for (int i = 0; i < 2000; ++i) failed += Content("C:\\KHAVEN\\UP\\KHAVEN\\KH.DTA") != "settings";
    stop = true;
    renames.join();
    EXPECT_EQ(failed, 0);
}

TEST_F(Drives, SameFileSeesThroughCaseAndPathForms) {
    EXPECT_TRUE(SameFile("C:\\KHAVEN\\KH.DTA", "c:\\khaven\\data\\..\\Kh.dta"));
    EXPECT_FALSE(SameFile("C:\\KHAVEN\\KH.DTA", "C:\\KHAVEN\\DATA\\ACCTS.DAT"));
    EXPECT_FALSE(SameFile("C:\\KHAVEN\\KH.DTA", "C:\\KHAVEN\\MISSING"));
    // A missing name makes SameFile answer false without leaving a failure pending for the next
    // file call.
    EXPECT_EQ(IoResult(), 0);
}

// A swap puts the next diskette of the list into the drive, round to the first after the last;
// one the other drive holds is passed by (also at the start), so that a diskette named in both
// lists is never in both drives at once.
TEST(Diskettes, SwapsGoThroughTheListPassingByTheOtherDrivesDiskette) {
    const std::string base = MakeTestDirectory("diskettes");
    Write(base + "/disk1/ONE.TXT", "1");
    Write(base + "/disk2/TWO.TXT", "2");
    StartMachineForTest({{"DOSPC_A", base + "/disk1:" + base + "/disk2:"},
                         {"DOSPC_B", base + "/disk2:" + base + "/disk1"},
                         {"DOSPC_START", "A:\\"}});
    InstallCriticalErrorHandler();
    auto readable = [](std::string_view name) {
        DosFile file;
        FileOpen(file, name, OpenAccess::Read);
        const std::uint16_t code = IoResult();
        if (code == 0) FileClose(file);
        return code;
    };
    EXPECT_EQ(readable("A:\\ONE.TXT"), 0);
    EXPECT_EQ(DriveNames(DriveViews()), "A: disk1  B: disk2");
    const struct {
        char drive;
        const char* drives;  // the drives after the swap
    } swaps[] = {
        {'A', "A: (empty)  B: disk2"},  // disk2 is in B: passed by to the empty entry
        {'a', "A: disk1  B: disk2"},    // the list is a cycle
        {'B', "A: disk1  B: disk2"},    // disk1 is in A: passed by, round to disk2 again
        {'A', "A: (empty)  B: disk2"},
        {'B', "A: (empty)  B: disk1"},  // A let go of disk1
        {'A', "A: disk2  B: disk1"},    // disk1 passed by
    };
    for (const auto& swap : swaps) {
        EXPECT_TRUE(SwapDiskette(swap.drive));
        EXPECT_EQ(DriveNames(DriveViews()), swap.drives) << swap.drive;
    }
    EXPECT_EQ(readable("A:\\TWO.TXT"), 0);
    EXPECT_EQ(readable("B:\\ONE.TXT"), 0);
    EXPECT_FALSE(SwapDiskette('C'));

    // The start passes by too: B begins with the first of its list that A does not hold, and
    // a list of one that A holds leaves B empty.
    StartMachineForTest({{"DOSPC_A", base + "/disk1"}, {"DOSPC_B", base + "/disk1:" + base + "/disk2"}});
    EXPECT_EQ(DriveNames(DriveViews()), "A: disk1  B: disk2");
    StartMachineForTest({{"DOSPC_A", base + "/disk1"}, {"DOSPC_B", base + "/disk1"}});
    InstallCriticalErrorHandler();
    EXPECT_EQ(DriveNames(DriveViews()), "A: disk1  B: (empty)");
    EXPECT_EQ(readable("B:\\ONE.TXT"), 152);
}

// The drives and the box as "A: d1 1/3  B: d2 2/3 | d1 A, d2 B, d3": each drive's diskette with its
// place in the box, then the box in its order, each with the drive it is in.
std::string WithTheBox() {
    std::string text;
    for (const DriveView& view : DriveViews()) {
        if (!text.empty()) text += "  ";
        text += std::string(1, view.letter) + ": " + (view.folder.empty() ? "(empty)" : view.folder);
        if (view.count > 0) text += " " + std::to_string(view.inserted) + "/" + std::to_string(view.count);
    }
    text += " |";
    for (const BoxView& box : BoxViews()) text += " " + box.name + (box.drive ? std::string(1, box.drive) : "");
    return text;
}

// A key puts the next diskette of the box that is in no drive into its drive, so that one goes
// from B: to A:; with no other free, the drive is left empty, so that two diskettes can change
// drives. A: starts with the box's first that B: does not hold.
TEST(Diskettes, TheBoxPutsTheNextDisketteThatIsInNoDriveIntoEitherDrive) {
    const std::string base = MakeTestDirectory("box");
    for (const char* name : {"d1", "d2", "d3", "d4"}) Write(base + "/" + name + "/" + name + ".TXT", name);
    std::filesystem::create_directory_symlink(base + "/d1", base + "/also-d1");
    const auto box = [&base](std::initializer_list<const char*> names) {
        std::string list;
        for (const char* name : names) list += (list.empty() ? "" : ":") + base + "/" + name;
        return list;
    };
    const struct {
        std::map<std::string, std::string> settings;
        std::string start;
        std::vector<std::pair<char, std::string>> swaps;  // the drive, and how it all stands after
    } cases[] = {
        {{{"DOSPC_DISKETTES", box({"d1", "d2", "d3"})}, {"DOSPC_B", base + "/d2"}},
         "A: d1 1/3  B: d2 2/3 | d1A d2B d3",
         {{'A', "A: d3 3/3  B: d2 2/3 | d1 d2B d3A"},    // d2 is in B: passed by
          {'B', "A: d3 3/3  B: d1 1/3 | d1B d2 d3A"},    // round past the end; d1 goes to B:
          {'a', "A: d2 2/3  B: d1 1/3 | d1B d2A d3"},
          {'A', "A: d3 3/3  B: d1 1/3 | d1B d2 d3A"}}},
        // Two diskettes, both in drives: a key leaves its drive empty, and they can change places.
        {{{"DOSPC_DISKETTES", box({"d1", "d2"})}, {"DOSPC_B", base + "/d2"}},
         "A: d1 1/2  B: d2 2/2 | d1A d2B",
         {{'A', "A: (empty)  B: d2 2/2 | d1 d2B"},
          {'B', "A: (empty)  B: d1 1/2 | d1B d2"},
          {'A', "A: d2 2/2  B: d1 1/2 | d1B d2A"}}},
        // The diskettes of the lists join the box, after its own, each once whatever its name;
        // B: starts empty without a setting.
        {{{"DOSPC_DISKETTES", box({"d1", "also-d1", "d2"})}, {"DOSPC_A", base + "/d4:" + base + "/d1"}},
         "A: d4 3/3  B: (empty) | d1 d2 d4A",
         {{'B', "A: d4 3/3  B: d1 1/3 | d1B d2 d4A"}, {'A', "A: d2 2/3  B: d1 1/3 | d1B d2A d4"}}},
    };
    for (const auto& c : cases) {
        StartMachineForTest(c.settings);
        EXPECT_EQ(WithTheBox(), c.start);
        for (const auto& [drive, after] : c.swaps) {
            EXPECT_TRUE(SwapDiskette(drive));
            EXPECT_EQ(WithTheBox(), after) << drive;
        }
    }
    // What is in a drive is what DOS reads there.
    StartMachineForTest({{"DOSPC_DISKETTES", box({"d1", "d2"})}});
    InstallCriticalErrorHandler();
    EXPECT_TRUE(SwapDiskette('B'));
    DosFile file;
    FileOpen(file, "B:\\D2.TXT", OpenAccess::Read);
    EXPECT_EQ(IoResult(), 0);
    FileClose(file);
    FileOpen(file, "A:\\D1.TXT", OpenAccess::Read);
    EXPECT_EQ(IoResult(), 0);
    FileClose(file);
    EXPECT_FALSE(SwapDiskette('C'));
}

}  // namespace
