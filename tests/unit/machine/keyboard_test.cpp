// The keyboard on the scripted host: when scripted keys are typed, named and extended keys,
// virtual time of tests and pauses, and the end of a run whose keys are used up. And what the
// core makes of a host's reports: diskette keys and Ctrl-C that come while time passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "machine/core.h"
#include "machine/machine.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

// Throws away every key typed so far, as a program does before it asks something.
int Flush() {
    int thrown = 0;
    while (KeyPressed()) {
        ReadKey();
        ++thrown;
    }
    return thrown;
}

TEST(Keyboard, AScriptedKeyWaitsForATestThatFoundNothing) {
    StartMachineForTest({{"DOSPC_KEYS", "ab"}});
    EXPECT_FALSE(KeyPressed());  // the program is busy: nothing typed yet
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(Flush(), 0);  // a flush right after a key finds nothing...
    EXPECT_EQ(ReadKey(), 'b');  // ...and the key waits for the read
}

TEST(Keyboard, NowTypesAKeyWhileTheProgramIsBusy) {
    StartMachineForTest({{"DOSPC_KEYS", "Y<now>xz"}});
    EXPECT_EQ(ReadKey(), 'Y');
    EXPECT_EQ(Flush(), 1);  // x was typed ahead and is thrown away
    EXPECT_EQ(ReadKey(), 'z');
}

TEST(Keyboard, AFileCallMakesTheProgramBusyAgain) {
    StartMachineForTest({{"DOSPC_KEYS", "k"}});
    EXPECT_FALSE(KeyPressed());
    SetIoResult(0);
    FileDelete("Q:\\X");  // a file call between tests: not a waiting loop
    IoResult();
    EXPECT_FALSE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
}

TEST(Keyboard, NamedAndExtendedKeys) {
    StartMachineForTest({{"DOSPC_KEYS", "<Enter><esc><Tab><Bksp><lt>a<F1><F10><Up><Down><Left><Right>"
                                         "<Home><End><PgUp><PgDn><Ins><Del>"}});
    const std::uint8_t expected[] = {13, 27, 9, 8, '<', 'a', 0, 0x3B, 0, 0x44, 0, 0x48, 0, 0x50, 0, 0x4B,
                                     0, 0x4D, 0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53};
    for (std::uint8_t byte : expected) EXPECT_EQ(ReadKey(), byte);
}

TEST(Keyboard, TestsAndDelaysTakeVirtualTime) {
    StartMachineForTest();
    const std::uint64_t start = MachineMicros();
    for (int i = 0; i < 200; ++i) KeyPressed();
    EXPECT_EQ(MachineMicros() - start, 20000u);
    Delay(1500);
    EXPECT_EQ(MachineMicros() - start, 1520000u);
}

TEST(Keyboard, AScriptedWaitLetsTimePassBeforeTheKey) {
    StartMachineForTest({{"DOSPC_KEYS", "<wait:500>a<wait:2000>b"}});
    int tests = 0;
    while (!KeyPressed()) ++tests;
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_GE(MachineMicros(), 500000u);
    EXPECT_LT(MachineMicros(), 501000u);
    EXPECT_GT(tests, 4000);  // the program really polled through the pause
    EXPECT_EQ(ReadKey(), 'b');  // a read waits the pause out at once
    EXPECT_GE(MachineMicros(), 2500000u);
    EXPECT_LT(MachineMicros(), 2502000u);
}

TEST(Keyboard, ASwapHappensWhenTheNextKeyIsTyped) {
    const std::string base = MakeTestDirectory("swapkeys");
    std::filesystem::create_directories(base + "/one");
    std::filesystem::create_directories(base + "/two");
    StartMachineForTest({{"DOSPC_A", base + "/one:" + base + "/two"}, {"DOSPC_KEYS", "x<swap:A>y"}});
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_EQ(DriveNames(DriveViews()), "A: one");
    EXPECT_EQ(ReadKey(), 'y');
    EXPECT_EQ(DriveNames(DriveViews()), "A: two");
}

TEST(KeyboardEnd, AReadWithTheScriptUsedUpEndsTheRun) {
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_KEYS", "a"}});
            ReadKey();
            ReadKey();
        },
        ::testing::ExitedWithCode(250), "");
}

