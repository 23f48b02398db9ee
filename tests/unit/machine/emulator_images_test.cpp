// The images handed to a DOS emulator. A hard disk goes with its geometry; of two images whose
// FATs lie at the same sectors of their files (two diskettes) the second goes as a folder of its
// files, and so does an image the emulator mounts as no image; the folder's changes come back
// into the image in one commit, or, when they do not fit, stay in a folder beside it; an image handed as an image and left damaged stays as it is, with its state
// from before kept beside it under a name nothing had. Standard error names what was kept, and
// the end line the drive. The emulator is a script of ours that writes with mtools, dd and the
// shell.
#include <sys/stat.h>

#include <filesystem>

#include "machine/core.h"
#include "machine/machine.h"
#include "support/machine_testing.h"
#include "unit/fat/fat_fixture.h"

namespace {

using fattest::Quote;

class EmulatorImages : public fattest::FatTest {
protected:
    using Settings = std::map<std::string, std::string>;

    void SetUp() override {
        FatTest::SetUp();
        if (IsSkipped()) return;
        temp = dir + "/temp";
        std::filesystem::create_directories(temp);
        setenv("TMPDIR", temp.c_str(), 1);
        c = dir + "/c";
        hostfiles::Write(c + "/KH.EXE", "MZ a DOS program");
        a = MakeImage("a.img", 1440);
        b = MakeImage("b.img", 720);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        FatTest::TearDown();
    }

    // Runs KH.EXE in an emulator that runs commands, with $A and $B the images, $CONF its
    // configuration and $F the folder it mounts as B: (if any), then leaves return code 0.
    void RunEmulator(const Settings& drives, const std::string& commands) {
        const std::string emulator = dir + "/emulator";
        hostfiles::Write(emulator, "#!/bin/sh\nexport MTOOLS_SKIP_CHECK=1 A=" + Quote(a) + " B=" + Quote(b) +
                                       " CONF=\"$2\"\n"
                                       "F=$(sed -n 's/^MOUNT B \"\\(.*\\)\" -t floppy.*/\\1/p' \"$CONF\")\n"
                                       "cp \"$CONF\" " + Quote(dir + "/handed.conf") + "\n" +
                                       commands + "\necho 0 >\"$(dirname \"$CONF\")/RETURN.TXT\"\n");
        chmod(emulator.c_str(), 0755);
        Settings settings = drives;
        settings.insert({{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}, {"DOSPC_DOS_EMULATOR", emulator}});
        StartMachineForTest(settings);
        ASSERT_EQ(ExecProgram("KH.EXE"), 0) << TheMachine().child.why;
        EXPECT_EQ(ChildReturnCode(), 0);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }

