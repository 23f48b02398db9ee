// The copy panel of the data set-up on the screen: its two titles and the labels of the files.
#include "programfiles/programfiles.h"
#include "programfiles_fixture.h"

namespace programfiles_test {
namespace {

using DataCopyTest = MachineTest;

TEST_F(DataCopyTest, TheFirstPassThroughTheProgramDriveHasItsOwnTitle) {
    struct Case {
        std::int16_t dataSetupCase;
        const char* title;
    };
    const Case cases[] = {
        {kCaseBlankInB, "Copying new Coinhaven 4.1 Data Files"},
        {kCaseThroughProgram, "Creating Temp work Files on drive C:"},
        {kCaseHardDisk, "Copying new Coinhaven 4.1 Data Files"},
        {kCaseBlankInA, "Copying new Coinhaven 4.1 Data Files"},
    };
    for (bool color : {true, false}) {
        for (const Case& c : cases) {
            Boot(color);
            state.programDrive = "C:";
            dataSetup.dataSetupCase = c.dataSetupCase;
            ShowDataCopyTitle();
            EXPECT_EQ(ScreenText(23, PanelTop() + 1, 36), c.title);
            EXPECT_EQ(ScreenAttr(23, PanelTop() + 1), color ? 0xCF : 0x8F);
            EXPECT_EQ(ScreenAttr(58, PanelTop() + 1), color ? 0xCF : 0x8F);
        }
    }
}

// Each file has its own row whether or not the ones before it were copied, and its label ends in
// a blank that covers whatever the row held.
TEST_F(DataCopyTest, EachFileIsListedOnItsOwnRow) {
    Boot(true);
    Put("A/Chk0.Spl", "split");
    dataSetup = DataSetupWork{};
    dataSetup.dataTarget = "C:\\";
    ScreenWrite('H', "##########", 26, 19, 0x07);
    EXPECT_FALSE(CopyDataFile(4).Stopped());
    EXPECT_EQ(ScreenText(26, 19, 10), "Chk0.Spl #");
    EXPECT_EQ(ScreenAttr(34, 19), 0x4F);
    EXPECT_EQ(ScreenText(26, 16, 9), std::string(9, ' '));
    EXPECT_EQ(hostfiles::Read(Host("C/CHK0.SPL")), "split");
}

}  // namespace
}  // namespace programfiles_test
