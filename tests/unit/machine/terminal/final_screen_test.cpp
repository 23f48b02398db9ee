// The last screen left on the terminal after curses, in its colours, the cursor below it.
#include <gtest/gtest.h>

#include <array>

#include "machine/terminal/terminal.h"
#include "machine/video.h"

namespace {

std::array<std::uint8_t, kScreenBytes> Screen(std::uint8_t code, std::uint8_t attribute) {
    std::array<std::uint8_t, kScreenBytes> cells{};
    for (int i = 0; i < kScreenBytes; i += 2) {
        cells[i] = code;
        cells[i + 1] = attribute;
    }
    return cells;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(TerminalFinalScreen, RowsWithColoursThenTheLineBelow) {
    auto cells = Screen(' ', 0x07);
    cells[0] = 0xC9;  // top-left double corner in yellow on blue
    cells[1] = 0x1E;
    cells[2] = 'A';
    ScreenView view;
    view.cells = cells.data();
    view.cursorRow = 20;
    view.cursorColumn = 57;
    const std::string text = FinalScreenText(view, ColorDepth::Sixteen, true);
    EXPECT_EQ(text.rfind("\x1b[0;93;44m\xE2\x95\x94\x1b[0;37;40mA ", 0), 0u);
    // 25 rows, each ended: whatever follows starts on the line below, never inside the screen,
    // wherever the program left its cursor.
    EXPECT_EQ(Count(text, "\r\n"), 25u);
    EXPECT_TRUE(text.ends_with("\x1b[0m\r\n")) << text.substr(text.size() - 20);
    EXPECT_EQ(text.find("\x1b[4A"), std::string::npos);
}

TEST(TerminalFinalScreen, MonochromeAndPlainText) {
    auto cells = Screen(0xCD, 0x70);
    cells[1] = 0x00;  // invisible: a blank
    ScreenView view;
    view.cells = cells.data();
    view.mono = true;
    view.cursorRow = 24;
    const std::string text = FinalScreenText(view, ColorDepth::Eight, false);
    EXPECT_EQ(text.rfind("\x1b[0;37;40m \x1b[0;7;37;40m---", 0), 0u);
    EXPECT_TRUE(text.ends_with("\x1b[0m\r\n"));
}

}  // namespace
