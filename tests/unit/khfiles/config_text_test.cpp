// The CONFIG.SYS text rules: where the FILES statement is found, the number read after it, and
// the new text with the statement appended or put in place of its line.
#include "khfiles/config_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds short CONFIG.SYS texts to the search, append and replace functions and compares the
// results byte for byte, without starting a machine. A SearchCase row goes through
// FindFilesStatement, and the place just behind the match is then handed to ReadFilesValue. The
// rewrite rows serve two suites: AppendStatement works on the text alone, while ReplaceStatement
// first needs the position that the search found. Each row's name becomes part of its test's name.
struct SearchCase {
    const char* name;
    std::string text;
    bool found;
    // A byte offset from zero: BUFFERS=20 and its CR LF take 12 bytes, so a statement on the
    // second line starts at 12.
    std::size_t at;      // where the match starts
    // Sixteen bits wide like the result it is compared with, so 65556 is expected as 65556 - 65536
    // = 20.
    std::int16_t value;  // the number after it (when found)
};

class FilesSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FilesSearch, FindsTheStatementAndItsNumber) {
    const SearchCase& c = GetParam();
    const FilesMatch match = FindFilesStatement(c.text);
    ASSERT_EQ(match.found, c.found);
    // In a row without a match, at and value are mere fillers and must not be compared.
    if (!c.found) return;
    EXPECT_EQ(match.at, c.at);
    // The match has its own length because the sign may follow a blank: FILES= is six characters
    // long, FILES = is seven.
    EXPECT_EQ(ReadFilesValue(c.text, match.at + match.length), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FilesSearch,
    ::testing::Values(
        SearchCase{"Plain", "FILES=30\r\n", true, 0, 30},
        SearchCase{"LowerCase", "files=8\r\n", true, 0, 8},
        SearchCase{"BlankBeforeTheSign", "BUFFERS=20\r\nfiles = 20\r\n", true, 12, 20},
        // each place is tried with both forms before the next: the first place wins
        SearchCase{"FirstPlaceWins", "FILES =5\r\nFILES=15\r\n", true, 0, 5},
        SearchCase{"InsideARemark", "REM FILES=40\r\nFILES=5\r\n", true, 4, 40},
        SearchCase{"InsideALongerWord", "MYFILES=12\r\n", true, 2, 12},
        SearchCase{"BlanksAndTabsBeforeTheNumber", "FILES= \t 25\r\n", true, 0, 25},
        SearchCase{"TrailingRemark", "FILES=18 ; more\r\n", true, 0, 18},
        SearchCase{"NoDigitsIsZero", "FILES=\r\n", true, 0, 0},
        SearchCase{"Negative", "FILES=-5\r\n", true, 0, -5},
        SearchCase{"PlusSign", "FILES=+21\r\n", true, 0, 21},
        SearchCase{"WrapsAtSixteenBits", "FILES=65556\r\n", true, 0, 20},
        SearchCase{"TwoBlanksBeforeTheSignIsNoMatch", "FILES  =30\r\n", false, 0, 0},
        SearchCase{"CutShort", "FILES", false, 0, 0},
        SearchCase{"Empty", "", false, 0, 0}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

struct RewriteCase {
    const char* name;
    std::string text;
    std::string expected;
};

class AppendedStatement : public ::testing::TestWithParam<RewriteCase> {};

// A missing line end is added first, and a bare CR is completed with its LF, but a bare LF already
// counts as a line end.
TEST_P(AppendedStatement, GoesOnALineOfItsOwnBeforeTheEndMark) {
    EXPECT_EQ(AppendStatement(GetParam().text), GetParam().expected);
}

// Rows with the end mark give their length: 12 bytes of text plus the mark make 13, and the ten
// bytes of the new line bring that to 23. The literal is split before B because B is a hex digit
// and would otherwise become part of the \x1A escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, AppendedStatement,
    ::testing::Values(
        RewriteCase{"Empty", "", "files=20\r\n"},
        RewriteCase{"EndsWithCrLf", "BUFFERS=20\r\n", "BUFFERS=20\r\nfiles=20\r\n"},
        RewriteCase{"NoLastLineEnd", "BUFFERS=20", "BUFFERS=20\r\nfiles=20\r\n"},
        RewriteCase{"EndsWithABareCr", "BUFFERS=20\r", "BUFFERS=20\r\nfiles=20\r\n"},
        RewriteCase{"EndsWithABareLf", "BUFFERS=20\n", "BUFFERS=20\nfiles=20\r\n"},
        RewriteCase{"CtrlZMarkStaysLast", std::string("BUFFERS=20\r\n\x1A", 13),
                    std::string("BUFFERS=20\r\nfiles=20\r\n\x1A", 23)},
        RewriteCase{"WhatFollowsTheMarkStays", std::string("A\x1A" "B", 3),
                    std::string("A\r\nfiles=20\r\n\x1A" "B", 15)}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

class ReplacedStatement : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(ReplacedStatement, TakesThePlaceOfTheMatchThroughItsLineEnd) {
    const RewriteCase& c = GetParam();
    const FilesMatch match = FindFilesStatement(c.text);
    // Without a match the position means nothing, so the test stops before using it.
    ASSERT_TRUE(match.found);
    EXPECT_EQ(ReplaceStatement(c.text, match.at), c.expected);
}

// The replaced part ends at the first line end of either kind. In the last row the first CR ends
// the statement, so the CR LF behind it survives as an empty line.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplacedStatement,
    ::testing::Values(
        RewriteCase{"OnlyLine", "FILES=5\r\n", "files=20\r\n"},
        RewriteCase{"MiddleLine", "BUFFERS=20\r\nFILES=15\r\nSHELL=X\r\n", "BUFFERS=20\r\nfiles=20\r\nSHELL=X\r\n"},
        RewriteCase{"LeadingBlanksStay", "  FILES=5\r\nX\r\n", "  files=20\r\nX\r\n"},
        RewriteCase{"TrailingRemarkGoes", "FILES=5 ; few\r\nX\r\n", "files=20\r\nX\r\n"},
        RewriteCase{"NoLineEndAtTheEnd", "X\r\nFILES=5", "X\r\nfiles=20\r\n"},
        RewriteCase{"CtrlZMarkStays", std::string("FILES=5\x1A", 8), std::string("files=20\r\n\x1A", 11)},
        RewriteCase{"BareLfLineEnd", "FILES=5\nX\n", "files=20\r\nX\n"},
        RewriteCase{"LoneCrLineEnds", "FILES=5\rX\rY\r", "files=20\r\nX\rY\r"},
        RewriteCase{"LoneCrBeforeACrLf", "FILES=5\r\r\nX", "files=20\r\n\r\nX"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

}  // namespace
