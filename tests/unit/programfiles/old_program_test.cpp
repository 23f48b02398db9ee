// The earlier program at the program location: which drives and names the 4.0 check looks at,
// and the removal of earlier files with its gap-free list in two columns.
#include <cstring>
#include <vector>

#include "machine/dos.h"
#include "programfiles/programfiles.h"
#include "programfiles_fixture.h"

namespace programfiles_test {
namespace {

using OldProgramTest = MachineTest;

TEST_F(OldProgramTest, CheckLooksForThe40ProgramOnlyWhenAnInstallationWasFound) {
    struct Case {
        bool oldVersionFound;
        const char* programDrive;
        const char* present;  // host path below the test root, or nullptr
        bool found;
    };
    const Case cases[] = {
        {false, "C:", "C/KHAVEN/KH.COM", false},
        {true, "C:", "C/KHAVEN/KH.COM", true},
        {true, "C:", "C/KHAVEN/KH.EXE", false},  // a 4.1 installation
        {true, "C:", "C/KH.COM", false},
        {true, "A:", "B/KH.COM", true},           // the program diskette is always in B
        {true, "B:", "B/KH.COM", true},
        {true, "A:", "A/KH.COM", false},
    };
    for (const Case& c : cases) {
        Boot(true);
        if (c.present) Put(c.present);
        state.oldVersionFound = c.oldVersionFound;
        state.programDrive = c.programDrive;
        state.oldProgramFound = false;
        CheckOldProgram();
        EXPECT_EQ(state.oldProgramFound, c.found) << c.programDrive << " " << (c.present ? c.present : "-");
    }
}

// A program file that is there counts as found also when it cannot be opened for reading and
// writing: its data is converted all the same.
TEST_F(OldProgramTest, AProgramFileThatCannotBeOpenedCountsAsFound) {
    struct Case {
        const char* label;
        bool readOnly;
        const char* fault;
    };
    for (const Case& c : {Case{"read-only", true, ""}, Case{"a passing drive error", false, "open@KH.COM:1:152"}}) {
        Boot(true, {{"DOSPC_FAULT", c.fault}});
        InstallCriticalErrorHandler();  // as install does: a drive error fails the call
        Put("C/KHAVEN/KH.COM");
        if (c.readOnly) std::filesystem::permissions(Host("C/KHAVEN/KH.COM"), std::filesystem::perms::owner_read);
        state.oldVersionFound = true;
        state.programDrive = "C:";
        CheckOldProgram();
        EXPECT_TRUE(state.oldProgramFound) << c.label;
    }
}

TEST_F(OldProgramTest, SevenOldFilesAreDeletedAndListedWithoutGaps) {
    for (bool color : {true, false}) {
        Boot(color);
        const char* present[] = {"KH.COM", "KH.001", "KH.003", "KH.004", "KH.006", "KH.EXE", "KH.OVR"};
        for (const char* name : present) Put(std::string("C/KHAVEN/") + name);
        Put("C/KHAVEN/KH.DTA");
        state.oldVersionFound = true;
        state.programDrive = "C:";
        EraseOldProgram();

        const int top = color ? 13 : 14;
        EXPECT_EQ(ScreenText(23, top + 1, 34), "Erasing original Coinhaven Program");
        EXPECT_EQ(ScreenAttr(23, top + 1), color ? 0xCF : 0x8F);
        const char* firstColumn[] = {"Kh.Com", "Kh.001", "Kh.003", "Kh.004", "Kh.006"};
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(ScreenText(28, top + 4 + row, 6), firstColumn[row]) << "row " << row;
            EXPECT_EQ(ScreenAttr(28, top + 4 + row), color ? 0x4F : 0x0F);
        }
        EXPECT_EQ(ScreenText(37, top + 4, 6), "Kh.exe");
        EXPECT_EQ(ScreenText(37, top + 5, 6), "Kh.ovr");
        EXPECT_EQ(ScreenText(37, top + 6, 6), "      ");
        for (const char* name : present) EXPECT_FALSE(Exists(std::string("C/KHAVEN/") + name)) << name;
        EXPECT_TRUE(Exists("C/KHAVEN/KH.DTA"));
        EXPECT_EQ(IoResult(), 0);
    }
}

TEST_F(OldProgramTest, NoOldFileShowsThePanelWithAnEmptyList) {
    Boot(true);
    state.oldVersionFound = true;
    state.programDrive = "C:";
    EraseOldProgram();
    EXPECT_EQ(ScreenText(23, 14, 34), "Erasing original Coinhaven Program");
    for (int row = 17; row <= 21; ++row) EXPECT_EQ(ScreenText(28, row, 15), std::string(15, ' ')) << row;
}

TEST_F(OldProgramTest, WithoutAnInstallationNothingIsDrawnOrDeleted) {
    Boot(true);
    Put("C/KHAVEN/KH.EXE");
    std::vector<std::uint8_t> before(screen_test::Screen(), screen_test::Screen() + kScreenBytes);
    state.oldVersionFound = false;
    state.programDrive = "C:";
    EraseOldProgram();
    EXPECT_EQ(std::memcmp(before.data(), screen_test::Screen(), kScreenBytes), 0);
    EXPECT_TRUE(Exists("C/KHAVEN/KH.EXE"));
}

TEST_F(OldProgramTest, AFloppyInstallationErasesTheRootOfB) {
    Boot(true);
    Put("B/KH.COM");
    Put("B/KH.OVR");
    Put("A/KH.000");
    state.oldVersionFound = true;
    state.programDrive = "A:";
    EraseOldProgram();
    EXPECT_FALSE(Exists("B/KH.COM"));
    EXPECT_FALSE(Exists("B/KH.OVR"));
    EXPECT_TRUE(Exists("A/KH.000"));
    EXPECT_EQ(ScreenText(28, 17, 6), "Kh.Com");
    EXPECT_EQ(ScreenText(28, 18, 6), "Kh.ovr");
}

// In an upgrade the 4.0 program file is listed with the others, also when it is read-only, but
// stays until the data is converted; then it goes from the program location, on diskettes from
// the program diskette, which is back in A by then, a read-only one made writable first.
TEST_F(OldProgramTest, TheUpgradesProgramFileStaysUntilTheDataIsConverted) {
    struct Case {
        const char* programDrive;
        const char* erasedFrom;  // host folder of the erase directory
        const char* removedFrom;  // host folder RemoveUpgradeMark deletes from
        bool readOnly;
    };
    const Case cases[] = {{"C:", "C/KHAVEN", "C/KHAVEN", false},
                          {"A:", "B", "A", false},
                          {"C:", "C/KHAVEN", "C/KHAVEN", true},
                          {"A:", "B", "A", true}};
    for (const Case& c : cases) {
        Boot(true);
        const std::string erased = c.erasedFrom;
        Put(erased + "/KH.COM");
        if (c.readOnly) std::filesystem::permissions(Host(erased + "/KH.COM"), std::filesystem::perms::owner_read);
        Put(erased + "/KH.000");
        state.oldVersionFound = true;
        state.oldProgramFound = true;
        state.programDrive = c.programDrive;
        EraseOldProgram();
        EXPECT_EQ(ScreenText(28, 17, 6), "Kh.Com") << c.programDrive;
        EXPECT_EQ(ScreenText(28, 18, 6), "Kh.000") << c.programDrive;
        EXPECT_TRUE(Exists(erased + "/KH.COM")) << c.programDrive;
        EXPECT_FALSE(Exists(erased + "/KH.000")) << c.programDrive;

        const std::string removed = std::string(c.removedFrom) + "/KH.COM";
        if (removed != erased + "/KH.COM") Put(removed);
        if (c.readOnly) std::filesystem::permissions(Host(removed), std::filesystem::perms::owner_read);
        EXPECT_FALSE(RemoveUpgradeMark().Stopped()) << c.programDrive;
        EXPECT_FALSE(Exists(removed)) << c.programDrive;
        EXPECT_EQ(IoResult(), 0);
    }
}

// A 4.0 program file that stays all the same is reported as a failed copy is, with what follows
// from it for the line at the end; a missing one is no failure.
TEST_F(OldProgramTest, AProgramFileThatStaysIsReported) {
    struct Case {
        const char* fault;
        bool present;
        std::uint16_t error;  // 0: no failure
        const char* report;   // row 10
    };
    const Case cases[] = {
        {"delete@KH.COM:1:5", true, 5, "C:\\Khaven\\Kh.Com File Access Denied..."},
        {"attrib@KH.COM:1:161", true, 161, "C:\\Khaven\\Kh.Com  Device Read Fault..."},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        Boot(true, {{"DOSPC_FAULT", c.fault}});
        InstallCriticalErrorHandler();
        if (c.present) Put("C/KHAVEN/KH.COM");
        state.oldProgramFound = true;
        state.programDrive = "C:";
        const StepResult removed = RemoveUpgradeMark();
        EXPECT_EQ(removed.Stopped(), c.error != 0) << c.fault;
        EXPECT_EQ(removed.lastScreen.code, c.error) << c.fault;
        EXPECT_EQ(Exists("C/KHAVEN/KH.COM"), c.present) << c.fault;
        EXPECT_EQ(ScreenText(1, 10, static_cast<int>(std::strlen(c.report))), c.report) << c.fault;
        EXPECT_EQ(IoResult(), 0);
    }
}

// A delete that fails is not reported, and its code must not surface as the failure of the
// copy that follows.
TEST_F(OldProgramTest, AFailedDeleteLeavesNoResultBehind) {
    Boot(true, {{"DOSPC_FAULT", "delete@KH.OVR:1:5"}});
    Put("C/KHAVEN/KH.COM");
    Put("C/KHAVEN/KH.OVR");
    state.oldVersionFound = true;
    state.programDrive = "C:";
    EraseOldProgram();
    EXPECT_FALSE(Exists("C/KHAVEN/KH.COM"));
    EXPECT_TRUE(Exists("C/KHAVEN/KH.OVR"));
    EXPECT_EQ(ScreenText(28, 18, 6), "Kh.ovr");
    EXPECT_EQ(IoResult(), 0);
}

}  // namespace
}  // namespace programfiles_test
