// Prompt panels drawn cell by cell: their rows black on the panel or in their own attribute and
// centred where they say so, the run-time drives in their fields, the highlights in the
// attribute of the display, and no other cell touched.
#include <gtest/gtest.h>

#include <string>

#include "panels/panels.h"
#include "screen/screen.h"
#include "unit/panels/panel_fixture.h"

namespace {

using panels_test::PanelTest;

// A centred title in an attribute of its own, two rows, two drive fields (the second in an
// attribute of its own), a highlight of each prompt attribute and one painted on a colour display
// only; the unused slots of the record must paint nothing.
constexpr PromptPanel kPanel{
    .rows = {{1, "TITLE", {0xCF, 0x87}, 24, 33}, {3, "Put the old diskette"}, {7, "into drive "}},
    .spans = {{3, 33, 35, kPromptHilite},
              {7, 36, 37, kPromptDrive},
              {9, 24, 30, kPromptBar},
              {5, 24, 56, {0x47, 0x47}, true}},
    .fields = {{7, 36}, {8, 30, {0x0A, 0x0F}}},
};

TEST_F(PanelTest, DrawsTheRowsTheDriveAndTheHighlightsAndNothingElse) {
    struct Mode {
        bool color;
        std::uint8_t hilite;
        std::uint8_t drive;
        std::uint8_t bar;
        std::uint8_t title;
        std::uint8_t field;
    };
    for (const Mode& mode : {Mode{true, 0x02, 0x74, 0x4F, 0xCF, 0x0A}, Mode{false, 0x0F, 0x0F, 0x0F, 0x87, 0x0F}}) {
        UseMode(mode.color);
        ShowPanel(kPromptBox);
        Canvas expected = canvas;
        const int top = PanelTop();
        const auto put = [&](int x, int y, std::string_view text, std::uint8_t attr = 0x70) {
            for (char ch : text) {
                expected.bytes[CellOffset(x, y)] = static_cast<std::uint8_t>(ch);
                expected.bytes[CellOffset(x++, y) + 1] = attr;
            }
        };
        const auto paint = [&](int x1, int x2, int y, std::uint8_t attr) {
            for (int x = x1; x <= x2; ++x) expected.bytes[CellOffset(x, y) + 1] = attr;
        };
        put(24, top + 1, std::string(14, ' ') + "TITLE" + std::string(14, ' '), mode.title);
        put(25, top + 3, "Put the old diskette");
        put(25, top + 7, "into drive D:");
        put(30, top + 8, "B:", mode.field);
        paint(33, 35, top + 3, mode.hilite);
        paint(36, 37, top + 7, mode.drive);
        paint(24, 30, top + 9, mode.bar);
        if (mode.color) paint(24, 56, top + 5, 0x47);

        DrawPromptPanel(kPanel, {"D:", "B:"});
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                ASSERT_EQ(Char(x, y), expected.bytes[CellOffset(x, y)]) << x << "," << y << " color " << mode.color;
                ASSERT_EQ(Attr(x, y), expected.bytes[CellOffset(x, y) + 1]) << x << "," << y << " color " << mode.color;
            }
        }
    }
}

}  // namespace
