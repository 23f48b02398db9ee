// Reading a DOSBox configuration: the drives of its [autoexec] mount and imgmount lines, with
// their paths as DOSBox takes them, the lines left to DOSBox and why, and the other sections as
// they stand.
#include "machine/dosbox_conf.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

// A configuration's drives as "A: PATH PATH (image)  C: PATH (cdrom)", for short comparisons.
std::string Drives(const DosboxConf& conf) {
    // An empty list of drives gives "", which the tests of lines that mount nothing compare
    // against.
    std::string text;
    for (const ConfDrive& drive : conf.drives) {
        if (!text.empty()) text += "  ";
        text += std::string(1, drive.letter) + ":";
        // Paths are joined by one blank and without quotes, so "three 3.img" reads like two paths
        // here; the comparison shows the order of the paths but not where one ends.
        for (const std::string& path : drive.paths) text += " " + path;
        if (drive.image) text += " (image)";
        if (drive.cdrom) text += " (cdrom)";
    }
    return text;
}

// An [autoexec] of one line, as a section of DOSBox's own file ends.
DosboxConf OneLine(const std::string& line) { return ReadDosboxConf("[autoexec]\n# Lines in this section will be run at startup.\n" + line + "\n"); }

// Each case is read as a configuration of its own and must give exactly one drive and no line left
// over, so no letter taken by one case is seen by the next.
TEST(DosboxConf, MountAndImgmountLinesAreTheDrives) {
    // The cases with a bare ~ expand to this value, whatever the home of the user running the
    // tests; it stays set for the rest of the process. ~root and ~nosuchuser do not depend on it:
    // they expect a host where root's home is /root and no user nosuchuser exists, whose path is
    // then kept as written.
    setenv("HOME", "/home/u", 1);
    const struct {
        const char* line;
        const char* drives;
    } cases[] = {
        {"mount c /home/u/dos", "C: /home/u/dos"},
        {"MOUNT C: /home/u/dos", "C: /home/u/dos"},
        {"@mount c dos", "C: dos"},  // relative: the working directory's, as DOSBox takes it
        {"mount a /floppy -t floppy", "A: /floppy"},
        {"mount a -t floppy /floppy", "A: /floppy"},
        {"mount d /cd -t CDROM -label GAME -usecd 0", "D: /cd (cdrom)"},
        {"mount c \"/home/u/my dos\" -freesize 500", "C: /home/u/my dos"},
        {"mount c ~/dos", "C: /home/u/dos"},
        {"mount c ~", "C: /home/u"},
        {"mount c \"~/my dos\"", "C: /home/u/my dos"},
        {"mount c $HOME/dos", "C: $HOME/dos"},  // DOSBox expands no variables
        {"mount c ~root/dos", "C: /root/dos"},
        {"mount c ~nosuchuser/dos", "C: ~nosuchuser/dos"},
        {"z:\\mount.com c /x", "C: /x"},
        {"imgmount a /d/one.img -t floppy", "A: /d/one.img (image)"},
        {"imgmount b one.img two.img \"three 3.img\" -t floppy", "B: one.img two.img three 3.img (image)"},
        {"imgmount c /d/hdd.img -t hdd -size 512,63,16,142", "C: /d/hdd.img (image)"},
        {"imgmount c /d/hdd.img -fs fat", "C: /d/hdd.img (image)"},
    };
    for (const auto& c : cases) {
        const DosboxConf conf = OneLine(c.line);
        EXPECT_EQ(Drives(conf), c.drives) << c.line;
        EXPECT_TRUE(conf.left.empty()) << c.line;
        // Ends the whole test when the count is wrong, as the next two checks index the first
        // drive.
        ASSERT_EQ(conf.drives.size(), 1u);
        EXPECT_EQ(conf.drives[0].line, 3);
        // The text is the line as written, with its @, quotes and ~, even where the path above has
        // been expanded.
        EXPECT_EQ(conf.drives[0].text, std::string(c.line));
    }
}

