// The diskette prompts of the data set-up drawn into a canvas: every highlight lies exactly on
// the word or drive it is meant for, in both display modes, and the rows read as they should.
#include <gtest/gtest.h>

#include <string>

#include "panels/panels.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

namespace {

class DataPromptTest : public ::testing::Test {
protected:
    // The order matters: SetColorScheme follows the display mode, and ShowPanel must blank the
    // ground and place the box before DrawPromptPanel writes rows relative to PanelTop(). The
    // drive fills the first field; a prompt whose drives are fixed in its rows can go without one.
    void Draw(const PromptPanel& prompt, bool color, std::string_view drive = {}) {
        state.colorMode = color;
        SetColorScheme();
        state.screenBuf = &canvas;
        ShowPanel(kPromptBox);
        DrawPromptPanel(prompt, {drive});
    }
    // Both columns are included, so 31 to 32 gives the two characters of a drive.
    std::string Text(int x1, int x2, int y) const {
        std::string text;
        for (int x = x1; x <= x2; ++x) text += static_cast<char>(canvas.bytes[CellOffset(x, y)]);
        return text;
    }
    std::uint8_t Attr(int x, int y) const { return canvas.bytes[CellOffset(x, y) + 1]; }
    Canvas canvas{};
};

// Columns are absolute and inclusive. Only the colour attribute is kept, because in monochrome
// each highlight is expected as 0x0F.
struct Highlight {
    const PromptPanel* prompt;
    int offset;  // row PanelTop() + offset
    int x1;
    int x2;
    const char* covers;
    std::uint8_t colorAttr;
};

// Row text starts in column 25, so in "Insert a blank diskette into" the word "blank", nine
// characters in, covers columns 34 to 38. The key line's bar starts one column earlier, at 24.
const Highlight kHighlights[] = {
    {&kProgramDiskSwapPanel, 3, 31, 32, "B:", 0x74},
    {&kProgramDiskSwapPanel, 7, 31, 32, "B:", 0x74},
    {&kProgramDiskSwapPanel, 2, 32, 38, "program", 0x02},
    {&kProgramDiskSwapPanel, 6, 34, 38, "blank", 0x02},
    {&kProgramDiskSwapPanel, 9, 24, 49, " Hit any key when Ready   ", 0x4F},
    {&kBlankDiskPanel, 5, 34, 38, "blank", 0x02},
    {&kBlankDiskPanel, 6, 31, 32, "B:", 0x74},
    {&kBlankDiskPanel, 9, 24, 49, " Hit any key when Ready   ", 0x4F},
    {&kDistributionSwapPanel, 2, 32, 43, "distribution", 0x02},
    {&kDistributionSwapPanel, 5, 34, 38, "blank", 0x02},
    {&kDistributionSwapPanel, 6, 31, 32, "A:", 0x74},
    {&kDistributionSwapPanel, 3, 36, 37, "A:", 0x74},
    {&kDistributionSwapPanel, 9, 24, 47, " Hit any key when Ready ", 0x4F},
    {&kSampleDiskPanel, 2, 32, 43, "distribution", 0x02},
    {&kSampleDiskPanel, 5, 32, 44, "\"Sample Data\"", 0x02},
    {&kSampleDiskPanel, 9, 24, 49, " Hit any key when Ready   ", 0x4F},
    {&kSampleDiskPanel, 6, 31, 32, "A:", 0x74},
    {&kSampleDiskPanel, 3, 36, 37, "A:", 0x74},
};

TEST_F(DataPromptTest, EachHighlightCoversItsWordInBothModes) {
    for (bool color : {true, false}) {
        for (const Highlight& h : kHighlights) {
            // Each prompt is handed B:, so the entries that expect A: also show that those drives
            // are fixed text and not the field.
            Draw(*h.prompt, color, "B:");
            // Offset 9 is row 22 in colour, the last row of the body, and row 23 in monochrome.
            const int y = PanelTop() + h.offset;
            // In monochrome the key line lies on the frame's bottom line, whose blanks are frame.
            if (color || h.offset != 9) {
                EXPECT_EQ(Text(h.x1, h.x2, y), h.covers) << h.covers << " color " << color;
            }
            for (int x = h.x1; x <= h.x2; ++x) {
                ASSERT_EQ(Attr(x, y), color ? h.colorAttr : 0x0F) << h.covers << " at " << x << " color " << color;
            }
            // The cell after the highlight must still have the panel's own attribute, which
            // catches a span one column too long.
            EXPECT_EQ(Attr(h.x2 + 1, y), 0x70) << "nothing painted past " << h.covers;
        }
    }
}

TEST_F(DataPromptTest, RowsAreBlackOnThePanelAndEmptyRowsWriteNothing) {
    Draw(kSampleDiskPanel, true);
    const int top = PanelTop();
    EXPECT_EQ(Text(25, 52, top + 2), "Remove distribution diskette");
    EXPECT_EQ(Text(25, 37, top + 3), "from drive A:");
    // The range takes in the blank after "diskette", 30 columns in all.
    EXPECT_EQ(Text(25, 54, top + 5), "Insert \"Sample Data\" diskette ");
    EXPECT_EQ(Text(25, 32, top + 6), "drive A:");
    EXPECT_EQ(Text(25, 46, top + 9), "Hit any key when Ready");
    EXPECT_EQ(Attr(25, top + 2), 0x70);
    // Columns 24 to 56 are the full width of the colour body, 33 cells, so text anywhere in an
    // empty row would fail.
    for (int offset : {4, 7, 8}) EXPECT_EQ(Text(24, 56, top + offset), std::string(33, ' ')) << offset;
}

TEST_F(DataPromptTest, TheBlankDiskettePromptNamesTheDriveOfItsSituation) {
    Draw(kBlankDiskPanel, true, "A:");
    const int top = PanelTop();
    EXPECT_EQ(Text(25, 52, top + 5), "Insert a blank diskette into");
    EXPECT_EQ(Text(25, 32, top + 6), "Drive A:");
    EXPECT_EQ(Attr(31, top + 6), 0x74);
    for (int offset : {2, 3, 4}) EXPECT_EQ(Text(24, 56, top + offset), std::string(33, ' ')) << offset;

    // This prompt goes over the previous one in the same canvas and gets no drive, yet must read
    // B:. The box and mode are unchanged, so top still holds.
    Draw(kProgramDiskSwapPanel, true);
    EXPECT_EQ(Text(25, 53, top + 2), "Remove program diskette from ");
    EXPECT_EQ(Text(25, 52, top + 6), "Insert a blank diskette into");
    EXPECT_EQ(Text(25, 32, top + 7), "drive B:");
}

}  // namespace
