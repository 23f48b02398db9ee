// Text video: the mode byte, the equipment word and the segment that answers in each display
// mode, the cursor services, and the retrace and display-enable bits of the colour adapter.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "support/machine_testing.h"

namespace {

TEST(Video, TheDisplaySettingChoosesModeEquipmentAndSegment) {
    const struct {
        const char* display;
        std::uint8_t mode;
        std::uint16_t equipmentBits;
        std::uint16_t shown;
        std::uint16_t other;
        std::uint8_t cursorStart;
    } cases[] = {{"color", 3, 0x20, kColorSegment, kMonoSegment, 6}, {"mono", 7, 0x30, kMonoSegment, kColorSegment, 12}};
    for (const auto& item : cases) {
        StartMachineForTest({{"DOSPC_DISPLAY", item.display}});
        EXPECT_EQ(BiosVideoMode(), item.mode) << item.display;
        EXPECT_EQ(BiosEquipmentWord() & 0x30, item.equipmentBits) << item.display;
        VideoMemory(item.other)[0] = 'X';  // no adapter at that segment
        EXPECT_EQ(VideoMemory(item.shown)[0], ' ') << item.display;
        VideoMemory(item.shown)[2] = 'A';
        GotoXY(2, 1);
        ConsoleWrite("B");  // the console writes into the same image
        EXPECT_EQ(VideoMemory(item.shown)[2], 'B') << item.display;
        std::uint8_t start = 0, end = 0;
        BiosGetCursorType(start, end);
        EXPECT_EQ(start, item.cursorStart) << item.display;
    }
}

TEST(Video, CursorTypeAndPosition) {
    StartMachineForTest();
    BiosSetCursorType(0x20, 0x07);
    BiosSetCursorPos(24, 79);
    std::uint8_t a = 0, b = 0;
    BiosGetCursorType(a, b);
    EXPECT_EQ(a, 0x20);
    EXPECT_EQ(b, 0x07);
    BiosGetCursorPos(a, b);
    EXPECT_EQ(a, 24);
    EXPECT_EQ(b, 79);
    EXPECT_EQ(WhereX(), 80);
    EXPECT_EQ(WhereY(), 25);
}

TEST(Video, ReadingTheStatusPortWaitsForTheNextRetraceOnMachineTime) {
    StartMachineForTest();
    Delay(5);  // well inside a frame
    EXPECT_FALSE(PortIn(0x3DA) & 0x08);
    EXPECT_EQ(MachineMicros(), 16666u);  // the read waited for the next 60 Hz retrace
    EXPECT_TRUE(PortIn(0x3DA) & 0x08);
    EXPECT_EQ(MachineMicros(), 16666u);
    EXPECT_TRUE(PortIn(0x3DA) & 0x08);  // still in it: no further wait
    EXPECT_LT(MachineMicros(), 16666u + 10);
    for (int frame = 0; frame < 60; ++frame) {
        while (PortIn(0x3DA) & 0x08) {
        }
        while (!(PortIn(0x3DA) & 0x08)) {
        }
    }
    EXPECT_NEAR(static_cast<double>(MachineMicros()), 1'016'666.0, 1000.0);  // 60 frames a second
}

TEST(Video, TheModeControlPortKeepsTheDisplayEnableBit) {
    StartMachineForTest();
    EXPECT_EQ(PortIn(0x3D8) & 0x08, 0x08);
    PortOut(0x3D8, 0x21);
    EXPECT_EQ(PortIn(0x3D8), 0x21);
    PortOut(0x3D8, 0x29);
    EXPECT_EQ(PortIn(0x3D8), 0x29);
}

}  // namespace
