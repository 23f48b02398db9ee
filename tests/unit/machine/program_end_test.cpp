// The ends of a program: the run-time error stop, Halt with its screen dump and trace, and the
// power cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Read;

TEST(RunError, TheMessageGoesThroughTheConsoleOfTheProgram) {
    EXPECT_EXIT(
        {
            StartMachineForTest({}, ConsoleKind::Stream);
            SetIoResult(5);
            CheckIoResult();
        },
        ::testing::ExitedWithCode(5), "");
    // The stream program's message is on standard output: run it where it can be seen.
    const std::string dir = MakeTestDirectory("runerror");
    EXPECT_EXIT(
        {
            if (!std::freopen((dir + "/out.txt").c_str(), "w", stdout)) std::exit(9);
            StartMachineForTest({}, ConsoleKind::Stream);
            RunError(2);
        },
        ::testing::ExitedWithCode(2), "");
    EXPECT_EQ(Read(dir + "/out.txt"), "Runtime error 002 at 0000:0000.\r\n");
}

TEST(RunError, NothingPendingIsNoError) {
    StartMachineForTest();
    CheckIoResult();
    SUCCEED();
}

TEST(Halt, WritesTheScreenAndTheTrace) {
    const std::string dir = MakeTestDirectory("halt");
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_SCREEN", dir + "/screen.bin"},
                                 {"DOSPC_TRACE", dir + "/trace.txt"},
                                 {"DOSPC_KEYS", "<wait:1000>Y"}});
            TextColor(14);
            ConsoleWrite("Colour monitor?");
            Sound(1200);
            Delay(75);
            NoSound();
            Delay(75);
            Delay(75);
            ReadKey();
            Halt(4);
        },
        ::testing::ExitedWithCode(4), "");
    const std::string screen = Read(dir + "/screen.bin");
    ASSERT_EQ(screen.size(), 4000u);
    EXPECT_EQ(screen[0], 'C');
    EXPECT_EQ(screen[1], 0x0E);
    const std::string trace = Read(dir + "/trace.txt");
    for (const char* line : {"tone 1200 Hz\n", "delay 75 ms\n", "tone off\n", "delay 75 ms x 2\n",
                             "typed Y\n", "read 89\n", "    |Colour monitor?", "exit 4\n"}) {
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    }
    EXPECT_NE(trace.find("1225.0 ms  typed Y"), std::string::npos) << trace;
}

// The cut comes at the call it names, before that call does anything: the file keeps what the
// calls before it wrote out to the drive, the run ends with 252, and the trace and the screen
// dump record it.
TEST(PowerCut, StopsAtItsCallWithNothingMoreWritten) {
    const std::string dir = MakeTestDirectory("powercut");
    std::filesystem::create_directories(dir + "/c");
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_C", dir + "/c"},
                                 {"DOSPC_START", "C:\\"},
                                 {"DOSPC_FAULT", "write:2:cut"},
                                 {"DOSPC_SCREEN", dir + "/screen.bin"},
                                 {"DOSPC_TRACE", dir + "/trace.txt"}});
            ConsoleWrite("Converting");
            DosFile file;
            FileCreate(file, "DATA.DAT");
            FileWrite(file, "first ", 6);
            KeyPressed();  // a key wait: what the file's window holds goes to the drive
            FileWrite(file, "second", 6);
            FileClose(file);
            std::exit(0);
        },
        ::testing::ExitedWithCode(252), "");
    EXPECT_EQ(Read(dir + "/c/DATA.DAT"), "first ");
    EXPECT_EQ(Read(dir + "/screen.bin").substr(0, 2), "C\x07");
    const std::string trace = Read(dir + "/trace.txt");
    EXPECT_NE(trace.find("power cut at write call 2\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.substr(trace.size() - 9), "exit 252\n") << trace;
    EXPECT_EQ(trace.find("injected failure"), std::string::npos) << trace;
}

}  // namespace
