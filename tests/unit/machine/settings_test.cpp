// The DOSPC_ settings: a bad one stops the machine naming it, the start drive, the date.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "machine/core.h"
#include "machine/machine.h"
#include "support/machine_testing.h"

namespace {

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
        {{{"DOSPC_FREE_C", "1000000000000000000"}}, "DOSPC_FREE_C"},  // 19 digits
        {{{"DOSPC_KEYS", "<wait:1000000000>"}}, "DOSPC_KEYS"},         // 10 digits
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

TEST(Settings, EachNumberTakesUpToItsLongest) {
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_FREE_C", "999999999999999999"}, {"DOSPC_KEYS", "<wait:999999999>"}});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// StartMachine as the programs have it, but the key script always chooses the scripted host.
void StartScriptedMachine() {
    StartMachineWith(ConsoleKind::Screen, [](ConsoleKind, std::string&) -> std::unique_ptr<Host> {
        std::abort();  // a key script is set: no terminal host is made
    });
}

TEST(Settings, TheProgramsNeedAStartDrive) {
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            setenv("DOSPC_C", "/", 1);
            unsetenv("DOSPC_START");
            if (chdir("/") != 0) std::exit(9);
            StartScriptedMachine();
            std::exit(DosGetDrive() == 2 ? 7 : 8);  // the working directory lies in C:
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            unsetenv("DOSPC_START");
            unsetenv("DOSPC_C");
            StartScriptedMachine();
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
