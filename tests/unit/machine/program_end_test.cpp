// The ends of a program: the heap running out, the run-time error stop, Halt with its screen
// dump and trace, and bad settings that stop the machine before the program starts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "machine/machine.h"
#include "machine/testing.h"
#include "host_files.h"

namespace {

using hostfiles::Read;

TEST(Heap, MarkAndReleaseReuseTheArena) {
    StartMachineForTest();
    const HeapMarker mark = HeapMark();
    EXPECT_EQ(mark, 0);
    auto* canvas = static_cast<std::uint8_t*>(HeapAlloc(4000));
    auto* second = static_cast<std::uint8_t*>(HeapAlloc(3));
    EXPECT_EQ(second - canvas, 4000);
    EXPECT_EQ(HeapMark(), 4008);  // blocks are kept 8-byte aligned
    HeapRelease(mark);
    EXPECT_EQ(HeapAlloc(4000), canvas);
    EXPECT_NE(HeapAlloc(4000), nullptr);  // exactly the 8,000 bytes
}

TEST(Heap, RunningOutIsRunTimeError203) {
    const std::string dir = MakeTestDirectory("heap");
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_SCREEN", dir + "/screen.bin"}});
            HeapAlloc(4000);
            HeapAlloc(4001);
        },
        ::testing::ExitedWithCode(203), "");
    const std::string screen = Read(dir + "/screen.bin");
    ASSERT_EQ(screen.size(), 4000u);
    std::string row;
    for (int x = 0; x < 31; ++x) row += screen[x * 2];
    EXPECT_EQ(row, "Runtime error 203 at 0000:0000.");
}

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

TEST(Settings, ABadSettingStopsTheMachineNamingIt) {
    const std::string dir = MakeTestDirectory("settings");
    const struct {
        std::map<std::string, std::string> settings;
        const char* named;
    } cases[] = {
        {{{"DOSPC_C", dir + "/missing"}}, "DOSPC_C"},
        {{{"DOSPC_A", dir + ":" + dir + "/missing"}}, "DOSPC_A"},
        {{{"DOSPC_C", dir}, {"DOSPC_START", "D:\\"}}, "DOSPC_START"},
        {{{"DOSPC_C", dir}, {"DOSPC_START", "C:\\NOWHERE"}}, "DOSPC_START"},
        {{{"DOSPC_DISPLAY", "vga"}}, "DOSPC_DISPLAY"},
        {{{"DOSPC_DATE", "1992-02-30"}}, "DOSPC_DATE"},
        {{{"DOSPC_DATE", "yesterday"}}, "DOSPC_DATE"},
        {{{"DOSPC_PROTECT", "C1"}}, "DOSPC_PROTECT"},
        {{{"DOSPC_FREE_C", "lots"}}, "DOSPC_FREE_C"},
        {{{"DOSPC_FAULT", "write:0:5"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "format:1:5"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "open:4294967297:5"}}, "DOSPC_FAULT"},  // would wrap to the first call
        {{{"DOSPC_TRACE", dir + "/missing/trace.txt"}}, "DOSPC_TRACE"},
        {{{"DOSPC_SCREEN", dir}}, "DOSPC_SCREEN"},
    };
    for (const auto& item : cases) {
        EXPECT_EXIT(StartMachineForTest(item.settings), ::testing::ExitedWithCode(251), item.named)
            << item.named;
    }
}

TEST(Settings, TheProgramsNeedAStartDrive) {
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            setenv("DOSPC_C", "/", 1);
            unsetenv("DOSPC_START");
            if (chdir("/") != 0) std::exit(9);
            StartMachine(ConsoleKind::Screen);
            std::exit(DosGetDrive() == 2 ? 7 : 8);  // the working directory lies in C:
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            unsetenv("DOSPC_START");
            unsetenv("DOSPC_C");
            StartMachine(ConsoleKind::Screen);
        },
        ::testing::ExitedWithCode(251), "DOSPC_START");
}

TEST(Settings, TheDateAndItsWeekday) {
    StartMachineForTest({{"DOSPC_DATE", "1992-02-29"}});
    const DosDate date = GetDate();
    EXPECT_EQ(date.year, 1992);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 29);
    EXPECT_EQ(date.dayOfWeek, 6);  // a Saturday
}

}  // namespace
