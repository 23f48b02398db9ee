// The hardware cursor's shapes, and the adapter test that decides whether the colour question
// is asked.
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

std::pair<int, int> CursorLines() {
    std::uint8_t start = 0;
    std::uint8_t end = 0;
    BiosGetCursorType(start, end);
    return {start, end};
}

TEST(Cursor, HideSwitchesItOffAndShowGivesTheAdapterUnderline) {
    struct Case {
        bool mono;
        std::pair<int, int> underline;
    };
    for (const Case& c : {Case{false, {0x06, 0x07}}, Case{true, {0x0C, 0x0D}}}) {
        c.mono ? BootMono() : BootColor();
        BiosSetCursorType(0x00, 0x07);  // a block cursor, as another program might leave it
        HideCursor();
        EXPECT_EQ(CursorLines(), std::make_pair(0x20, 0x00));
        ShowCursor();
        EXPECT_EQ(CursorLines(), c.underline) << (c.mono ? "mono" : "colour");
    }
}

TEST(Adapter, MonochromeOnlyWhenTheEquipmentWordSaysSo) {
    BootColor();
    EXPECT_FALSE(IsMonoAdapter());
    BootMono();
    EXPECT_TRUE(IsMonoAdapter());
}

}  // namespace
