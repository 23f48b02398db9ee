// The key wait of a diskette prompt: which diskettes it goes on with, and that it asks again,
// with a beep, until one of those is in the drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "panels/panels.h"
#include "support/host_files.h"
#include "support/machine_testing.h"
#include "unit/panels/panel_fixture.h"

namespace {

using panels_test::PanelTest;

// The first diskette in A holds `files` (nullptr: the drive is empty); the key 1 is pressed
// with it, then the second diskette, a blank one, goes in and the key 2 is pressed. The key
// the wait ended with tells whether the first diskette was taken.
TEST_F(PanelTest, ADisketteThatMustBeKeptIsAskedOutAgain) {
    struct Case {
        std::vector<const char*> files;
        bool emptyDrive;
        DisketteWanted wanted;
        bool takenAtOnce;
    };
    const Case cases[] = {
        {{"ACTS.DAT", "CHK0.DTA"}, false, DisketteWanted::Blank, true},  // data of 4.1: written anew
        {{}, false, DisketteWanted::Blank, true},
        {{"KH.EXE", "KH.OVR", "ACTS.DAT"}, false, DisketteWanted::Blank, false},  // the distribution
        {{"KH.OVR"}, false, DisketteWanted::Blank, false},
        {{"ACCTS.DAT", "CHK0.DTA"}, false, DisketteWanted::Blank, false},  // 4.0 data
        {{}, true, DisketteWanted::Blank, false},
        {{"KH.EXE", "KH.OVR"}, false, DisketteWanted::Program, true},
        {{"ACCTS.DAT", "CHK0.DTA"}, false, DisketteWanted::Program, false},
        {{"ACCTS.DAT", "CHK0.DTA"}, false, DisketteWanted::OldData, true},
        {{"ACTS.DAT"}, false, DisketteWanted::OldData, true},  // no 4.0 list: the conversion says so
        {{"KH.EXE", "KH.OVR", "ACTS.DAT"}, false, DisketteWanted::OldData, false},  // the distribution
        {{"KH.COM", "KH.OVR"}, false, DisketteWanted::OldData, false},              // a program diskette
        {{}, true, DisketteWanted::OldData, false},
    };
    for (const Case& c : cases) {
        const std::string root = MakeTestDirectory("diskettewait");
        const std::string first = root + "/first";
        std::filesystem::create_directories(first);
        for (const char* name : c.files) hostfiles::Write(first + "/" + name, "x");
        const std::string second = root + "/second";
        std::filesystem::create_directories(second);
        if (c.wanted == DisketteWanted::Program) hostfiles::Write(second + "/KH.EXE", "x");
        StartMachineForTest({{"DOSPC_A", (c.emptyDrive ? std::string() : first) + ":" + second},
                             {"DOSPC_TRACE", root + "/trace.txt"},
                             {"DOSPC_KEYS", "1<swap:A>2"}});
        InstallCriticalErrorHandler();  // as install does: an empty drive fails the open
        UseMode(true);
        WaitForDiskette('A', c.wanted);
        const std::string label = std::string(c.files.empty() ? "-" : c.files[0]) + (c.emptyDrive ? " empty" : "");
        EXPECT_EQ(state.lastKey, c.takenAtOnce ? '1' : '2') << label;
        const std::string trace = hostfiles::Read(root + "/trace.txt");
        EXPECT_EQ(trace.find("tone 1200 Hz") != std::string::npos, !c.takenAtOnce) << label;
    }
}

}  // namespace
