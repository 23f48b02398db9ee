// A DOS program of our own run in a real DOS emulator (DOSBox, headless): it finds the hand-off
// record in its start directory, writes into the data directory it names, and its return code
// comes back. Skipped where no dosbox is installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "dos_program.h"
#include "machine/dos_emulator.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Read;
using hostfiles::Write;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// "1a.tmp": byte 0 the length of the data directory, bytes 1 to 52 its characters, then zeros,
// byte 53 1 for a colour display.
std::string HandoffRecord(const std::string& dataPath, bool color) {
    std::string record(54, '\0');
    record[0] = static_cast<char>(dataPath.size());
    record.replace(1, dataPath.size(), dataPath);
    record[53] = color ? 1 : 0;
    return record;
}

class DosBoxRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("dosbox")) GTEST_SKIP() << "dosbox is not installed";
        // No window and no sound device: the emulator runs the same without a display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        temp = MakeTestDirectory("dosbox-temp");
        setenv("TMPDIR", temp.c_str(), 1);
        c = MakeTestDirectory("dosbox-c");
        run.command = "dosbox";
        run.drives = {{'C', c, MountKind::kFolder}};
        run.startDirectory = "C:\\KHAVEN";  // the host folder is "Khaven": found in any case
        run.program = "kh.exe";
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    std::string temp;
    std::string c;
    EmulatorRun run;
};

TEST_F(DosBoxRun, TheProgramWritesIntoTheDataDirectoryAndItsCodeComesBack) {
    const std::string record = HandoffRecord("C:\\Khaven\\khdata\\", true);
    std::filesystem::create_directories(c + "/Khaven/khdata");
    Write(c + "/Khaven/1a.tmp", record);
    for (std::uint8_t code : {0, 1}) {
        Write(c + "/Khaven/Kh.exe", HandoffCopyProgram(code));
        std::filesystem::remove(c + "/Khaven/khdata/SEEN.TXT");
        const EmulatorResult result = RunInDosEmulator(run);
        ASSERT_TRUE(result.started) << result.problem;
        EXPECT_EQ(result.returnCode, code);
        EXPECT_EQ(Read(c + "/Khaven/khdata/SEEN.TXT"), record) << int{code};
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(DosBoxRun, ADataDirectoryOnADisketteImage) {
    if (!OnPath("mkfs.fat") || !OnPath("mcopy")) GTEST_SKIP() << "dosfstools or mtools missing";
    const std::string image = MakeTestDirectory("dosbox-a") + "/a.img";
    ASSERT_EQ(std::system(("mkfs.fat -C '" + image + "' 1440 >/dev/null").c_str()), 0);
    const std::string record = HandoffRecord("A:", false);  // the program adds the "\"
    Write(c + "/Khaven/1a.tmp", record);
    Write(c + "/Khaven/Kh.exe", HandoffCopyProgram(1));
    run.drives.push_back({'A', image, MountKind::kDisketteImage});

    const EmulatorResult result = RunInDosEmulator(run);
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_EQ(result.returnCode, 1);
    const std::string copy = c + "/seen-from-image";
    ASSERT_EQ(std::system(("mcopy -n -i '" + image + "' ::SEEN.TXT '" + copy + "'").c_str()), 0);
    EXPECT_EQ(Read(copy), record);
}

TEST_F(DosBoxRun, NoProgramInTheStartDirectory) {
    std::filesystem::create_directories(c + "/Khaven");
    const EmulatorResult result = RunInDosEmulator(run);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.startError, 2);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

}  // namespace
