// Looking for a previous installation on the chosen program drive: on a hard disk its
// \Khaven directory, for a floppy installation the new program diskette, always in drive B.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "installer/installer.h"
#include "screen/screen.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

struct Case {
    const char* programDrive;
    const char* file;  // host path below the test root, "" for none
    bool found;
};

TEST(DetectPreviousVersion, LooksForTheSettingsOrThe40ProgramWhereTheProgramGoes) {
    const Case cases[] = {
        {"C:", "C/KHAVEN/KH.DTA", true},
        {"C:", "C/KHAVEN/KH.COM", true},
        {"D:", "D/KHAVEN/KH.DTA", true},
        {"C:", "", false},
        {"C:", "C/KH.DTA", false},          // not in \Khaven
        {"C:", "D/KHAVEN/KH.DTA", false},   // another hard disk
        {"A:", "B/KH.DTA", true},
        {"A:", "B/KHAVEN/KH.COM", true},
        {"B:", "B/KH.DTA", true},
        {"A:", "A/KH.DTA", false},          // drive B is looked at, whichever floppy was chosen
        {"A:", "B/KH.COM", false},          // the 4.0 program counts only inside \Khaven
        {"B:", "", false},
    };
    for (const Case& c : cases) {
        const std::string root = MakeTestDirectory("previous");
        for (const char* drive : {"A", "B", "C", "D"}) std::filesystem::create_directories(root + "/" + drive);
        if (*c.file) {
            hostfiles::Write(root + "/" + c.file, "x");
        }
        StartMachineForTest({{"DOSPC_A", root + "/A"},
                             {"DOSPC_B", root + "/B"},
                             {"DOSPC_C", root + "/C"},
                             {"DOSPC_D", root + "/D"},
                             {"DOSPC_START", "A:\\"},
                             {"DOSPC_KEYS", " "}});
        Canvas canvas{};
        state.screenBuf = &canvas;
        state.colorMode = true;
        SetColorScheme();
        state.programDrive = c.programDrive;
        state.oldVersionFound = !c.found;
        DetectPreviousVersion();
        const std::string label = std::string(c.programDrive) + " " + c.file;
        EXPECT_EQ(state.oldVersionFound, c.found) << label;
    }
}

}  // namespace
