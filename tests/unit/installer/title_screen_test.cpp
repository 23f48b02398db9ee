// The display question of the title screen: which keys choose colour, what is echoed beside
// the question, and what the canvas keeps of the screen for the panels drawn over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "installer/installer.h"
#include "machine/video.h"
#include "screen/screen.h"
#include "support/machine_testing.h"

namespace {

std::uint8_t ScreenCell(int x, int y, int byte) {
    return VideoMemory(BiosVideoMode() == 7 ? kMonoSegment : kColorSegment)[CellOffset(x, y) + byte];
}

struct AnswerCase {
    const char* display;
    const char* keys;
    bool colorMode;
    std::uint8_t lastKey;
    std::uint8_t echo;  // the character at (58, 21) afterwards
};

TEST(TitleScreen, TheAnswerSetsTheDisplayModeAndIsEchoedOnAColourAdapterOnly) {
    const AnswerCase cases[] = {
        {"color", "y", true, 'y', 'y'},
        {"color", "Y", true, 'Y', 'Y'},
        {"color", "n", false, 'n', 'n'},
        {"color", "<Enter>", false, 13, ' '},  // a carriage return moves the cursor, prints nothing
        {"color", "<Esc>", false, 27, 27},
        {"color", "<F1>", false, 0x3B, 0x3B},  // the scan code is what is left and echoed
        {"mono", "y", false, 'y', ' '},
        {"mono", "<F1>", false, 0x3B, ' '},
    };
    for (const AnswerCase& c : cases) {
        const std::string mode = std::string(c.display) + " " + c.keys;
        StartMachineForTest({{"DOSPC_DISPLAY", c.display}, {"DOSPC_KEYS", c.keys}});
        Canvas canvas{};
        state.screenBuf = &canvas;
        state.colorMode = !c.colorMode;
        TitleScreen();

        EXPECT_EQ(state.colorMode, c.colorMode) << mode;
        EXPECT_EQ(state.lastKey, c.lastKey) << mode;
        EXPECT_EQ(ScreenCell(58, 21, 0), c.echo) << mode;
        // The screen was saved before the echo: later panels must not carry it.
        EXPECT_EQ(canvas.bytes[CellOffset(58, 21)], ' ') << mode;
        // The key came during the first pause, before any letter changed colour.
        for (int y = 5; y <= 10; ++y) {
            for (int x = 9; x <= 71; ++x) ASSERT_EQ(ScreenCell(x, y, 1), 0x0E) << mode << " at " << x << "," << y;
        }
        std::uint8_t start = 0;
        std::uint8_t end = 0;
        BiosGetCursorType(start, end);
        EXPECT_EQ(start & 0x20, 0) << "the cursor is on again: " << mode;
    }
}

}  // namespace
