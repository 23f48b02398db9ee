// The copy of the two program files: where they go for each program drive, the directory made
// for a first installation, and which failure installError keeps.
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
        state.installError = -1;
        CopyProgramFiles();
        EXPECT_EQ(state.installError, 0) << c.programDrive;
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
    CopyProgramFiles();
    EXPECT_EQ(ScreenText(23, 15, 35), " Copying new Coinhaven 4.1 program ");
    EXPECT_EQ(ScreenAttr(23, 15), 0x8F);
    EXPECT_EQ(ScreenAttr(28, 18), 0x0F);
    EXPECT_EQ(ScreenAttr(28, 19), 0x0F);
}

// The first copy's failure is the one that stays, whether the second copy succeeds or fails
// with another code.
TEST_F(ProgramCopyTest, TheFirstFailureIsKept) {
    struct Case {
        bool exePresent;
        bool ovrPresent;
        const char* fault;
        std::int16_t installError;
    };
    const Case cases[] = {
        {false, true, "", 2},
        {true, false, "", 2},
        {true, false, "open:1:4", 4},  // the open of Kh.exe fails with 4, Kh.ovr is missing: 2
        {true, true, "open:1:5", 5},
    };
    for (const Case& c : cases) {
        Boot(true, {{"DOSPC_FAULT", c.fault}});
        if (c.exePresent) Put("A/Kh.exe");
        if (c.ovrPresent) Put("A/Kh.ovr", "overlay");
        state.programDrive = "C:";
        CopyProgramFiles();
        EXPECT_EQ(state.installError, c.installError) << c.fault;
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
