// The logo colour sequence: fixed from the start of the run, never blue, black, grey or white.
#include <gtest/gtest.h>

#include <vector>

#include "machine/timing.h"
#include "panels/panels.h"
#include "support/machine_testing.h"

namespace {

TEST(LogoColors, FirstTwelveOfARunAreFixed) {
    randomSeed = 0;
    state.lastLogoColor = 0;
    std::vector<int> colors;
    for (int i = 0; i < 12; ++i) colors.push_back(NextLogoColor());
    EXPECT_EQ(colors, (std::vector<int>{14, 6, 7, 5, 11, 4, 6, 4, 11, 14, 6, 10}));
}

TEST(LogoColors, NeverBlueBlackGreyOrWhiteAndNeverTheSameAsBeforeUnlessReplaced) {
    randomSeed = 12345;
    state.lastLogoColor = 0;
    for (int i = 0; i < 5000; ++i) {
        const int before = state.lastLogoColor;
        const int color = NextLogoColor();
        EXPECT_TRUE((color >= 2 && color <= 7) || (color >= 10 && color <= 14)) << color;
        if (color == before) {
            EXPECT_EQ(color, 2);  // only 0 or 8 turned into 2 repeats a colour
        }
        EXPECT_NE(color, before + 8);
    }
}

TEST(LogoColors, RandomBelowFollowsTheLinearCongruence) {
    randomSeed = 0;
    EXPECT_EQ(RandomBelow(65535), 0u);  // seed 1: 1 div 65536 = 0
    EXPECT_EQ(randomSeed, 1u);
    RandomBelow(10);
    EXPECT_EQ(randomSeed, 134775814u);
}

// A pause with the next key far off is 20 ms of tests that can find nothing: it passes at once,
// in a few calls of the host instead of a few for every test.
TEST(LogoPause, PassesAtOnceWhileTheNextKeyIsFarOff) {
    StartMachineForTest();
    CountingHost& host = AttachCountingScriptedHost("<wait:3600000>y");
    for (int pause = 1; pause <= 3; ++pause) {
        host.calls = 0;
        LogoPause();
        EXPECT_LT(host.calls, 20) << pause;  // against two for each of 200 tests
        EXPECT_EQ(MachineMicros(), pause * 20'000u);
    }
}

}  // namespace
