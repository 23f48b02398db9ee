// The pieces of the main sequence that need no drives: the sign rule of the settings and the
// hand-off record.
#include <gtest/gtest.h>

#include "installer/installer.h"

namespace {

TEST(SignRule, MakeNonPositiveTouchesOnlyTheSignBit) {
    struct Case {
        Real48 value;
        Real48 expected;
    };
    const Case cases[] = {
        {{0x81, 0, 0, 0, 0, 0}, {0x81, 0, 0, 0, 0, 0x80}},           // 1.0 becomes -1.0
        {{0x82, 0, 0, 0, 0, 0x20}, {0x82, 0, 0, 0, 0, 0xA0}},        // 2.5 becomes -2.5
        {{0x82, 1, 2, 3, 4, 0xA0}, {0x82, 1, 2, 3, 4, 0xA0}},        // negative stays
        {{0, 0, 0, 0, 0, 0x80}, {0, 0, 0, 0, 0, 0x00}},              // zero loses its sign
        {{0, 7, 7, 7, 7, 0x07}, {0, 7, 7, 7, 7, 0x07}},              // zero keeps its other bytes
    };
    for (const Case& c : cases) {
        Real48 value = c.value;
        MakeNonPositive(value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(Handoff, DataPathAndDisplayByte) {
    state.colorMode = true;
    state.dataPath = "C:\\Khaven\\khdata\\";
    BuildHandoff();
    EXPECT_EQ(state.handoff[0], 17);
    EXPECT_EQ(std::string(state.handoff.begin() + 1, state.handoff.begin() + 18), "C:\\Khaven\\khdata\\");
    for (int i = 18; i <= 52; ++i) EXPECT_EQ(state.handoff[i], 0) << i;
    EXPECT_EQ(state.handoff[53], 1);

    state.colorMode = false;
    state.dataPath = "B:\\";
    BuildHandoff();
    EXPECT_EQ(state.handoff[0], 3);
    EXPECT_EQ(state.handoff[4], 0);
    EXPECT_EQ(state.handoff[53], 0);
}

TEST(Handoff, LongPathIsCutTo52Characters) {
    state.dataPath = std::string(64, 'X');
    BuildHandoff();
    EXPECT_EQ(state.handoff[0], 52);
    EXPECT_EQ(state.handoff[52], 'X');
}

TEST(Drives, SingleFloppyPairs) {
    struct Case {
        const char* program;
        const char* data;
        bool single;
    };
    const Case cases[] = {{"A:", "A:", true}, {"B:", "B:", true}, {"A:", "B:", false},
                          {"B:", "A:", false}, {"C:", "C:", false}, {"C:", "A:", false}};
    for (const Case& c : cases) {
        state.programDrive = c.program;
        state.dataDrive = c.data;
        EXPECT_EQ(IsSingleFloppyPair(), c.single) << c.program << c.data;
    }
}

}  // namespace
