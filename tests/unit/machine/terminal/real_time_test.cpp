// Real time on the terminal: the short costs of keyboard tests gathered into real sleeps.
#include <gtest/gtest.h>

#include "machine/terminal/terminal.h"

namespace {

TEST(TerminalPacing, ShortCostsGatherLongOnesSleepAtOnce) {
    RealTimePacer pacer;
    PacerStart(pacer);
    std::uint64_t slept = 0;
    int sleeps = 0;
    for (int test = 0; test < 1000; ++test) {  // 1000 keyboard tests of 100 us
        const std::uint64_t sleep = PacerOwe(pacer, 100);
        if (sleep > 0) ++sleeps;
        slept += sleep;
    }
    EXPECT_EQ(slept, 100000u);
    EXPECT_EQ(sleeps, 10);  // in steps of 10 ms
    EXPECT_EQ(PacerOwe(pacer, 100), 0u);
    EXPECT_EQ(PacerOwe(pacer, 75000), 75100u);  // a tone's length, with what was owed
}

}  // namespace
