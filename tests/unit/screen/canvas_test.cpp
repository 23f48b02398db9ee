// Texts and rectangles in an off-screen canvas: the cell layout, fills and paints, writes
// that run past the image, and that the screen, cursor and adapter are left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

// A canvas with guard bytes on both sides, to see any write that leaves its 4000 bytes.
struct GuardedCanvas {
    // Each guard is 320 bytes, two rows of 160, so a write up to two rows before or after the
    // image shows up as a changed 0xA5.
    std::uint8_t before[320];
    Canvas canvas;
    std::uint8_t after[320];
};

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first fill covers the image as well, so the image must be zeroed second. Tests then
        // read 0 in a cell nobody wrote.
        std::memset(&g, 0xA5, sizeof g);
        std::memset(g.canvas.bytes, 0, sizeof g.canvas.bytes);
    }
    std::uint8_t Char(int x, int y) const { return g.canvas.bytes[CellOffset(x, y)]; }
    std::uint8_t Attr(int x, int y) const { return g.canvas.bytes[CellOffset(x, y) + 1]; }
    void ExpectGuardsIntact() const {
        for (std::uint8_t b : g.before) ASSERT_EQ(b, 0xA5);
        for (std::uint8_t b : g.after) ASSERT_EQ(b, 0xA5);
    }
    GuardedCanvas g;
    Canvas& canvas = g.canvas;
};

TEST_F(CanvasTest, CellOffsetsFollowTheRowLayout) {
    EXPECT_EQ(CellOffset(1, 1), 0);
    // A cell takes two bytes and a row 160: (80 - 1) * 2 = 158, and the last cell is 24 * 160 +
    // 158 = 3998, with its attribute at 3999.
    EXPECT_EQ(CellOffset(80, 1), 158);
    EXPECT_EQ(CellOffset(1, 2), 160);
    EXPECT_EQ(CellOffset(80, 25), 3998);
}

TEST_F(CanvasTest, WriteHorizontalWrapsAndVerticalGoesDown) {
    CanvasWrite(canvas, 'H', "abc", 79, 5, 0x4F);
    EXPECT_EQ(Char(79, 5), 'a');
    EXPECT_EQ(Char(80, 5), 'b');
    // The cells are consecutive in memory: (79, 5) is at 796, so the third character goes to 800,
    // which is (1, 6).
    EXPECT_EQ(Char(1, 6), 'c');
    EXPECT_EQ(Attr(1, 6), 0x4F);
    CanvasWrite(canvas, 'v', "xyz", 10, 2, 0x1E);
    EXPECT_EQ(Char(10, 2), 'x');
    EXPECT_EQ(Char(10, 3), 'y');
    EXPECT_EQ(Char(10, 4), 'z');
    EXPECT_EQ(Attr(10, 4), 0x1E);
    EXPECT_EQ(Char(11, 2), 0);
}

TEST_F(CanvasTest, FillSetsCharacterAndAttributeOfTheRectangleOnly) {
    CanvasFill(canvas, 3, 2, 5, 4, '\xB0', 0x71);
    for (int y = 1; y <= 5; ++y) {
        for (int x = 1; x <= 80; ++x) {
            // Both corners belong to the rectangle.
            const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
            ASSERT_EQ(Char(x, y), inside ? 0xB0 : 0) << x << "," << y;
            ASSERT_EQ(Attr(x, y), inside ? 0x71 : 0) << x << "," << y;
        }
    }
}

TEST_F(CanvasTest, PaintKeepsEveryCharacter) {
    CanvasWrite(canvas, 'H', "abcdef", 10, 10, 0x07);
    CanvasWrite(canvas, 'H', "ghijkl", 10, 11, 0x07);
    CanvasPaint(canvas, 11, 10, 13, 11, 0x2E);
    EXPECT_EQ(Char(11, 10), 'b');
    EXPECT_EQ(Char(13, 11), 'j');
    EXPECT_EQ(Attr(11, 10), 0x2E);
    EXPECT_EQ(Attr(13, 11), 0x2E);
    // Columns 10 and 14 border the painted columns 11 to 13 and must keep the attribute they were
    // written with.
    EXPECT_EQ(Attr(10, 10), 0x07);
    EXPECT_EQ(Attr(14, 11), 0x07);
}

TEST_F(CanvasTest, NothingLandsOutsideTheImage) {
    CanvasWrite(canvas, 'H', std::string(255, 'L'), 1, 24, 0x4F);  // 255 cells from row 24
    // Rows 23 to 25 take "123"; the last two characters fall below the image and are dropped.
    CanvasWrite(canvas, 'V', "12345", 30, 23, 0x4F);
    CanvasWrite(canvas, 'H', "xy", 0, 1, 0x4F);  // the cell before (1, 1) lies outside
    CanvasWrite(canvas, 'H', "far", 200, 200, 0x4F);
    // Must follow the long row of L to show on top of it. Columns 81 to 90 continue as 1 to 10 of
    // the next row, so column 85 of row 24 becomes (5, 25), while column 30 keeps its '3'.
    CanvasFill(canvas, 70, 20, 90, 60, '#', 0x4F);
    CanvasPaint(canvas, 1, 1, 255, 255, 0x1F);
    CanvasFill(canvas, 1, 0, 3, 0, '#', 0x4F);  // row 0 lies before the image
    ExpectGuardsIntact();
    EXPECT_EQ(Char(20, 24), 'L');
    EXPECT_EQ(Char(20, 25), 'L');
    EXPECT_EQ(Char(80, 25), '#');
    EXPECT_EQ(Char(5, 25), '#') << "columns past 80 go on in the next row";
    EXPECT_EQ(Char(30, 25), '3');
    EXPECT_EQ(Char(1, 1), 'y');
    EXPECT_EQ(Attr(1, 1), 0x1F);
}

TEST_F(CanvasTest, LeavesTheScreenCursorAndAdapterAlone) {
    BootColor();
    GotoXY(5, 6);
    const std::vector<std::uint8_t> before(Screen(), Screen() + kScreenBytes);
    // Moves the clock out of the retrace, where a colour adapter wait would take measurable time.
    // The time is read afterwards, so this delay does not count.
    Delay(5);
    const std::uint64_t time = MachineMicros();
    CanvasWrite(canvas, 'H', "text", 1, 1, 0x4F);
    CanvasFill(canvas, 1, 1, 80, 25, 'x', 0x4F);
    CanvasPaint(canvas, 1, 1, 80, 25, 0x4F);
    CanvasFrame(canvas, 1, 1, 80, 25, 2, 0x4F);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Screen()));
    EXPECT_EQ(CursorCell(), std::make_pair(5, 6));
    EXPECT_EQ(MachineMicros(), time) << "no retrace wait";
}

}  // namespace
