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

// A screen of blanks on black shows nothing and is not printed again; a character, a coloured
// ground, reverse video or an underline is something to see.
TEST(TerminalFinalScreen, AScreenOfBlanksShowsNothing) {
    const struct {
        std::uint8_t code;
        std::uint8_t attribute;
        bool mono;
        bool nothing;
    } cases[] = {
        {' ', 0x07, false, true}, {0, 0x0F, false, true},  {0xFF, 0x87, false, true}, {'x', 0x00, true, true},
        {'x', 0x07, false, false}, {' ', 0x17, false, false}, {' ', 0x70, true, false}, {' ', 0x01, true, false},
    };
    for (const auto& c : cases) {
        auto cells = Screen(' ', 0x07);
        cells[1000] = c.code;
        cells[1001] = c.attribute;
        ScreenView view;
        view.cells = cells.data();
        view.mono = c.mono;
        EXPECT_EQ(ScreenShowsNothing(view), c.nothing) << int(c.code) << " " << int(c.attribute);
    }
}

}  // namespace
