// Frames on the screen and in the canvas: the four styles, the fall-back style, frames too
// small for their sides, and the cursor a screen frame leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(canvas.bytes, 0, sizeof canvas.bytes); }
    std::uint8_t Char(int x, int y) const { return canvas.bytes[CellOffset(x, y)]; }
    std::uint8_t Attr(int x, int y) const { return canvas.bytes[CellOffset(x, y) + 1]; }
    Canvas canvas;
};

struct StyleCase {
    int style;
    std::uint8_t vertical, bottomLeft, horizontal, bottomRight, topRight, topLeft;
};

class FrameStyleTest : public FrameTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(FrameStyleTest, DrawsCornersSidesAndLeavesTheInterior) {
    const StyleCase& c = GetParam();
    CanvasWrite(canvas, 'H', "in", 11, 6, 0x07);
    CanvasFrame(canvas, 10, 5, 20, 9, static_cast<std::int16_t>(c.style), 0x1F);
    for (int y = 4; y <= 10; ++y) {
        for (int x = 9; x <= 21; ++x) {
            std::uint8_t want = 0;
            if (x == 10 && y == 5) want = c.topLeft;
            else if (x == 20 && y == 5) want = c.topRight;
            else if (x == 10 && y == 9) want = c.bottomLeft;
            else if (x == 20 && y == 9) want = c.bottomRight;
            else if ((x == 10 || x == 20) && y > 5 && y < 9) want = c.vertical;
            else if ((y == 5 || y == 9) && x > 10 && x < 20) want = c.horizontal;
            else if (y == 6 && x == 11) want = 'i';
            else if (y == 6 && x == 12) want = 'n';
            ASSERT_EQ(Char(x, y), want) << "style " << c.style << " at " << x << "," << y;
            const bool onFrame = (x == 10 || x == 20 || y == 5 || y == 9) && x >= 10 && x <= 20 && y >= 5 && y <= 9;
            if (onFrame) {
                ASSERT_EQ(Attr(x, y), 0x1F) << x << "," << y;
            }
        }
    }
}

constexpr StyleCase kSingle{1, 0xB3, 0xC0, 0xC4, 0xD9, 0xBF, 0xDA};

INSTANTIATE_TEST_SUITE_P(Styles, FrameStyleTest,
                         ::testing::Values(kSingle, StyleCase{2, 0xBA, 0xC8, 0xCD, 0xBC, 0xBB, 0xC9},
                                           StyleCase{3, 0xBA, 0xD3, 0xC4, 0xBD, 0xB7, 0xD6},
                                           StyleCase{4, 0xB3, 0xD4, 0xCD, 0xBE, 0xB8, 0xD5},
                                           // styles outside 1..4 are drawn single
                                           StyleCase{0, 0xB3, 0xC0, 0xC4, 0xD9, 0xBF, 0xDA},
                                           StyleCase{5, 0xB3, 0xC0, 0xC4, 0xD9, 0xBF, 0xDA},
                                           StyleCase{-1, 0xB3, 0xC0, 0xC4, 0xD9, 0xBF, 0xDA}),
                         [](const ::testing::TestParamInfo<StyleCase>& info) {
                             const int style = info.param.style;
                             return (style < 0 ? "styleMinus" : "style") + std::to_string(style < 0 ? -style : style);
                         });

// Two cells wide: both horizontal sides are one character long. The top side lands on the
// top-right corner after it and replaces it; the bottom side lands there before the
// bottom-right corner, which stays.
TEST_F(FrameTest, TwoCellsWideTopSideCoversTheTopRightCorner) {
    CanvasFrame(canvas, 10, 5, 11, 8, 2, 0x07);
    EXPECT_EQ(Char(10, 5), 0xC9);
    EXPECT_EQ(Char(11, 5), 0xCD);
    EXPECT_EQ(Char(10, 8), 0xC8);
    EXPECT_EQ(Char(11, 8), 0xBC);
    EXPECT_EQ(Char(10, 6), 0xBA);
    EXPECT_EQ(Char(11, 7), 0xBA);
    EXPECT_EQ(Char(12, 5), 0) << "the sides are one character, not w - 2 of a negative width";
}

// One row high: h is taken as 3, so one vertical-side character lands below each end; the
// bottom corners share the top corners' cells and the later top-right corner wins its cell.
TEST_F(FrameTest, OneRowHighStillDrawsOneSideCharacterBelow) {
    CanvasFrame(canvas, 10, 5, 14, 5, 1, 0x07);
    EXPECT_EQ(Char(10, 5), 0xC0);
    EXPECT_EQ(Char(10, 6), 0xB3);
    EXPECT_EQ(Char(14, 6), 0xB3);
    EXPECT_EQ(Char(11, 5), 0xC4);
    EXPECT_EQ(Char(13, 5), 0xC4);
    EXPECT_EQ(Char(14, 5), 0xBF);
}

TEST(ScreenFrame, WholeScreenDoubleBorder) {
    BootColor();
    ScreenFrame(1, 1, 80, 25, 2, 0x1F);
    EXPECT_EQ(ScreenChar(1, 1), 0xC9);
    EXPECT_EQ(ScreenChar(80, 1), 0xBB);
    EXPECT_EQ(ScreenChar(1, 25), 0xC8);
    EXPECT_EQ(ScreenChar(80, 25), 0xBC);
    for (int x = 2; x <= 79; ++x) {
        ASSERT_EQ(ScreenChar(x, 1), 0xCD) << x;
        ASSERT_EQ(ScreenChar(x, 25), 0xCD) << x;
    }
    for (int y = 2; y <= 24; ++y) {
        ASSERT_EQ(ScreenChar(1, y), 0xBA) << y;
        ASSERT_EQ(ScreenChar(80, y), 0xBA) << y;
        ASSERT_EQ(ScreenChar(40, y), ' ') << y;
    }
    EXPECT_EQ(ScreenAttr(80, 25), 0x1F);
    EXPECT_EQ(CursorCell(), std::make_pair(80, 1)) << "just right of the top side";
}

TEST(ScreenFrame, WaitsOnceForEachOfItsEightWrites) {
    BootColor();
    Delay(5);
    ScreenFrame(10, 5, 20, 9, 1, 0x07);
    EXPECT_EQ(MicrosIntoFrame(), 7u) << "one retrace start, then seven polls during it";
}

}  // namespace
