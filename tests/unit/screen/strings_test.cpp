// The string builders: runs of a character, repeats cut at 255 characters, centring in a field.
#include <gtest/gtest.h>

#include "screen/screen.h"

namespace {

TEST(CharString, CountCopiesOfTheCharacter) {
    EXPECT_EQ(CharString('x', 0), "");
    EXPECT_EQ(CharString('x', 3), "xxx");
    EXPECT_EQ(CharString('\xCD', 255), std::string(255, '\xCD'));
}

struct RepeatCase {
    const char* text;
    int count;
    std::string expected;
};

TEST(RepeatString, CopiesOneAfterAnotherUpTo255) {
    std::string ab127;
    for (int k = 0; k < 127; ++k) ab127 += "ab";
    std::string xyz85;
    for (int k = 0; k < 85; ++k) xyz85 += "xyz";
    const RepeatCase cases[] = {
        {"ab", 0, ""},
        {"", 9, ""},
        {"ab", 3, "ababab"},
        {"ab", 200, ab127 + "a"},  // 127 whole copies and the first character of the 128th
        {"xyz", 255, xyz85},  // 765 characters cut to 255: 85 whole copies
    };
    for (const RepeatCase& c : cases) {
        EXPECT_EQ(RepeatString(c.text, static_cast<std::uint8_t>(c.count)), c.expected)
            << '"' << c.text << "\" x " << c.count;
    }
}

struct CenterCase {
    const char* text;
    int width;
    char fill;
    const char* expected;
};

TEST(CenterString, CentresPadsOrCuts) {
    const CenterCase cases[] = {
        {"ABC", 8, '.', "..ABC..."},  // an odd surplus goes to the right
        {"ABC", 7, '.', "..ABC.."},
        {"ABCDEF", 4, '.', "ABCD"},
        {"ABC", 3, '.', "ABC"},
        {"", 10, '.', ""},
        {"ABC", 0, '.', ""},
        {"A", 4, ' ', " A  "},
    };
    for (const CenterCase& c : cases) {
        EXPECT_EQ(CenterString(c.text, static_cast<std::uint8_t>(c.width), c.fill), c.expected)
            << '"' << c.text << "\" in " << c.width;
    }
}

}  // namespace
