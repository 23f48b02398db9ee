// The program's heap: mark and release, and running out as run-time error 203.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Read;

TEST(Heap, MarkAndReleaseReuseTheArena) {
    StartMachineForTest();
    const HeapMarker mark = HeapMark();
    EXPECT_EQ(mark, 0);
    auto* canvas = static_cast<std::uint8_t*>(HeapAlloc(4000));
    // The odd size brings out the rounding: 3 bytes take up 8, so the mark reads 4000 + 8 = 4008.
    auto* second = static_cast<std::uint8_t*>(HeapAlloc(3));
    EXPECT_EQ(second - canvas, 4000);
    EXPECT_EQ(HeapMark(), 4008);  // blocks are kept 8-byte aligned
    // Going back to mark 0 gives up both blocks at once, so the next block starts where canvas
    // did.
    HeapRelease(mark);
    EXPECT_EQ(HeapAlloc(4000), canvas);
    EXPECT_NE(HeapAlloc(4000), nullptr);  // exactly the 8,000 bytes
}

TEST(Heap, RunningOutIsRunTimeError203) {
    const std::string dir = MakeTestDirectory("heap");
    // The block runs in a child process, so its screen comes back through a file; 4000 + 4001 asks
    // for one byte more than the 8,000.
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_SCREEN", dir + "/screen.bin"}});
            HeapAlloc(4000);
            HeapAlloc(4001);
        },
        ::testing::ExitedWithCode(203), "");
    const std::string screen = Read(dir + "/screen.bin");
    ASSERT_EQ(screen.size(), 4000u);
    std::string row;
    // Characters sit at even offsets, here 0 to 60, which gives the message's 31 characters.
    for (int x = 0; x < 31; ++x) row += screen[x * 2];
    EXPECT_EQ(row, "Runtime error 203 at 0000:0000.");
}

}  // namespace