TEST(KeyboardEnd, TenSecondsOfTestsWithTheScriptUsedUpEndTheRun) {
    EXPECT_EXIT(
        {
            StartMachineForTest();
            while (MachineMicros() < 9'900'000) KeyPressed();
            std::exit(7);  // not yet
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            StartMachineForTest();
            while (true) {
                KeyPressed();
                Delay(50);  // an animation between tests still counts as waiting
            }
        },
        ::testing::ExitedWithCode(250), "");
}

// A program's own loop of tests, the way KeyPressedWithin must behave.
bool KeyPressedInALoop(std::uint32_t tests) {
    for (std::uint32_t test = 0; test < tests; ++test) {
        if (KeyPressed()) return true;
    }
    return false;
}

// What a program that waits in pauses of 200 tests, with a 3 ms step between them, sees.
struct Waited {
    int pauses = 0;  // before the one that found a key
    std::uint64_t micros = 0;
    bool operator==(const Waited&) const = default;
};

Waited WaitInPauses(bool (*pause)(std::uint32_t)) {
    Waited waited;
    while (!pause(200)) {
        ++waited.pauses;
        Delay(3);
    }
    waited.micros = MachineMicros();
    return waited;
}

TEST(KeyboardQuiet, TestsInAQuietStretchPassAtOnceAndEndWhereSingleTestsEnd) {
    // Keys due in the middle of a pause, right at the end of one, just after a step between
    // two, at the first test, typed at once, and a minute away.
    for (const std::string keys : {"<wait:500>a", "<wait:20>a", "<wait:23>a", "a", "<now>a", "<wait:60000>a"}) {
        StartMachineForTest({{"DOSPC_KEYS", keys}});
        const Waited single = WaitInPauses(KeyPressedInALoop);
        const int singleKey = ReadKey();
        StartMachineForTest({{"DOSPC_KEYS", keys}});
        const Waited within = WaitInPauses(KeyPressedWithin);
        EXPECT_EQ(within, single) << keys << ": " << within.pauses << " pauses, " << within.micros << " us";
        EXPECT_EQ(ReadKey(), singleKey) << keys;
    }
}

TEST(KeyboardQuiet, TheRunEndsAtTheSameMomentWhenTheKeysAreUsedUp) {
    const std::string base = MakeTestDirectory("quietend");
    std::string traces[2];
    for (const bool within : {false, true}) {
        const std::string trace = base + (within ? "/within" : "/single");
        EXPECT_EXIT(
            {
                StartMachineForTest({{"DOSPC_KEYS", "<wait:1234>a"}, {"DOSPC_TRACE", trace}});
                WaitInPauses(within ? KeyPressedWithin : KeyPressedInALoop);
                ReadKey();
                WaitInPauses(within ? KeyPressedWithin : KeyPressedInALoop);
            },
            ::testing::ExitedWithCode(250), "");
        traces[within] = hostfiles::Read(trace);
    }
    EXPECT_NE(traces[0].find("used up"), std::string::npos) << traces[0];
    EXPECT_EQ(traces[1], traces[0]);
}

