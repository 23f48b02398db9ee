// The row below the screen: the drives on the left, the diskette keys on the right, a drive
// list that does not fit cut after its last whole drive.
#include <gtest/gtest.h>

#include "machine/terminal/terminal.h"

namespace {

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

}  // namespace
