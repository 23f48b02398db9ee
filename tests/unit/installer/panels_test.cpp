// The message panel in both display modes, and the prompt attributes.
#include <gtest/gtest.h>

#include <cstring>

#include "installer/installer.h"
#include "machine/console.h"
#include "support/machine_testing.h"
#include "machine/video.h"
#include "screen/screen.h"

namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(canvas.bytes, 0xEE, sizeof canvas.bytes);  // a pattern ShowPanel never writes
        // The state is global and outlives each test, so it must point at this test's canvas
        // before anything is drawn.
        state.screenBuf = &canvas;
    }
    void UseMode(bool color) {
        // The mode goes first, because SetColorScheme takes no argument and finds it in the state.
        state.colorMode = color;
        SetColorScheme();
    }
    // Columns and rows count from 1. A cell is two bytes, the character and then its attribute.
    std::uint8_t Char(int x, int y) const { return canvas.bytes[CellOffset(x, y)]; }
    std::uint8_t Attr(int x, int y) const { return canvas.bytes[CellOffset(x, y) + 1]; }
    Canvas canvas;
};

TEST_F(PanelTest, ColorPanelHasBodyShadowAndBlueGround) {
    UseMode(true);
    ShowPanel(24, 14, 56, 22);
    // In color the ground starts one row above the panel, at 13 for a panel from row 14. In
    // monochrome the top is the panel's own row.
    EXPECT_EQ(state.panelTop, 13);
    EXPECT_EQ(state.hiliteAttr, 0x70);
    EXPECT_EQ(state.barAttr, 0x4F);
    for (int y = 13; y <= 24; ++y) {
        for (int x = 2; x <= 79; ++x) {
            std::uint8_t ch = ' ';
            std::uint8_t attr = 0x10;
            // The body is tested first and the shadow after it. The shadow lies one column to the
            // right and one row below, and starts one column in. Its half blocks, 0xDC at the top
            // and 0xDF along the bottom, make it look half a row high there. It keeps attribute
            // 0x10, black on the blue ground.
            if (x >= 24 && x <= 56 && y >= 14 && y <= 22) {
                attr = 0x70;
            } else if (x == 57 && y == 14) {
                ch = 0xDC;
            } else if (x == 57 && y >= 15 && y <= 22) {
                ch = 0xDB;
            } else if (y == 23 && x >= 25 && x <= 57) {
                ch = 0xDF;
            }
            ASSERT_EQ(Char(x, y), ch) << x << "," << y;
            ASSERT_EQ(Attr(x, y), attr) << x << "," << y;
        }
    }
}

TEST_F(PanelTest, MonoPanelIsAFramedReverseBox) {
    UseMode(false);
    ShowPanel(24, 14, 56, 22);
    EXPECT_EQ(state.panelTop, 14);
    EXPECT_EQ(state.hiliteAttr, 0x07);
    EXPECT_EQ(state.barAttr, 0x07);
    // The frame lies outside the given columns, at 23 and 57 for 24 to 56, and one row below the
    // given bottom, but its top edge is on the given top row.
    EXPECT_EQ(Char(23, 14), 0xDA);
    EXPECT_EQ(Char(57, 14), 0xBF);
    EXPECT_EQ(Char(23, 23), 0xC0);
    EXPECT_EQ(Char(57, 23), 0xD9);
    for (int y = 14; y <= 24; ++y) {
        for (int x = 2; x <= 79; ++x) {
            if (x >= 23 && x <= 57 && y <= 23) {
                ASSERT_EQ(Attr(x, y), 0x70) << x << "," << y;
            } else {
                ASSERT_EQ(Char(x, y), ' ') << x << "," << y;
                ASSERT_EQ(Attr(x, y), 0x00) << x << "," << y;
            }
        }
    }
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(Char(x, 13), 0xEE) << "row 13 untouched";
}

TEST_F(PanelTest, NeverTouchesTheTopRowsOrTheOuterColumns) {
    // The canvas is filled once, in SetUp, and the six panels are drawn over each other. A stray
    // character from any of them is therefore still there when the cells are checked.
    for (bool color : {true, false}) {
        UseMode(color);
        ShowPanel(23, 14, 58, 22);
        ShowPanel(24, 14, 58, 23);
        ShowPanel(20, 16, 60, 18);
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                const bool outside = y <= 12 || x == 1 || x == 80 || y == 25;
                if (outside) {
                    ASSERT_EQ(Char(x, y), 0xEE) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(PanelTest, SecondPanelErasesTheFirst) {
    for (bool color : {true, false}) {
        UseMode(color);
        std::memset(canvas.bytes, 0xEE, sizeof canvas.bytes);
        ShowPanel(24, 14, 58, 23);
        // The second panel is wider but shorter, so rows 14, 15 and 19 to 23 of the first would
        // show through if they were not erased.
        ShowPanel(20, 16, 60, 18);
        Canvas narrowAfterWide = canvas;
        // The same fill as before the first drawing, so cells that no panel touches are equal in
        // both canvases and the whole buffers can be compared.
        std::memset(canvas.bytes, 0xEE, sizeof canvas.bytes);
        ShowPanel(20, 16, 60, 18);
        EXPECT_EQ(std::memcmp(canvas.bytes, narrowAfterWide.bytes, sizeof canvas.bytes), 0) << color;
    }
}

TEST_F(PanelTest, PromptAttributesByMode) {
    UseMode(true);
    SetPromptAttrs();
    // 0x02 is green on black, 0x4F bright white on red and 0x74 red on light gray. Monochrome uses
    // bright white on black for all three.
    EXPECT_EQ(state.hiliteAttr, 0x02);
    EXPECT_EQ(state.barAttr, 0x4F);
    EXPECT_EQ(state.driveAttr, 0x74);
    UseMode(false);
    SetPromptAttrs();
    EXPECT_EQ(state.hiliteAttr, 0x0F);
    EXPECT_EQ(state.barAttr, 0x0F);
    EXPECT_EQ(state.driveAttr, 0x0F);
}

// WaitKey shows the canvas and takes one key: typed-ahead keys are thrown away, an extended
// key leaves its scan code, nothing is upper-cased, and the cursor stays where it was put.
TEST_F(PanelTest, WaitKeyShowsTheCanvasAndTakesTheNextKey) {
    struct Case {
        const char* keys;
        std::uint8_t lastKey;
    };
    // In "<now>xy" the x is already waiting and is dropped, so y is taken. A waiting F1 is two
    // codes, 0 and 0x3B, and both must go, or 0x3B would be taken instead of n.
    const Case cases[] = {{"y", 'y'}, {"<F1>", 0x3B}, {"<now>xy", 'y'}, {"<now><F1>n", 'n'}};
    for (const Case& c : cases) {
        StartMachineForTest({{"DOSPC_KEYS", c.keys}});
        // Fills all 80 by 25 cells, so the comparison with video memory covers the whole screen.
        CanvasFill(canvas, 1, 1, 80, 25, 'Q', 0x1E);
        GotoXY(44, 21);
        WaitKey();
        EXPECT_EQ(state.lastKey, c.lastKey) << c.keys;
        const std::uint8_t* screen = VideoMemory(kColorSegment);
        EXPECT_EQ(std::memcmp(screen, canvas.bytes, sizeof canvas.bytes), 0) << c.keys;
        EXPECT_EQ(WhereX(), 44) << c.keys;
        EXPECT_EQ(WhereY(), 21) << c.keys;
    }
}

}  // namespace
