// The alert tone: tones and pauses of equal length, count times, nothing for a count below 1.
// The machine's trace shows when each tone starts and stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

class BeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        traceFile = MakeTestDirectory("tones") + "/trace.txt";
        StartMachineForTest({{"DOSPC_TRACE", traceFile}});
    }
    // The tone lines of the trace as "<ms> <text>", e.g. "75.0 tone off".
    std::vector<std::string> ToneEvents() const {
        std::vector<std::string> events;
        std::ifstream in(traceFile);
        std::string line;
        while (std::getline(in, line)) {
            double ms = 0;
            char text[64] = {};
            if (std::sscanf(line.c_str(), " %lf ms %63[^\n]", &ms, text) == 2 && std::string(text).rfind("tone", 0) == 0) {
                char stamp[32];
                std::snprintf(stamp, sizeof stamp, "%.1f ", ms);
                events.push_back(stamp + std::string(text));
            }
        }
        return events;
    }
    std::string traceFile;
};

TEST_F(BeepTest, OneBeepIsToneThenEqualSilence) {
    Beep(1200, 75, 1);
    EXPECT_EQ(MachineMicros(), 150000u);
    EXPECT_EQ(ToneEvents(), (std::vector<std::string>{"0.0 tone 1200 Hz", "75.0 tone off"}));
}

TEST_F(BeepTest, ThreeBeepsArePairsOfToneAndPause) {
    Beep(880, 150, 3);
    EXPECT_EQ(MachineMicros(), 900000u) << "ends with a pause";
    EXPECT_EQ(ToneEvents(), (std::vector<std::string>{"0.0 tone 880 Hz", "150.0 tone off", "300.0 tone 880 Hz",
                                                      "450.0 tone off", "600.0 tone 880 Hz", "750.0 tone off"}));
}

TEST_F(BeepTest, CountBelowOneIsSilentAndTakesNoTime) {
    for (std::int16_t count : {0, -1, -32768}) {
        Beep(1200, 75, count);
        EXPECT_EQ(MachineMicros(), 0u) << count;
    }
    EXPECT_TRUE(ToneEvents().empty());
}

}  // namespace
