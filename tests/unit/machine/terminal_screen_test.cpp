// What the terminal host prints outside curses and beside the screen: the last screen left on
// the terminal with the cursor put back, the status row, and the pacing of machine time.
#include <gtest/gtest.h>

#include <array>

#include "machine/terminal_host.h"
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

TEST(TerminalFinalScreen, RowsWithColoursThenCursorBack) {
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
    EXPECT_EQ(Count(text, "\r\n"), 24u);  // 25 rows, no scroll after the last
    EXPECT_TRUE(text.ends_with("\x1b[0m\r\x1b[4A\x1b[57C")) << text.substr(text.size() - 20);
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
    EXPECT_TRUE(text.ends_with("\x1b[0m\r"));  // cursor on the last row, column 1
}

TEST(TerminalStatusRow, DrivesLeftKeysRight) {
    const std::string row = StatusRowText("A: dist  B: blank1  C: /tmp/c", 80);
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(row.rfind(" A: dist  B: blank1  C: /tmp/c ", 0), 0u);
    EXPECT_NE(row.find("F11"), std::string::npos);
    EXPECT_NE(row.find("F12"), std::string::npos);
    const std::string longRow = StatusRowText(std::string(200, 'x'), 80);
    EXPECT_EQ(longRow.size(), 80u);
    EXPECT_NE(longRow.find("F11"), std::string::npos);  // the keys stay, the drives are cut
    // A cut drive list ends after its last whole drive, marked, and never runs into the keys.
    const std::string cut = StatusRowText("A: a-distribution  B: b-program40  C: /work/main/demo/floppy/c", 80);
    EXPECT_EQ(cut.size(), 80u);
    EXPECT_EQ(cut.rfind(" A: a-distribution  B: b-program40...", 0), 0u);
    EXPECT_NE(cut.find("   F11/F12"), std::string::npos);
}

TEST(TerminalPacing, ShortCostsGatherLongOnesSleepAtOnce) {
    RealTimePacer pacer;
    PacerStart(pacer);
    std::uint64_t slept = 0;
    int sleeps = 0;
    for (int test = 0; test < 1000; ++test) {  // 1000 keyboard tests of 100 us
        const std::uint64_t sleep = PacerOwe(pacer, 100);
        if (sleep > 0) ++sleeps;
        slept += sleep;
    }
    EXPECT_EQ(slept, 100000u);
    EXPECT_EQ(sleeps, 10);  // in steps of 10 ms
    EXPECT_EQ(PacerOwe(pacer, 100), 0u);
    EXPECT_EQ(PacerOwe(pacer, 75000), 75100u);  // a tone's length, with what was owed
}

}  // namespace
