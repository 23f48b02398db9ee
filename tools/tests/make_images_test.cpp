// khfolder-image: a fixture folder becomes a diskette image in DOS names that the FAT tools
// read back whole; a name DOS cannot hold leaves no image. khfixture-image does both steps from
// any working directory, with the commands it runs found beside itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tool_runs.h"

namespace fs = std::filesystem;

namespace {

bool HaveFatTools() { return RunShell("PATH=$PATH:/usr/sbin:/sbin command -v mkfs.fat fsck.fat mtype >/dev/null") == 0; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(MakeImages, TurnsAFixtureFolderIntoADisketteInDosNames) {
    if (!HaveFatTools()) GTEST_SKIP() << "dosfstools or mtools missing";
    TempDir dir;
    ASSERT_EQ(RunFixture("install40 " + dir.path + "/hd --layout harddisk --records 2"), 0);
    // A small program file of our own in place of the stand-in, which a sanitizer build makes
    // too large for a 720 KB diskette.
    std::ofstream(dir.path + "/kh-small") << std::string(30000, 'k');
    ASSERT_EQ(RunFixture("distribution " + dir.path + "/hd/Extra --standin " + dir.path + "/kh-small"), 0);
    const std::string image = dir.path + "/hd.img";
    ASSERT_EQ(RunShell(std::string(MAKE_IMAGES_SCRIPT) + " " + Quoted(dir.path + "/hd") + " " + Quoted(image) + " 720"), 0);
    EXPECT_EQ(fs::file_size(image), 720u * 1024);
    EXPECT_EQ(RunShell("PATH=$PATH:/usr/sbin:/sbin fsck.fat -n " + Quoted(image) + " >/dev/null"), 0);
    const std::string listing = dir.path + "/listing.txt";
    ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mdir -b -i " + Quoted(image) + " ::/EXTRA > " + Quoted(listing)), 0);
    EXPECT_NE(ReadText(listing).find("::/EXTRA/KH.EXE\n"), std::string::npos) << ReadText(listing);
    const std::string copy = dir.path + "/kh.exe";
    ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mtype -i " + Quoted(image) + " ::/EXTRA/KH.EXE > " + Quoted(copy)), 0);
    EXPECT_EQ(ReadBytes(copy), ReadBytes(dir.path + "/hd/Extra/Kh.exe"));

    std::ofstream(dir.path + "/hd/Long name.txt") << "x";
    const std::string refused = dir.path + "/refused.img";
    EXPECT_NE(RunShell(std::string(MAKE_IMAGES_SCRIPT) + " " + Quoted(dir.path + "/hd") + " " + Quoted(refused) +
                       " 2>/dev/null"),
              0);
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_FALSE(fs::exists(refused + ".part"));
}

// Started from another folder, with no KHFIXTURE, khfixture-image runs the khfixture and
// khfolder-image beside it, and writes the image where the working directory says, on the
// smallest diskette that holds the files.
TEST(FixtureImage, RunsFromAnyFolderOnTheSmallestDisketteThatHoldsTheFiles) {
    if (!HaveFatTools()) GTEST_SKIP() << "dosfstools or mtools missing";
    TempDir dir;
    fs::create_directories(dir.path + "/elsewhere");
    std::ofstream(dir.path + "/elsewhere/kh-small") << std::string(30000, 'k');
    ASSERT_EQ(RunShell("cd " + Quoted(dir.path + "/elsewhere") + " && env -u KHFIXTURE " + FIXTURE_IMAGE_SCRIPT +
                       " disks/dist.img distribution --standin kh-small"),
              0);
    const std::string image = dir.path + "/elsewhere/disks/dist.img";
    EXPECT_EQ(fs::file_size(image), 360u * 1024);
    EXPECT_EQ(RunShell("PATH=$PATH:/usr/sbin:/sbin fsck.fat -n " + Quoted(image) + " >/dev/null"), 0);
    EXPECT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mtype -i " + Quoted(image) + " ::/KH.EXE | cmp -s - " +
                       Quoted(dir.path + "/elsewhere/kh-small")),
              0);
}

}  // namespace