    std::string temp, c, a, b;
};

// A diskette and a hard disk go as images, the hard disk with its partition table's geometry; a
// second hard disk whose partition starts where the first one's does, a superfloppy larger than
// a diskette, a partitioned image no larger than one and a partition the emulator would not pick
// go as folders, whose changes come back into their partitions.
TEST_F(EmulatorImages, HardDisksGoWithTheirGeometryAsLongAsTheirFatsLieApart) {
    const std::string d = MakeHardDisk("d.img", 16, "start=2048, type=06", {"-F 16"});
    const std::string e = MakeHardDisk("e.img", 8, "start=2048, type=01", {"-F 12"});
    const std::string f = MakeImage("f.img", 4096);
    const std::string g = MakeHardDisk("g.img", 2, "start=63, type=01", {"-F 12"});
    const std::string h = MakeHardDisk("h.img", 12, "start=2048, size=8192, type=01\nstart=10240, type=06",
                                       {"-F 12", "-F 12"});
    const std::string folders = "for l in E F G H; do\n"
                                "  dir=$(sed -n \"s/^MOUNT $l \\\"\\(.*\\)\\\" -freesize [0-9]*$/\\1/p\" \"$CONF\")\n"
                                "  echo $l >\"$dir/FROM.TXT\" || exit 1\n"
                                "done\n";
    RunEmulator({{"DOSPC_A", a}, {"DOSPC_D", d}, {"DOSPC_E", e}, {"DOSPC_F", f}, {"DOSPC_G", g}, {"DOSPC_H", h + "@2"}},
                folders + "echo d >\"$(dirname \"$CONF\")/d\" && mcopy -i " + Quote(fattools::InPartition(d, 1)) +
                    " \"$(dirname \"$CONF\")/d\" ::/FROM.TXT");

    const std::string config = hostfiles::Read(dir + "/handed.conf");
    EXPECT_NE(config.find("IMGMOUNT A \"" + a + "\" -t floppy\n"), std::string::npos) << config;
    EXPECT_NE(config.find("IMGMOUNT D \"" + d + "\" -t hdd -size 512,63,255,3\n"), std::string::npos) << config;
    for (const char* letter : {"E", "F", "G", "H"}) {
        EXPECT_NE(config.find(std::string("/DRIVE-") + letter + "\" -freesize "), std::string::npos) << letter << config;
    }
    EXPECT_EQ(Type(fattools::InPartition(d, 1), "::/FROM.TXT"), "d\n");
    EXPECT_EQ(Type(fattools::InPartition(e, 1), "::/FROM.TXT"), "E\n");
    EXPECT_EQ(Type(f, "::/FROM.TXT"), "F\n");
    EXPECT_EQ(Type(fattools::InPartition(g, 1), "::/FROM.TXT"), "G\n");
    EXPECT_EQ(Type(fattools::InPartition(h, 2), "::/FROM.TXT"), "H\n");
    EXPECT_EQ(Bare(fattools::InPartition(h, 1)), "");  // the other partition is left alone
    EXPECT_TRUE(TheMachine().notes.empty()) << ::testing::PrintToString(TheMachine().notes);
}

// B's FAT made to start with the media byte of a 1.44 MB diskette, as DOSBox 0.74 leaves a
// 720 KB image written after a 1.44 MB one.
TEST_F(EmulatorImages, AnImageLeftDamagedIsKeptWithItsStateFromBefore) {
    const std::string before = hostfiles::Read(b);
    hostfiles::Write(b + ".before-emulator", "a file of the user's own");
    std::erase(checked, b);  // the damage stays, as the emulator left it
    RunEmulator({{"DOSPC_B", b}}, "printf '\\360' | dd of=\"$B\" bs=1 seek=512 conv=notrunc status=none");

    EXPECT_EQ(static_cast<unsigned char>(hostfiles::Read(b)[512]), 0xF0u);
    EXPECT_EQ(hostfiles::Read(b + ".before-emulator"), "a file of the user's own");
    EXPECT_EQ(hostfiles::Read(b + ".before-emulator-2"), before);
    EXPECT_EQ(TheMachine().notes, std::vector<std::string>{
                                      "\"" + b + "\" in B: was left damaged by the DOS emulator (the FAT starts with "
                                      "the media byte F0, the boot sector gives F9): it is kept as it is; the image as "
                                      "it was before the emulator started is \"" + b + ".before-emulator-2\""});
    EXPECT_EQ(BuildEndReport(0).line, "program finished; the DOS emulator damaged the image in B:. Exit code 0.");
}

// An image that was no consistent volume before the emulator was not damaged by it.
TEST_F(EmulatorImages, AnImageDamagedBeforeIsNotTheEmulatorsDoing) {
    Damage(b, [](std::string& bytes) { bytes[512] = static_cast<char>(0xF0); });
    RunEmulator({{"DOSPC_B", b}}, "printf 'X' | dd of=\"$B\" bs=1 seek=700 conv=notrunc status=none");
    EXPECT_TRUE(TheMachine().notes.empty());
    EXPECT_FALSE(std::filesystem::exists(b + ".before-emulator"));
    EXPECT_EQ(BuildEndReport(0).line, "program finished. Exit code 0.");
}

// A 1.44 MB image in A: and a 720 KB one in B:, both written: A: stays an image, B: is a folder
// with B's free space, and what the program did there (a new file and directory, a changed
// file, a file and a directory removed) is in the image after; an unchanged file keeps its time.
TEST_F(EmulatorImages, ASecondImageGoesAsAFolderAndItsChangesComeBack) {
    Put(b, "::/OLD.TXT", "old");
    Put(b, "::/GONE.TXT", "gone");
    Put(b, "::/Long name.txt", "kept as it was");
    Tool("mmd -i " + Quote(b) + " ::/SUB ::/EMPTY");
    Put(b, "::/SUB/IN.TXT", "in");
    std::vector<FatEntry> before;
    ASSERT_EQ(Mount(b)->List({"SUB"}, before), FatCode::Ok);
    const std::uint64_t freeKilobytes = Mount(b)->FreeBytes() / 1024;
    RunEmulator({{"DOSPC_A", a}, {"DOSPC_B", b}},
                "echo sound >\"$F/../sound\" && mcopy -i \"$A\" \"$F/../sound\" ::/SOUND.TXT\n"
                "echo new >\"$F/NEW.TXT\" && echo changed >\"$F/OLD.TXT\" && rm \"$F/GONE.TXT\"\n"
                "mkdir \"$F/MADE\" && echo made >\"$F/MADE/IN.TXT\" && rmdir \"$F/EMPTY\"");

    const std::string config = hostfiles::Read(dir + "/handed.conf");
    EXPECT_NE(config.find("IMGMOUNT A \"" + a + "\" -t floppy\n"), std::string::npos) << config;
    EXPECT_NE(config.find("/DRIVE-B\" -t floppy -freesize " + std::to_string(freeKilobytes) + "\n"),
              std::string::npos)
        << config;
    EXPECT_EQ(Type(a, "::/SOUND.TXT"), "sound\n");
    EXPECT_EQ(Bare(b), "::/OLD.TXT\n::/MADE/\n::/Long name.txt\n::/SUB/\n::/NEW.TXT\n");  // MADE where GONE was
    EXPECT_EQ(Type(b, "::/OLD.TXT"), "changed\n");
    EXPECT_EQ(Type(b, "::/NEW.TXT"), "new\n");
    EXPECT_EQ(Type(b, "::/MADE/IN.TXT"), "made\n");
    EXPECT_EQ(Type(b, "::/SUB/IN.TXT"), "in");
    std::vector<FatEntry> after;
    ASSERT_EQ(Mount(b)->List({"SUB"}, after), FatCode::Ok);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].stamp.date, before[0].stamp.date);
    EXPECT_EQ(after[0].stamp.time, before[0].stamp.time);
    EXPECT_TRUE(TheMachine().notes.empty()) << ::testing::PrintToString(TheMachine().notes);
    EXPECT_EQ(BuildEndReport(0).line, "program finished. Exit code 0.");
}