// A host on real time: its sleeps are woken when a key comes, wakeAt after the machine started.
class WokenHost : public CountingHost {
public:
    explicit WokenHost(std::uint64_t wakeAt)
        : CountingHost(CreateScriptedHost({})), wakeAt_(wakeAt) {}
    std::uint64_t NowMicros() override { return clock_; }
    std::uint64_t QuietMicros() override { return clock_ < wakeAt_ ? 250'000 : 0; }
    HostReport Pass(std::uint64_t micros) override {
        clock_ = clock_ < wakeAt_ ? std::min(clock_ + micros, wakeAt_) : clock_ + micros;
        return {};
    }
    HostReport TakeKeys(bool, bool) override {
        HostReport report;
        if (clock_ >= wakeAt_ && !typed_) report.keys = "k";
        typed_ = typed_ || !report.keys.empty();
        return report;
    }

private:
    std::uint64_t wakeAt_;
    std::uint64_t clock_ = 0;
    bool typed_ = false;
};

TEST(KeyboardQuiet, AStretchThatAKeyWakesCountsOnlyTheTimeThatPassed) {
    // The first test finds nothing; the rest of the 200 tests pass as one sleep. A key that
    // ends it after 2,950 us is found by the test after it, within the pause; one that ends it
    // before a test's time has passed counts as a sleep returned from at once (gathered to be
    // slept later): the whole pause passes, and the next test finds the key.
    struct Case {
        std::uint64_t wakeAt;
        bool withinThePause;
        std::uint64_t micros;
    };
    for (const Case c : {Case{3'050, true, 3'150}, Case{150, false, 20'000}}) {
        StartMachineForTest();
        AttachHost(std::make_unique<WokenHost>(c.wakeAt));
        EXPECT_EQ(KeyPressedWithin(200), c.withinThePause) << c.wakeAt;
        EXPECT_EQ(MachineMicros(), c.micros) << c.wakeAt;
        EXPECT_EQ(ReadKey(), 'k') << c.wakeAt;
    }
}

TEST(KeyboardQuiet, AWaitOfDaysCostsTheHostAFewCalls) {
    StartMachineForTest();
    const CountingHost& counted = AttachCountingScriptedHost("<wait:100000000>y");
    EXPECT_TRUE(KeyPressedWithin(4'000'000'000u));
    EXPECT_LT(counted.calls, 20);  // against two for each of a billion tests
    EXPECT_GE(MachineMicros(), 100'000'000'000u);
    EXPECT_LT(MachineMicros(), 100'000'000'300u);
    EXPECT_EQ(ReadKey(), 'y');
}

TEST(KeyboardEnd, CtrlCEndsTheProgramAtItsNextMachineCall) {
    EXPECT_EXIT(
        {
            StartMachineForTest();
            RequestInterrupt();
            KeyPressed();
            std::exit(7);
        },
        ::testing::ExitedWithCode(255), "");
}

// Reports what a test gives it from the next Pass, and keeps what the core hands down.
class ReportingHost : public Host {
public:
    HostReport onPass;
    std::vector<std::pair<std::string, bool>> drives;  // ShowDrives: text, refused

    HostReport TakeKeys(bool, bool) override { return {}; }
    std::uint64_t NowMicros() override { return clock_; }
    HostReport Pass(std::uint64_t micros) override {
        clock_ += micros;
        return std::exchange(onPass, {});
    }
    void Show(const ScreenView&, bool) override {}
    void ShowDrives(const std::vector<DriveView>& views, const std::vector<BoxView>&, bool refused) override {
        drives.emplace_back(DriveNames(views), refused);
    }
    void Tone(std::uint16_t) override {}
    int RunChild(const std::string&, const std::string&) override { return -1; }
    int RunCommand(const std::vector<std::string>&, const std::string&, const std::string&) override { return -1; }
    void WriteStdout(char) override {}
    void Finish(const ScreenView&, const EndReport&) override {}

private:
    std::uint64_t clock_ = 0;
};

ReportingHost& AttachReportingHost() {
    auto host = std::make_unique<ReportingHost>();
    ReportingHost& attached = *host;
    AttachHost(std::move(host));
    return attached;
}

TEST(KeyboardReports, DisketteKeysDuringAPauseSwapAtOnceAndTheHostIsToldTheDrives) {
    const std::string base = MakeTestDirectory("reportswap");
    std::filesystem::create_directories(base + "/one");
    std::filesystem::create_directories(base + "/two");
    StartMachineForTest({{"DOSPC_A", base + "/one:" + base + "/two"}});
    ReportingHost& host = AttachReportingHost();
    using Told = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(host.drives, (Told{{"A: one", false}}));  // at the start
    host.onPass.swaps = "AB";  // B has no diskette list: refused
    Delay(10);
    EXPECT_EQ(host.drives, (Told{{"A: one", false}, {"A: two", false}, {"A: two", true}}));
    EXPECT_EQ(DriveNames(DriveViews()), "A: two");
}

TEST(KeyboardReports, CtrlCOrAGoneTerminalDuringAPauseEndTheProgram) {
    for (const bool gone : {false, true}) {
        EXPECT_EXIT(
            {
                StartMachineForTest();
                ReportingHost& host = AttachReportingHost();
                (gone ? host.onPass.inputGone : host.onPass.interrupt) = true;
                Delay(10);
                std::exit(7);
            },
            ::testing::ExitedWithCode(255), "")
            << gone;
    }
}

TEST(KeyboardEnd, ABadKeyScriptStopsTheMachine) {
    for (const char* script : {"<Foo>", "ab<Enter", "<wait:x>", "<swap:C>", "<F11>"}) {
        EXPECT_EXIT(StartMachineForTest({{"DOSPC_KEYS", script}}), ::testing::ExitedWithCode(251),
                    "DOSPC_KEYS")
            << script;
    }
}

}  // namespace