// A line that gives no drive is still recorded, with its number and text. Each case starts with
// nothing mounted, which is why "mount -u c" has no drive to release.
TEST(DosboxConf, LinesItDoesNotTakeAreLeftWithTheirReason) {
    const struct {
        const char* line;
        const char* why;  // "" for a command other than the two
    } cases[] = {
        {"@echo off", ""},
        {"c:", ""},
        {"keyb gr", ""},
        {"mountx c /x", ""},
        {"mount", "it mounts nothing"},
        {"mount c", "it mounts nothing"},
        {"mount 2 /x", "no drive letter"},
        {"mount cd /x", "no drive letter"},
        {"mount c /x -t overlay", "a drive of the type overlay, which the machine has not"},
        {"imgmount d /cd/game.iso -t iso", "a CD-ROM image, which the machine does not read"},
        {"imgmount d game.cue -t cdrom", "a CD-ROM image, which the machine does not read"},
        {"imgmount 2 /d/hdd.img -size 512,63,16,142 -fs none",
         "no drive letter (a disk mounted by its number has no DOS drive)"},
        {"imgmount c /d/hdd.img -fs none", "an image mounted without its file system"},
        {"imgmount c one.img two.img -t floppy", "several images, and only A: and B: take a list"},
        {"mount -u c", "no drive C: is mounted"},
    };
    for (const auto& c : cases) {
        const DosboxConf conf = OneLine(c.line);
        EXPECT_EQ(Drives(conf), "") << c.line;
        ASSERT_EQ(conf.left.size(), 1u) << c.line;
        EXPECT_EQ(conf.left[0].line, 3);
        EXPECT_EQ(conf.left[0].text, c.line);
        EXPECT_EQ(conf.left[0].why, c.why) << c.line;
    }
}

// As DOSBox carries them out in turn: a letter taken stays with its first line until a -u line,
// and an image may be named on a folder drive mounted before, in any case.
TEST(DosboxConf, TheLinesActInTurn) {
    const std::string dir = MakeTestDirectory("dosbox-conf");
    // Mixed case on the host, so that the upper-case DISKS\ONE.IMG is found only by a look-up that
    // ignores case.
    hostfiles::Write(dir + "/Disks/One.img", "");
    const DosboxConf conf = ReadDosboxConf("[autoexec]\n"
                                           "mount c " + dir + "\n"
                                           "mount c /elsewhere\n"
                                           "imgmount a c:\\DISKS\\ONE.IMG C:\\disks\\two.img -t floppy\n"
                                           "mount d /x\n"
                                           "mount -u d\n"
                                           "mount d /y\n"
                                           "imgmount e q:\\one.img\n");
    // two.img does not exist: its folder takes the host's spelling, Disks, and its own name stays
    // as the line has it. D: shows /y, since the -u line released /x, and stands after A: because
    // it was mounted later. Q: is no mounted drive, so that path is left untranslated.
    EXPECT_EQ(Drives(conf), "C: " + dir + "  A: " + dir + "/Disks/One.img " + dir +
                                "/Disks/two.img (image)  D: /y  E: q:\\one.img (image)");
    // The -u line that released D: did its work and is not among the lines left; only the second
    // mount of C: is.
    ASSERT_EQ(conf.left.size(), 1u);
    EXPECT_EQ(conf.left[0].line, 3);
    EXPECT_EQ(conf.left[0].why, "drive C: is mounted already");
}

TEST(DosboxConf, EveryOtherSectionIsKeptAsWritten) {
    const DosboxConf conf = ReadDosboxConf("# before any section\n"
                                           "[sdl]\r\n"
                                           "fullscreen=false\r\n"
                                           "\n"
                                           "[autoexec]\n"
                                           "mount c /c\n"
                                           "[CPU]\n"
                                           "# a comment, kept\n"
                                           "  cycles=max  \n"
                                           "[AutoExec]\n"
                                           "% a comment of DOSBox's other kind\n"
                                           "#mount d /d\n"
                                           "mount d /d2\n"
                                           "[dos]\n"
                                           "xms=false");
    // What stands before the first section is dropped, and so are both autoexec sections, whatever
    // their case. CR LF becomes LF and the last line gains the line end it lacked, while blank
    // lines, comments and the blanks around cycles=max stay.
    EXPECT_EQ(conf.sections, "[sdl]\nfullscreen=false\n\n[CPU]\n# a comment, kept\n  cycles=max  \n[dos]\nxms=false\n");
    // Both autoexec sections add to one list of drives. The mount behind # is a comment and does
    // not take D:, so /d2 gets the letter.
    EXPECT_EQ(Drives(conf), "C: /c  D: /d2");
    EXPECT_TRUE(conf.left.empty());
    EXPECT_EQ(conf.drives[1].line, 13);
}

}  // namespace
