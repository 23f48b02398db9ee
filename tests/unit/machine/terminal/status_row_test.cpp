// The row below the screen: the drives on the left, then the box of diskettes, the diskette keys
// on the right, as wide as the terminal; what does not fit said ever shorter before any drive is
// cut, the diskettes' places last, the box before the drives; the same words for the title.
#include <gtest/gtest.h>

#include "machine/terminal/terminal.h"

namespace {

DriveView Diskette(char letter, std::string name, int inserted, int count) {
    DriveView drive;
    drive.letter = letter;
    drive.diskette = true;
    drive.name = name;
    drive.folder = name;
    drive.inserted = inserted;
    drive.count = count;
    return drive;
}

DriveView HardDisk(char letter, std::string path) {
    DriveView drive;
    drive.letter = letter;
    drive.name = path;
    drive.folder = path.substr(path.rfind('/') + 1);
    return drive;
}

TEST(TerminalStatusRow, DrivesLeftKeysRight) {
    const std::string row =
        StatusRowText({Diskette('A', "dist", 1, 1), Diskette('B', "blank1", 1, 2), HardDisk('C', "/tmp/c")}, 80);
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(row.rfind(" A: dist  B: blank1 1/2  C: /tmp/c ", 0), 0u) << row;
    EXPECT_TRUE(row.ends_with("F11/F12 or Shift-F11/F12: swap A:/B: ")) << row;
}

TEST(TerminalStatusRow, EveryDriveInAShorterFormBeforeAnyIsCut) {
    const DriveView a = Diskette('A', "a-distribution", 1, 3);
    DriveView b = Diskette('B', "b-prog", 2, 3);
    b.writeProtected = true;
    const DriveView c = HardDisk('C', "/work/somebody/checkout/demo/floppy/c");
    const struct {
        std::vector<DriveView> drives;
        std::string left;  // how the row begins
    } cases[] = {
        // The host path does not fit: the hard disk by its folder's name.
        {{a, Diskette('B', "b", 1, 1), c}, " A: a-distribution 1/3  B: b  C: c "},
        // Not even then: the keys in brief, and "(ro)" for protected.
        {{a, b, c}, " A: a-distribution 1/3  B: b-prog 2/3 (ro)  C: c "},
        // Still too long: no places in the lists.
        {{Diskette('A', "a-distribution-disk", 1, 3), Diskette('B', "b-program40", 2, 3), c},
         " A: a-distribution-disk  B: b-program40  C: c "},
        // Still too long: cut after the last whole drive, and marked.
        {{Diskette('A', std::string(30, 'x'), 1, 1), Diskette('B', std::string(30, 'y'), 1, 1)},
         " A: " + std::string(30, 'x') + "...  "},
    };
    for (const auto& c : cases) {
        const std::string row = StatusRowText(c.drives, 80);
        EXPECT_EQ(row.size(), 80u);
        EXPECT_EQ(row.rfind(c.left, 0), 0u) << row;
        EXPECT_NE(row.find("F11/F12"), std::string::npos) << row;  // the keys always stay
        EXPECT_NE(row.find("Shift-"), std::string::npos) << row;
    }
}

// The floppy demo's diskettes, each with its place in its list from the start: on 80 columns
// beside the keys in brief, on a wider terminal beside the keys in full, the row as wide as it.
TEST(TerminalStatusRow, ThePlacesInTheListsGoLastAndTheRowTakesTheTerminalsWidth) {
    const std::vector<DriveView> floppy = {Diskette('A', "a-distribution", 1, 3), Diskette('B', "b-program40", 1, 3)};
    const std::string drives = " A: a-distribution 1/3  B: b-program40 1/3";
    const struct {
        int width;
        const char* keys;
    } cases[] = {{80, "  [Shift-]F11/F12: swap A:/B: "}, {100, "  F11/F12 or Shift-F11/F12: swap A:/B: "}};
    for (const auto& c : cases) {
        const std::string row = StatusRowText(floppy, c.width);
        EXPECT_EQ(row.size(), static_cast<std::size_t>(c.width));
        EXPECT_EQ(row.rfind(drives + "  ", 0), 0u) << row;
        EXPECT_TRUE(row.ends_with(c.keys)) << row;
    }
    // The demo of images: the keys in brief, the places kept.
    EXPECT_EQ(StatusRowText({Diskette('A', "a-distribution.img", 1, 1), Diskette('B', "b-blank1.img", 1, 2),
                             HardDisk('C', "/tmp/demo/images/c")},
                            80),
              " A: a-distribution.img  B: b-blank1.img 1/2  C: c   [Shift-]F11/F12: swap A:/B: ");
    EXPECT_EQ(DisketteKeysText({Diskette('B', "data", 1, 2)}, true), "[Shift-]F12: swap B:");
}

// The floppy demo's box: each drive with its diskette's place in the box, then the diskettes
// that are in no drive, in the box's order, where the row has room for them; the title always.
TEST(TerminalStatusRow, TheBoxFollowsTheDrivesWhereItFits) {
    const std::vector<DriveView> drives = {Diskette('A', "distribution", 1, 5), Diskette('B', "program40", 3, 5)};
    const std::vector<BoxView> box = {{"distribution", 'A'}, {"data40", 0}, {"program40", 'B'}, {"blank1", 0},
                                      {"blank2", 0}};
    const std::string left = " A: distribution 1/5  B: program40 3/5  box: data40 blank1 blank2";
    const std::string keys = "F11/F12 or Shift-F11/F12: swap A:/B: ";
    EXPECT_EQ(StatusRowText(drives, 120, box), left + std::string(120 - left.size() - keys.size(), ' ') + keys);
    // Narrower: the places go first, as ever, then the box.
    EXPECT_EQ(StatusRowText(drives, 92, box).rfind(" A: distribution  B: program40  box: data40 blank1 blank2  ", 0), 0u)
        << StatusRowText(drives, 92, box);
    EXPECT_EQ(StatusRowText(drives, 80, box), StatusRowText(drives, 80));
    EXPECT_EQ(TitleText(drives, box), "A: distribution 1/5  B: program40 3/5  box: data40 blank1 blank2 | F11/F12 or "
                                      "Shift-F11/F12: swap A:/B:");
    // Every diskette in a drive: nothing more to say.
    EXPECT_EQ(TitleText(drives, {{"distribution", 'A'}, {"program40", 'B'}}), TitleText(drives));
}

TEST(TerminalStatusRow, KeysOnlyForTheDrivesThatTakeDiskettes) {
    EXPECT_EQ(DisketteKeysText({Diskette('A', "dist", 1, 1), HardDisk('C', "/c")}), "F11 or Shift-F11: swap A:");
    EXPECT_EQ(DisketteKeysText({Diskette('B', "data", 1, 2)}), "F12 or Shift-F12: swap B:");
    const std::string row = StatusRowText({HardDisk('C', "/c")}, 80);
    EXPECT_EQ(row, " C: /c" + std::string(74, ' '));
}

TEST(TerminalStatusRow, TheTitleSaysTheSameInOneLine) {
    EXPECT_EQ(TitleText({Diskette('A', "dist", 2, 2), Diskette('B', "", 1, 1), HardDisk('C', "/tmp/c")}),
              "A: dist 2/2  B: (empty)  C: c | F11/F12 or Shift-F11/F12: swap A:/B:");
}

}  // namespace
