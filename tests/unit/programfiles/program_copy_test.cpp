// The copy of the two program files: where they go for each program drive, the directory made
// for a first installation, and which failure the step names when a copy fails.
#include "programfiles/programfiles.h"
#include "programfiles_fixture.h"

namespace programfiles_test {
namespace {

using ProgramCopyTest = MachineTest;

TEST_F(ProgramCopyTest, CopiesIntoKhavenOrOntoTheDisketteInB) {
    struct Case {
        const char* programDrive;
        bool oldVersionFound;
        const char* targetDir;  // host directory below the test root
    };
    for (const Case& c : {Case{"C:", false, "C/KHAVEN"}, Case{"A:", false, "B"}, Case{"B:", true, "B"}}) {
        Boot(true);
        Put("A/Kh.exe", "the program");
        Put("A/Kh.ovr", "its overlay");
        if (c.oldVersionFound) Put("C/KHAVEN/KH.DTA");
        state.programDrive = c.programDrive;
        state.oldVersionFound = c.oldVersionFound;
        EXPECT_FALSE(CopyProgramFiles().Stopped()) << c.programDrive;
        EXPECT_EQ(hostfiles::Read(Host(c.targetDir) + "/KH.EXE"), "the program") << c.programDrive;
        EXPECT_EQ(hostfiles::Read(Host(c.targetDir) + "/KH.OVR"), "its overlay") << c.programDrive;
        EXPECT_EQ(ScreenText(23, 14, 35), " Copying new Coinhaven 4.1 program ");
        EXPECT_EQ(ScreenAttr(23, 14), 0xCF);
        EXPECT_EQ(ScreenText(28, 17, 6), "Kh.exe");
        EXPECT_EQ(ScreenText(28, 18, 6), "Kh.Ovr");
        EXPECT_EQ(ScreenAttr(28, 18), 0x4F);
    }
}

TEST_F(ProgramCopyTest, MonochromeTitleAndNamesAreWhiteOnBlack) {
    Boot(false);
    Put("A/Kh.exe");
    Put("A/Kh.ovr");
    state.programDrive = "C:";
    EXPECT_FALSE(CopyProgramFiles().Stopped());
    EXPECT_EQ(ScreenText(23, 15, 35), " Copying new Coinhaven 4.1 program ");
    EXPECT_EQ(ScreenAttr(23, 15), 0x8F);
    EXPECT_EQ(ScreenAttr(28, 18), 0x0F);
    EXPECT_EQ(ScreenAttr(28, 19), 0x0F);
}

// Both copies are made whatever becomes of the first; a failure of either fails the step, which
// names the report the screen shows: that of the last copy that failed.
TEST_F(ProgramCopyTest, EitherFailureStopsAndTheLastReportIsNamed) {
    struct Case {
        bool exePresent;
        bool ovrPresent;
        const char* fault;
        const char* file;
        std::uint16_t code;
    };
    const Case cases[] = {
        {false, true, "", "Kh.exe", 2},
        {true, false, "", "Kh.ovr", 2},
        {true, false, "open@KH.EXE:1:4", "Kh.ovr", 2},  // the open of Kh.exe fails with 4, Kh.ovr is missing
        {true, true, "open@KH.EXE:1:5", "Kh.exe", 5},
    };
    for (const Case& c : cases) {
        Boot(true, {{"DOSPC_FAULT", c.fault}});
        if (c.exePresent) Put("A/Kh.exe");
        if (c.ovrPresent) Put("A/Kh.ovr", "overlay");
        state.programDrive = "C:";
        const StepResult copied = CopyProgramFiles();
        EXPECT_EQ(copied.end, StepEnd::Failed) << c.fault;
        EXPECT_EQ(copied.lastScreen.file, c.file) << c.fault;
        EXPECT_EQ(copied.lastScreen.code, c.code) << c.fault;
        EXPECT_EQ(ScreenRowText(10), std::string(c.file) + " " + std::string(IOErrorText(c.code))) << c.fault;
        if (c.ovrPresent) {
            EXPECT_EQ(hostfiles::Read(Host("C/KHAVEN/KH.OVR")), "overlay") << "the second copy is made";
        }
    }
}

TEST_F(ProgramCopyTest, AnUpgradeMakesNoDirectorySoAMissingOneStopsTheRun) {
    EXPECT_EXIT(
        {
            Boot(true);
            Put("A/Kh.exe");
            Put("A/Kh.ovr");
            state.programDrive = "C:";
            state.oldVersionFound = true;
            CopyProgramFiles();
        },
        ::testing::ExitedWithCode(3), "");  // the report goes to the screen
}

}  // namespace
}  // namespace programfiles_test
