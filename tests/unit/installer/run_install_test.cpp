// The pieces of the main sequence that need no drives: the sign rule of the settings and the
// hand-off record.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "installer/installer.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

TEST(SignRule, MakeNonPositiveTouchesOnlyTheSignBit) {
    struct Case {
        Real48 value;
        Real48 expected;
    };
    // The first byte is the exponent, 0x81 for values from 1 up to 2, and the top bit of the last
    // byte is the sign. 2.5 is 1.25 times 2, so its exponent is 0x82 and its fraction 0x20. An
    // exponent of 0 means zero whatever the other bytes hold, and a zero must come out without a
    // sign.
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

// "Kh.dta" in the start directory, as its bytes ("" for none), and the two values it leaves.
struct SettingsCase {
    const char* name;
    std::string file;
    bool readOnly;
    // What ReadSettings must leave in the state, not what the file holds.
    Real48 first;
    Real48 second;
};

// Takes numbers because the values are full of zero bytes, which would end a plain string literal.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

class SettingsTest : public ::testing::Test {
protected:
    void Boot(const SettingsCase& c) {
        dir = MakeTestDirectory("settings");
        if (!c.file.empty()) {
            hostfiles::Write(dir + "/KH.DTA", c.file);
            // The attribute can only be set once the file has been written.
            if (c.readOnly) hostfiles::MakeReadOnly(dir + "/KH.DTA");
        }
        StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}});
    }
    std::string dir;
};

TEST_F(SettingsTest, SecondValueMadeNegativeAndFirstFollowsANegativeSecond) {
    const Real48 zero{0, 0, 0, 0, 0, 0};
    const Real48 one{0x81, 0, 0, 0, 0, 0}, minusOne{0x81, 0, 0, 0, 0, 0x80};
    const Real48 minus25{0x82, 0, 0, 0, 0, 0xA0}, minusFour{0x83, 0, 0, 0, 0, 0x80};
    const std::string v1 = Bytes({0x81, 0, 0, 0, 0, 0}), vMinus1 = Bytes({0x81, 0, 0, 0, 0, 0x80});
    const std::string v25 = Bytes({0x82, 0, 0, 0, 0, 0x20}), vMinus25 = Bytes({0x82, 0, 0, 0, 0, 0xA0});
    const std::string vSignedZero = Bytes({0, 0, 0, 0, 0, 0x80});
    // A record is two six-byte values. The sign of the second must be looked at before it is
    // changed: 1.0 with -2.5 gives -1.0 and -2.5, while 1.0 with 2.5 keeps the 1.0 and only the
    // second turns negative. Without a file that can be opened the values are 0 and -4.0.
    const SettingsCase cases[] = {
        {"no file", "", false, zero, minusFour},
        {"1.0 and 2.5", v1 + v25, false, one, minus25},
        {"1.0 and -2.5", v1 + vMinus25, false, minusOne, minus25},
        {"-1.0 and 2.5", vMinus1 + v25, false, minusOne, minus25},
        {"0.0 and -2.5", vSignedZero + vMinus25, false, zero, minus25},
        {"a zero with its sign bit is no negative second", v1 + vSignedZero, false, one, zero},
        {"only record 0 is read", v1 + v25 + vMinus1 + vMinus25, false, one, minus25},
        {"a read-only file cannot be opened: defaults", v1 + vMinus25, true, zero, minusFour},
    };
    // The settings stay in the global state from case to case, so the defaults must really be
    // stored: the last case comes after one that left 1.0 and -2.5.
    for (const SettingsCase& c : cases) {
        Boot(c);
        ReadSettings();
        EXPECT_EQ(state.settings.firstValue, c.first) << c.name;
        EXPECT_EQ(state.settings.secondValue, c.second) << c.name;
    }
}

TEST_F(SettingsTest, AShortFileIsARunTimeError) {
    Boot({"five bytes", Bytes({0x81, 0, 0, 0, 0}), false, {}, {}});
    // Five bytes are less than one record. Run-time error 100 is Turbo Pascal's disk read error,
    // and it ends the process, so the call runs in a child.
    EXPECT_EXIT(ReadSettings(), ::testing::ExitedWithCode(100), "");
}

TEST(Handoff, DataPathAndDisplayByte) {
    state.colorMode = true;
    state.dataPath = "C:\\Khaven\\khdata\\";
    BuildHandoff();
    // The record is laid out like a Pascal string: the length, up to 52 characters, zeros after
    // them, and then the display byte at 53.
    EXPECT_EQ(state.handoff[0], 17);
    EXPECT_EQ(std::string(state.handoff.begin() + 1, state.handoff.begin() + 18), "C:\\Khaven\\khdata\\");
    for (int i = 18; i <= 52; ++i) EXPECT_EQ(state.handoff[i], 0) << i;
    EXPECT_EQ(state.handoff[53], 1);

    state.colorMode = false;
    state.dataPath = "B:\\";
    BuildHandoff();
    EXPECT_EQ(state.handoff[0], 3);
    // The longer path before it left a K here, so this shows that the rest of the field is cleared
    // each time.
    EXPECT_EQ(state.handoff[4], 0);
    EXPECT_EQ(state.handoff[53], 0);
}

TEST(Handoff, LongPathIsCutTo52Characters) {
    state.dataPath = std::string(64, 'X');
    BuildHandoff();
    // The cut keeps the path from running into the display byte at 53. The length byte must say 52
    // too, not 64.
    EXPECT_EQ(state.handoff[0], 52);
    EXPECT_EQ(state.handoff[52], 'X');
}

TEST(Drives, SingleFloppyPairs) {
    struct Case {
        const char* program;
        const char* data;
        bool single;
    };
    // Two equal letters are not enough: C: with C: is a hard disk and needs no diskette changes.
    const Case cases[] = {{"A:", "A:", true}, {"B:", "B:", true}, {"A:", "B:", false},
                          {"B:", "A:", false}, {"C:", "C:", false}, {"C:", "A:", false}};
    for (const Case& c : cases) {
        state.programDrive = c.program;
        state.dataDrive = c.data;
        EXPECT_EQ(IsSingleFloppyPair(), c.single) << c.program << c.data;
    }
}

}  // namespace
