// The images a DOS emulator was handed, checked after it: one it left damaged stays as it is,
// its state from before the start is kept beside it under a name nothing had, standard error
// names both and the end line the drive; a sound change, and an image damaged already before,
// are left alone. The emulator is a script of ours that writes the images with mtools and dd.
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

    // An emulator that runs commands (with $A and $B the images, $2 its configuration in the
    // private directory), then leaves return code 0.
    std::string Emulator(const std::string& commands) {
        const std::string emulator = dir + "/emulator";
        hostfiles::Write(emulator, "#!/bin/sh\nexport MTOOLS_SKIP_CHECK=1 A=" + Quote(a) + " B=" + Quote(b) + "\n" +
                                       commands + "\necho 0 >\"$(dirname \"$2\")/RETURN.TXT\"\n");
        chmod(emulator.c_str(), 0755);
        return emulator;
    }

    void Boot(const std::string& emulator) {
        StartMachineForTest({{"DOSPC_A", a}, {"DOSPC_B", b}, {"DOSPC_C", c}, {"DOSPC_START", "C:\\"},
                             {"DOSPC_DOS_EMULATOR", emulator}});
    }

    std::string temp, c, a, b;
};

// B's FAT made to start with A's media byte, as DOSBox 0.74 leaves a 720 KB diskette written
// after a 1.44 MB one; A written soundly at the same time.
const char* const kMixUp = "echo sound >\"$(dirname \"$2\")/sound\" && mcopy -i \"$A\" \"$(dirname \"$2\")/sound\" ::/SOUND.TXT\n"
                           "printf '\\360' | dd of=\"$B\" bs=1 seek=512 conv=notrunc status=none";

TEST_F(EmulatorImages, AnImageLeftDamagedIsKeptWithItsStateFromBefore) {
    const std::string before = hostfiles::Read(b);
    hostfiles::Write(b + ".before-emulator", "a file of the user's own");
    std::erase(checked, b);  // the damage stays, as the emulator left it
    Boot(Emulator(kMixUp));
    ASSERT_EQ(ExecProgram("KH.EXE"), 0);
    EXPECT_EQ(ChildReturnCode(), 0);

    const std::string damaged = hostfiles::Read(b);
    EXPECT_EQ(static_cast<unsigned char>(damaged[512]), 0xF0u);
    EXPECT_EQ(hostfiles::Read(b + ".before-emulator"), "a file of the user's own");
    EXPECT_EQ(hostfiles::Read(b + ".before-emulator-2"), before);
    EXPECT_FALSE(std::filesystem::exists(a + ".before-emulator"));
    EXPECT_EQ(Type(a, "::/SOUND.TXT"), "sound\n");
    const Machine& m = TheMachine();
    EXPECT_EQ(m.notes, std::vector<std::string>{
                           "\"" + b + "\" in B: was left damaged by the DOS emulator (the FAT starts with the media "
                           "byte F0, the boot sector gives F9): it is kept as it is; the image as it was before the "
                           "emulator started is \"" + b + ".before-emulator-2\""});
    EXPECT_NE(BuildEndReport(0).line.find("; the DOS emulator damaged the image in B:. Exit code 0."),
              std::string::npos)
        << BuildEndReport(0).line;
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// An image that was no consistent volume before the emulator was not damaged by it.
TEST_F(EmulatorImages, AnImageDamagedBeforeIsNotTheEmulatorsDoing) {
    Damage(b, [](std::string& bytes) { bytes[512] = static_cast<char>(0xF0); });
    Boot(Emulator("printf 'X' | dd of=\"$B\" bs=1 seek=700 conv=notrunc status=none"));
    ASSERT_EQ(ExecProgram("KH.EXE"), 0);
    EXPECT_TRUE(TheMachine().notes.empty());
    EXPECT_FALSE(std::filesystem::exists(b + ".before-emulator"));
    EXPECT_EQ(BuildEndReport(0).line.find("damaged"), std::string::npos) << BuildEndReport(0).line;
}

}  // namespace
