// The ends of a program: the run-time error stop and Halt with its screen dump and trace.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
