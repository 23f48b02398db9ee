// Copying the screen into a canvas and back, on both adapters: the bytes, the retrace waits of
// the colour adapter and the display switched on again after a restore.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

void FillPattern(std::uint8_t* bytes, int seed) {
    for (int k = 0; k < kScreenBytes; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + seed);
}

class SaveRestoreTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { GetParam() ? BootMono() : BootColor(); }
};

TEST_P(SaveRestoreTest, SaveCopiesTheScreenAndRestoreShowsTheCanvas) {
    FillPattern(Screen(), 1);
    Canvas canvas;
    std::memset(canvas.bytes, 0, sizeof canvas.bytes);
    SaveScreen(canvas);
    EXPECT_EQ(std::memcmp(canvas.bytes, Screen(), kScreenBytes), 0);

    FillPattern(canvas.bytes, 2);
    RestoreScreen(canvas);
    EXPECT_EQ(std::memcmp(canvas.bytes, Screen(), kScreenBytes), 0);
}

TEST_P(SaveRestoreTest, SaveThenRestoreLeavesTheScreenAsItWas) {
    FillPattern(Screen(), 3);
    const std::vector<std::uint8_t> before(Screen(), Screen() + kScreenBytes);
    Canvas canvas;
    SaveScreen(canvas);
    RestoreScreen(canvas);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Screen()));
}

INSTANTIATE_TEST_SUITE_P(Adapters, SaveRestoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mono" : "Color"; });

TEST(SaveRestoreTiming, MonochromeNeverWaits) {
    BootMono();
    Delay(5);
    const std::uint64_t before = MachineMicros();
    Canvas canvas;
    SaveScreen(canvas);
    RestoreScreen(canvas);
    EXPECT_EQ(MachineMicros(), before);
}

// From outside a retrace the first poll ends where the next retrace starts; every later poll
// falls within it and costs 1 us.
TEST(SaveRestoreTiming, ColorSaveWaitsBeforeEachOfTenChunks) {
    BootColor();
    Delay(5);
    Canvas canvas;
    SaveScreen(canvas);
    EXPECT_EQ(MicrosIntoFrame(), 9u);
}

TEST(SaveRestoreTiming, ColorRestoreWaitsOnceAndSwitchesTheDisplayBackOn) {
    BootColor();
    PortOut(0x3D8, 0x21);  // display off, as a restore leaves it while it copies
    Delay(5);
    Canvas canvas;
    std::memset(canvas.bytes, 0, sizeof canvas.bytes);
    RestoreScreen(canvas);
    EXPECT_EQ(MicrosIntoFrame(), 0u);
    EXPECT_EQ(PortIn(0x3D8), 0x29);
}

}  // namespace
