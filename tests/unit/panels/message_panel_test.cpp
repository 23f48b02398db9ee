// The message panel in both display modes: what it draws, and what it never touches.
#include <gtest/gtest.h>

#include <cstring>

#include "panels/panels.h"
#include "screen/screen.h"
#include "unit/panels/panel_fixture.h"

namespace {

using panels_test::PanelTest;

// Works out the one character and attribute each cell of the ground must hold, over rows 13 to 24
// and columns 2 to 79, so a stray cell fails just as a missing one does.
TEST_F(PanelTest, ColorPanelHasBodyShadowAndBlueGround) {
    UseMode(true);
    ShowPanel(kPromptBox);
    EXPECT_EQ(PanelTop(), 13);
    for (int y = 13; y <= 24; ++y) {
        for (int x = 2; x <= 79; ++x) {
            std::uint8_t ch = ' ';
            std::uint8_t attr = 0x10;
            if (x >= 24 && x <= 56 && y >= 14 && y <= 22) {
                attr = 0x70;
            } else if (x == 57 && y == 14) {
                // The shadow lies one column right of the body and half a row lower: a lower half
                // block beside row 14, full blocks beside rows 15 to 22, upper half blocks in row
                // 23.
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
    ShowPanel(kPromptBox);
    // The frame's top line is row 14 itself, while in colour PanelTop() is the blank row above the
    // body.
    EXPECT_EQ(PanelTop(), 14);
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
    // SetUp fills the pattern once for both modes, so a stray character from an earlier panel
    // still shows in the later checks.
    for (bool color : {true, false}) {
        UseMode(color);
        ShowPanel({23, 14, 58, 22});
        ShowPanel({24, 14, 58, 23});
        ShowPanel({20, 16, 60, 18});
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
        // The first box reaches row 23 and the second ends at row 18, so leftovers would show
        // below it. The reference is the second box drawn alone on a fresh pattern.
        ShowPanel({24, 14, 58, 23});
        ShowPanel({20, 16, 60, 18});
        Canvas narrowAfterWide = canvas;
        std::memset(canvas.bytes, 0xEE, sizeof canvas.bytes);
        ShowPanel({20, 16, 60, 18});
        EXPECT_EQ(std::memcmp(canvas.bytes, narrowAfterWide.bytes, sizeof canvas.bytes), 0) << color;
    }
}

}  // namespace
