// The key wait: the canvas shown, one key taken, the cursor left where the dialog put it.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/console.h"
#include "machine/video.h"
#include "panels/panels.h"
#include "screen/screen.h"
#include "support/machine_testing.h"
#include "unit/panels/panel_fixture.h"

namespace {

using panels_test::PanelTest;

// WaitKey shows the canvas and takes one key: typed-ahead keys are thrown away, an extended
// key leaves its scan code, nothing is upper-cased, and the cursor stays where it was put.
TEST_F(PanelTest, WaitKeyShowsTheCanvasAndTakesTheNextKey) {
    struct Case {
        const char* keys;
        std::uint8_t lastKey;
    };
    const Case cases[] = {{"y", 'y'}, {"<F1>", 0x3B}, {"<now>xy", 'y'}, {"<now><F1>n", 'n'}};
    for (const Case& c : cases) {
        StartMachineForTest({{"DOSPC_KEYS", c.keys}});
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
