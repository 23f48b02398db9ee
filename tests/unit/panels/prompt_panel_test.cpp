// Prompt panels: the prompt attributes of each display, and a panel drawn cell by cell: its
// rows black on the panel, the run-time drive in its field, the highlights in their roles, and
// no other cell touched.
#include <gtest/gtest.h>

#include <string>

#include "panels/panels.h"
#include "screen/screen.h"
#include "unit/panels/panel_fixture.h"

namespace {

using panels_test::PanelTest;

TEST_F(PanelTest, PromptAttributesByMode) {
    UseMode(true);
    SetPromptAttrs();
    EXPECT_EQ(state.hiliteAttr, 0x02);
    EXPECT_EQ(state.barAttr, 0x4F);
    EXPECT_EQ(state.driveAttr, 0x74);
    UseMode(false);
    SetPromptAttrs();
    EXPECT_EQ(state.hiliteAttr, 0x0F);
    EXPECT_EQ(state.barAttr, 0x0F);
    EXPECT_EQ(state.driveAttr, 0x0F);
}

// Two rows, a drive field at the end of the second, and a highlight of each role; the unused
// slots of the record must paint nothing.
constexpr PromptPanel kPanel{
    .rows = {{3, "Put the old diskette"}, {7, "into drive "}},
    .spans = {{3, 33, 35, PromptRole::Hilite}, {7, 36, 37, PromptRole::Drive}, {9, 24, 30, PromptRole::Bar}},
    .drive = {7, 36},
};

TEST_F(PanelTest, DrawsTheRowsTheDriveAndTheHighlightsAndNothingElse) {
    struct Mode {
        bool color;
        std::uint8_t hilite;
        std::uint8_t drive;
        std::uint8_t bar;
    };
    for (const Mode& mode : {Mode{true, 0x02, 0x74, 0x4F}, Mode{false, 0x0F, 0x0F, 0x0F}}) {
        UseMode(mode.color);
        ShowPanel(kPromptBox);
        Canvas expected = canvas;
        const int top = state.panelTop;
        const auto put = [&](int x, int y, std::string_view text) {
            for (char ch : text) {
                expected.bytes[CellOffset(x, y)] = static_cast<std::uint8_t>(ch);
                expected.bytes[CellOffset(x++, y) + 1] = 0x70;
            }
        };
        const auto paint = [&](int x1, int x2, int y, std::uint8_t attr) {
            for (int x = x1; x <= x2; ++x) expected.bytes[CellOffset(x, y) + 1] = attr;
        };
        put(25, top + 3, "Put the old diskette");
        put(25, top + 7, "into drive D:");
        paint(33, 35, top + 3, mode.hilite);
        paint(36, 37, top + 7, mode.drive);
        paint(24, 30, top + 9, mode.bar);

        DrawPromptPanel(kPanel, "D:");
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                ASSERT_EQ(Char(x, y), expected.bytes[CellOffset(x, y)]) << x << "," << y << " color " << mode.color;
                ASSERT_EQ(Attr(x, y), expected.bytes[CellOffset(x, y) + 1]) << x << "," << y << " color " << mode.color;
            }
        }
        EXPECT_EQ(state.hiliteAttr, mode.hilite);
        EXPECT_EQ(state.driveAttr, mode.drive);
    }
}

}  // namespace