// What the emulator let the program write into the folder does not fit on the diskette: the
// image stays as it was, and the folder is kept beside it.
TEST_F(EmulatorImages, ChangesThatDoNotFitAreKeptInAFolderBesideTheImage) {
    Put(b, "::/OLD.TXT", "old");
    const std::string before = hostfiles::Read(b);
    RunEmulator({{"DOSPC_A", a}, {"DOSPC_B", b}}, "rm \"$F/OLD.TXT\" && head -c 800000 /dev/zero >\"$F/BIG.DAT\"");

    EXPECT_EQ(hostfiles::Read(b), before);
    EXPECT_EQ(std::filesystem::file_size(b + ".from-emulator/BIG.DAT"), 800000u);
    EXPECT_FALSE(std::filesystem::exists(b + ".from-emulator/OLD.TXT"));
    EXPECT_EQ(TheMachine().notes,
              std::vector<std::string>{"what the DOS program left in B: could not be written into \"" + b +
                                       "\" (\\BIG.DAT does not fit on the diskette): the image is as it was before "
                                       "the emulator started; the folder that holds it is \"" + b +
                                       ".from-emulator\""});
    EXPECT_EQ(BuildEndReport(0).line,
              "program finished; what the DOS program wrote in B: is kept in a folder beside its image. Exit code 0.");
}

}  // namespace
