// Framed boxes: into the canvas, blanked, framed and with their rows centred where they say so;
// on the screen, whose rows written through the console land on the same cells as rows written
// as cells, and leave the console in their colours with the cursor after the last.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/console.h"
#include "panels/panels.h"
#include "screen/screen.h"
#include "support/machine_testing.h"
#include "unit/panels/panel_fixture.h"
#include "unit/screen/screen_fixture.h"

namespace {

using panels_test::PanelTest;

TEST_F(PanelTest, ABoxInTheCanvasIsBlankedFramedAndWritten) {
    constexpr FramedBox kBox{
        .frame = {10, 5, 30, 8},
        .style = 2,
        .frameAttr = {0x1F, 0x0F},
        .cleared = true,
        .clearAttr = {0x1E, 0x07},
        .rows = {{6, "MID", {0x1E, 0x07}, 11, 19}},
    };
    for (bool color : {true, false}) {
        UseMode(color);
        DrawBox(kBox);
        EXPECT_EQ(Char(10, 5), 0xC9) << color;  // double top-left corner
        EXPECT_EQ(Attr(30, 8), color ? 0x1F : 0x0F) << color;
        EXPECT_EQ(Char(19, 6), 'M') << "centred in 19 columns from 11";
        EXPECT_EQ(Char(11, 7), ' ');
        EXPECT_EQ(Attr(11, 7), color ? 0x1E : 0x07) << "the inside blanked";
        EXPECT_EQ(Char(9, 5), 0xEE) << "nothing outside the box";
        EXPECT_EQ(Char(31, 8), 0xEE);
    }
}

TEST(FramedBox, RowsThroughTheConsoleLandOnTheCellsOfRowsWrittenAsCells) {
    StartMachineForTest({{"DOSPC_DISPLAY", "color"}});
    state.colorMode = true;
    FramedBox box{
        .frame = {9, 14, 43, 17},
        .style = 2,
        .frameAttr = {0x4F, 0x0F},
        .rows = {{15, " the first row ", {0x4F, 0x0F}, 10}, {16, " and the second ", {0x4F, 0x0F}, 10}},
    };
    ShowBox(box);
    std::uint8_t asCells[kScreenBytes];
    std::memcpy(asCells, screen_test::Screen(), kScreenBytes);

    ScreenClear(1, 1, 80, 25, 0x07);
    TextColor(7);
    TextBackground(0);
    box.rowsThroughConsole = true;
    ShowBox(box);
    EXPECT_EQ(std::memcmp(asCells, screen_test::Screen(), kScreenBytes), 0);
    EXPECT_EQ(TextAttribute(), 0x4F) << "the console keeps the colours of the last row";
    EXPECT_EQ(WhereX(), 26);
    EXPECT_EQ(WhereY(), 16);
}

}  // namespace
