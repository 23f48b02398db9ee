// Texts and rectangles written straight into video memory: where the cells land, where the
// cursor is left, which adapter's memory is used, how often the colour adapter is waited for,
// and that nothing lands beyond the 4000 bytes of the image.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

struct WriteCase {
    const char* name;
    char direction;
    const char* text;
    int x, y;
    std::vector<std::pair<int, int>> cells;  // where the characters land, in order
    std::pair<int, int> cursor;
};

class ScreenWriteTest : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override { BootColor(); }
};

TEST_P(ScreenWriteTest, PlacesCellsAndCursor) {
    const WriteCase& c = GetParam();
    ScreenWrite(c.direction, c.text, c.x, c.y, 0x4F);
    for (std::size_t k = 0; k < c.cells.size(); ++k) {
        const auto [x, y] = c.cells[k];
        EXPECT_EQ(ScreenChar(x, y), static_cast<std::uint8_t>(c.text[k])) << x << "," << y;
        EXPECT_EQ(ScreenAttr(x, y), 0x4F) << x << "," << y;
    }
    EXPECT_EQ(CursorCell(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenWriteTest,
    ::testing::Values(
        WriteCase{"HorizontalWrapsToNextRow", 'H', "abc", 79, 5, {{79, 5}, {80, 5}, {1, 6}}, {2, 6}},
        WriteCase{"VerticalGoesDown", 'V', "abc", 10, 2, {{10, 2}, {10, 3}, {10, 4}}, {11, 4}},
        WriteCase{"LowerCaseVIsVertical", 'v', "ab", 3, 3, {{3, 3}, {3, 4}}, {4, 4}},
        WriteCase{"AnyOtherLetterIsHorizontal", 'x', "ab", 3, 3, {{3, 3}, {4, 3}}, {5, 3}},
        WriteCase{"EndingInColumn80MovesCursorToNextRow", 'H', "ab", 79, 7, {{79, 7}, {80, 7}}, {1, 8}},
        WriteCase{"VerticalInColumn80PutsCursorInNextRow", 'V', "ab", 80, 1, {{80, 1}, {80, 2}}, {1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenWrite, EmptyTextChangesNothingNotEvenTheCursor) {
    BootColor();
    GotoXY(7, 9);
    std::vector<std::uint8_t> before(Screen(), Screen() + kScreenBytes);
    ScreenWrite('H', "", 1, 1, 0x4F);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Screen()));
    EXPECT_EQ(CursorCell(), std::make_pair(7, 9));
}

TEST(ScreenWrite, ColumnZeroStartsAtTheCursorAndIgnoresRow) {
    BootColor();
    GotoXY(30, 12);
    ScreenWrite('H', "xy", 0, 3, 0x1E);
    EXPECT_EQ(ScreenChar(30, 12), 'x');
    EXPECT_EQ(ScreenChar(31, 12), 'y');
    EXPECT_EQ(ScreenAttr(31, 12), 0x1E);
    EXPECT_EQ(ScreenChar(30, 3), ' ');
    EXPECT_EQ(CursorCell(), std::make_pair(32, 12));
}

TEST(ScreenWrite, MonochromeWritesTheMonochromeSegmentWithoutWaiting) {
    BootMono();
    Delay(5);
    const std::uint64_t before = MachineMicros();
    ScreenWrite('H', "M", 1, 1, 0x70);
    ScreenClear(1, 2, 3, 2, 0x07);
    EXPECT_EQ(VideoMemory(kMonoSegment)[0], 'M');
    EXPECT_EQ(VideoMemory(kMonoSegment)[1], 0x70);
    EXPECT_EQ(VideoMemory(kColorSegment)[0], 0) << "the colour segment has no adapter behind it";
    EXPECT_EQ(MachineMicros(), before);
}

TEST(ScreenWrite, ColorWritesTheColorSegment) {
    BootColor();
    ScreenWrite('H', "C", 1, 1, 0x1F);
    EXPECT_EQ(VideoMemory(kColorSegment)[0], 'C');
    EXPECT_EQ(VideoMemory(kMonoSegment)[0], 0);
}

// Each call waits for the start of a retrace once, before its first cell, and no more: from
// outside a retrace one poll ends exactly where the next retrace begins, a second poll would
// cost another microsecond.
TEST(ScreenWrite, EachColorCallWaitsForOneRetrace) {
    BootColor();
    const std::function<void()> calls[] = {
        [] { ScreenWrite('H', CharString('-', 200), 1, 1, 0x07); },
        [] { ScreenClear(1, 1, 80, 25, 0x07); },
        [] { ScreenPaint(1, 1, 80, 25, 0x17); },
    };
    for (const auto& call : calls) {
        Delay(5);
        ASSERT_GT(MicrosIntoFrame(), 2000u);
        call();
        EXPECT_EQ(MicrosIntoFrame(), 0u);
    }
}

TEST(ScreenClearAndPaint, ClearBlanksTheRectangleOnly) {
    BootColor();
    for (int y = 1; y <= 5; ++y) ScreenWrite('H', CharString('#', 80), 1, y, 0x07);
    ScreenClear(3, 2, 5, 4, 0x4F);
    for (int y = 1; y <= 5; ++y) {
        for (int x = 1; x <= 80; ++x) {
            const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
            ASSERT_EQ(ScreenChar(x, y), inside ? ' ' : '#') << x << "," << y;
            ASSERT_EQ(ScreenAttr(x, y), inside ? 0x4F : 0x07) << x << "," << y;
        }
    }
}

TEST(ScreenClearAndPaint, PaintKeepsEveryCharacter) {
    BootColor();
    ScreenWrite('H', "abcdef", 10, 10, 0x07);
    ScreenWrite('H', "ghijkl", 10, 11, 0x07);
    ScreenPaint(11, 10, 13, 11, 0x2E);
    EXPECT_EQ(ScreenChar(11, 10), 'b');
    EXPECT_EQ(ScreenChar(13, 11), 'j');
    EXPECT_EQ(ScreenAttr(11, 10), 0x2E);
    EXPECT_EQ(ScreenAttr(13, 11), 0x2E);
    EXPECT_EQ(ScreenAttr(10, 10), 0x07);
    EXPECT_EQ(ScreenAttr(14, 11), 0x07);
}

// The memory behind the image is larger than the image; what lies past byte 4000 must stay.
TEST(ScreenClipping, NothingLandsBeyondTheImage) {
    BootColor();
    std::uint8_t* memory = VideoMemory(kColorSegment);
    std::memset(memory + kScreenBytes, 0xA5, 96);
    ScreenWrite('H', "12345", 78, 25, 0x4F);
    ScreenWrite('V', "12345", 5, 23, 0x4F);
    ScreenWrite('H', "far", 200, 200, 0x4F);
    EXPECT_EQ(ScreenChar(78, 25), '1');
    EXPECT_EQ(ScreenChar(80, 25), '3');
    EXPECT_EQ(ScreenChar(5, 25), '3');
    // Columns past 80 go on in the next row; rows past 25 are dropped.
    ScreenWrite('H', "##", 10, 25, 0x07);
    ScreenClear(70, 24, 90, 40, 0x4F);
    ScreenPaint(1, 20, 80, 255, 0x1F);
    EXPECT_EQ(ScreenChar(10, 25), ' ');
    EXPECT_EQ(ScreenChar(11, 25), '#');
    EXPECT_EQ(ScreenAttr(80, 25), 0x1F);
    for (int k = kScreenBytes; k < kScreenBytes + 96; ++k) ASSERT_EQ(memory[k], 0xA5) << k;
}

// A text that ends in the last cell, or lies off the screen, keeps the cursor on the screen.
TEST(ScreenClipping, CursorStaysOnTheScreen) {
    BootColor();
    ScreenWrite('H', "ab", 79, 25, 0x07);
    EXPECT_EQ(CursorCell(), std::make_pair(80, 25));
    ScreenWrite('V', "abc", 3, 24, 0x07);
    EXPECT_EQ(CursorCell(), std::make_pair(80, 25));
    ConsoleWrite("z");  // the console writes at the cursor; it must stay inside the image
    EXPECT_EQ(ScreenChar(80, 24), 'z');
}

}  // namespace
