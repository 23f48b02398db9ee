// A DOS program of our own run in a real DOS emulator (DOSBox, headless): it finds the hand-off
// record in its start directory, writes into the data directory it names, and its return code
// comes back; and a finished installation whose Kh.exe is that program, started by install in
// the emulator, on folders and on a diskette image. Skipped where no dosbox is installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "dos_program.h"
#include "machine/core.h"
#include "machine/dos_emulator.h"
#include "machine/host_program.h"
#include "scenario/harness.h"
#include "support/fat_tools.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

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
        run.command = {"dosbox"};
        run.drives = {{'C', c, MountKind::kFolder}};
        run.startDirectory = "C:\\KHAVEN";  // the host folder is "Khaven": found in any case
        run.program = "kh.exe";
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    // The settings of a khinstall run that hands its program to the headless emulator: the
    // emulator (dosbox unless given), the PATH that finds it, the private folder's TMPDIR, no
    // window and no sound device.
    Settings ForTheEmulator(Settings settings) const {
        settings.emplace("DOSPC_DOS_EMULATOR", "dosbox");
        settings["PATH"] = std::getenv("PATH");
        settings["TMPDIR"] = temp;
        settings["SDL_VIDEODRIVER"] = "dummy";
        settings["SDL_AUDIODRIVER"] = "dummy";
        return settings;
    }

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
        const EmulatorResult result = RunInDosEmulator(run, RunHostCommand);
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

    const EmulatorResult result = RunInDosEmulator(run, RunHostCommand);
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_EQ(result.returnCode, 1);
    const std::string copy = c + "/seen-from-image";
    ASSERT_EQ(std::system(("mcopy -n -i '" + image + "' ::SEEN.TXT '" + copy + "'").c_str()), 0);
    EXPECT_EQ(Read(copy), record);
}

TEST_F(DosBoxRun, NoProgramInTheStartDirectory) {
    std::filesystem::create_directories(c + "/Khaven");
    const EmulatorResult result = RunInDosEmulator(run, RunHostCommand);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.startError, 2);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// A first installation from a distribution image whose Kh.exe is the DOS program: install starts
// it in the emulator from C:\KHAVEN, it finds the hand-off record there and writes into the data
// directory, on the C: folder or on the data diskette image in B:, and its return code decides
// whether install shows the CONFIG.SYS box.
TEST_F(DosBoxRun, AFinishedInstallationStartsTheDosProgram) {
    if (const std::string missing = fattools::PrepareFatTools(); !missing.empty()) GTEST_SKIP() << missing;
    const struct {
        std::uint8_t code;
        char dataDrive;
    } cases[] = {{0, 'C'}, {1, 'C'}, {0, 'B'}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.code) + " " + k.dataDrive);
        TempDrives drives;
        Write(drives.Path("kh.com"), HandoffCopyProgram(k.code));
        ASSERT_EQ(RunFixture({"distribution", drives.Path("dist"), "--standin", drives.Path("kh.com")}), 0);
        const std::string a = drives.Path("a.img");
        const std::string b = drives.Path("b.img");
        std::string out;
        ASSERT_EQ(fattools::RunShell(std::string(MAKE_IMAGES_SCRIPT) + " " + fattools::Quote(drives.Path("dist")) +
                                         " " + fattools::Quote(a) + " && mkfs.fat -C " + fattools::Quote(b) + " 720",
                                     out),
                  0)
            << out;
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         ForTheEmulator({{"DOSPC_A", a},
                                                         {"DOSPC_B", b},
                                                         {"DOSPC_C", drives.Drive("C")},
                                                         {"DOSPC_START", "A:\\"}}),
                                         std::string("yyc") + k.dataDrive + "yy" + (k.dataDrive == 'B' ? "y" : ""));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Contains(run.trace, "handed to the DOS emulator: dosbox")) << run.trace;
        EXPECT_TRUE(Contains(run.trace, "program ended with return code " + std::to_string(k.code))) << run.trace;
        const std::string handoff = ReadFile(drives.Path("C/KHAVEN/1A.TMP"));
        ASSERT_EQ(handoff.size(), 54u);
        if (k.dataDrive == 'C') {
            EXPECT_EQ(ReadFile(drives.Path("C/KHAVEN/KHDATA/SEEN.TXT")), handoff);
        } else {
            EXPECT_EQ(fattools::RunShell("mtype -i " + fattools::Quote(b) + " ::/SEEN.TXT", out), 0) << out;
            EXPECT_EQ(out, handoff);
            EXPECT_EQ(fattools::FsckProblems(b), "");
        }
        EXPECT_EQ(Contains(run.RowText(15), "Check your Config.sys file on"), k.code == 1) << run.RowText(15);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// A first installation onto a 64 MB partitioned hard-disk image in C:, which DOSBox mounts as a
// hard disk with its geometry, the DOS program's data on C: or on a diskette image in B: (both
// images then, their FATs at sectors apart); and onto a 16 MB superfloppy in C:, which DOSBox
// takes as a folder of its files. The program finds its hand-off record and writes into the data
// directory; fsck.fat finds every volume clean after, and nothing is left beside the images.
TEST_F(DosBoxRun, AFinishedInstallationOnAHardDiskImageStartsTheDosProgram) {
    if (const std::string missing = fattools::PrepareDiskTools(); !missing.empty()) GTEST_SKIP() << missing;
    const struct {
        const char* name;
        bool partitioned;
        char dataDrive;
    } cases[] = {{"partitioned", true, 'C'}, {"partitionedDataOnB", true, 'B'}, {"superfloppy", false, 'C'}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDrives drives;
        Write(drives.Path("kh.com"), HandoffCopyProgram(0));
        ASSERT_EQ(RunFixture({"distribution", drives.Path("dist"), "--standin", drives.Path("kh.com")}), 0);
        const std::string c = drives.Path("c.img");
        const std::string b = drives.Path("b.img");
        std::string out;
        if (k.partitioned) {
            ASSERT_EQ(fattools::MakeHardDisk(c, 64, "start=2048, type=06", {"-F 16"}), "");
        } else {
            ASSERT_EQ(fattools::RunShell("mkfs.fat -C -F 16 " + fattools::Quote(c) + " 16384", out), 0) << out;
        }
        ASSERT_EQ(fattools::RunShell("mkfs.fat -C " + fattools::Quote(b) + " 720", out), 0) << out;
        const std::string volume = k.partitioned ? fattools::InPartition(c, 1) : c;
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         ForTheEmulator({{"DOSPC_A", drives.Path("dist")},
                                                         {"DOSPC_B", b},
                                                         {"DOSPC_C", c},
                                                         {"DOSPC_START", "A:\\"}}),
                                         std::string("yyc") + k.dataDrive + "yy" + (k.dataDrive == 'B' ? "y" : ""));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(Contains(run.trace, "program ended with return code 0")) << run.trace;
        EXPECT_EQ(Contains(run.trace, "image C: handed to the DOS emulator as a folder"), !k.partitioned) << run.trace;
        ASSERT_EQ(fattools::RunShell("mtype -i " + fattools::Quote(volume) + " ::/KHAVEN/1A.TMP", out), 0) << out;
        const std::string handoff = out;
        ASSERT_EQ(handoff.size(), 54u);
        const std::string seen = k.dataDrive == 'B' ? fattools::Quote(b) + " ::/SEEN.TXT"
                                                    : fattools::Quote(volume) + " ::/KHAVEN/KHDATA/SEEN.TXT";
        ASSERT_EQ(fattools::RunShell("mtype -i " + seen, out), 0) << out;
        EXPECT_EQ(out, handoff);
        EXPECT_EQ(k.partitioned ? fattools::FsckPartitionProblems(c) : fattools::FsckProblems(c), "");
        EXPECT_EQ(fattools::FsckProblems(b), "");
        for (const auto& entry : std::filesystem::directory_iterator(drives.root)) {
            EXPECT_NE(entry.path().filename().string().rfind(".c.img.", 0), 0u) << entry.path();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// Two diskette images written in one run of the emulator, a 1.44 MB one in A: and a 720 KB one
// in B:, as install hands the finance program a program and a data diskette: a DOS program of
// our own, started from C:, writes a file onto each. Mounted both as images, DOSBox 0.74 writes
// A's FAT into B (docs/running.md); B goes to it as a folder, and both images are sound after.
TEST_F(DosBoxRun, TwoDisketteImagesWrittenInOneRun) {
    if (const std::string missing = fattools::PrepareFatTools(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string disks = MakeTestDirectory("dosbox-two");
    const struct {
        char letter;
        const char* file;
        int kilobytes;
    } drives[] = {{'A', "ONE.TXT", 1440}, {'B', "TWO.TXT", 720}};
    std::map<char, std::string> images;
    std::string out;
    for (const auto& d : drives) {
        images[d.letter] = disks + "/" + static_cast<char>(d.letter - 'A' + 'a') + ".img";
        ASSERT_EQ(fattools::RunShell("mkfs.fat -C " + fattools::Quote(images[d.letter]) + " " +
                                         std::to_string(d.kilobytes),
                                     out),
                  0)
            << out;
    }
    Write(c + "/KH.EXE", TwoDrivesProgram());
    StartMachineForTest({{"DOSPC_A", images['A']}, {"DOSPC_B", images['B']}, {"DOSPC_C", c},
                         {"DOSPC_START", "C:\\"}, {"DOSPC_DOS_EMULATOR", "dosbox"}});
    ASSERT_EQ(ExecProgram("KH.EXE"), 0) << TheMachine().child.why;
    EXPECT_EQ(ChildReturnCode(), 0);
    for (const auto& d : drives) {
        SCOPED_TRACE(d.letter);
        EXPECT_EQ(fattools::FsckProblems(images[d.letter]), "");
        ASSERT_EQ(fattools::RunShell("mtype -i " + fattools::Quote(images[d.letter]) + " ::/" + d.file, out), 0) << out;
        EXPECT_EQ(out.size(), kTwoDrivesFileBytes);
        EXPECT_EQ(out.substr(0, TwoDrivesProgram().size()), TwoDrivesProgram());
    }
    EXPECT_TRUE(TheMachine().notes.empty()) << ::testing::PrintToString(TheMachine().notes);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// A SIGTERM to install while DOSBox runs a DOS program that never ends: DOSBox is handed the end
// and goes first, then install, by the signal; the private directory goes, and the image DOSBox
// had mounted stays whole.
TEST_F(DosBoxRun, ASignalToInstallEndsTheEmulatorFirst) {
    if (const std::string missing = fattools::PrepareFatTools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDrives drives;
    Write(drives.Path("loop.com"), "\xEB\xFE");  // JMP to itself
    ASSERT_EQ(RunFixture({"distribution", drives.Path("dist"), "--standin", drives.Path("loop.com")}), 0);
    const std::string a = drives.Path("a.img");
    std::string out;
    ASSERT_EQ(fattools::RunShell(std::string(MAKE_IMAGES_SCRIPT) + " " + fattools::Quote(drives.Path("dist")) + " " +
                                     fattools::Quote(a),
                                 out),
              0)
        << out;
    // DOSBox itself, under the name of a script that notes who runs it.
    const std::string pids = drives.Path("pids");
    const std::string emulator = drives.Path("dosbox");
    Write(emulator, "#!/bin/sh\necho $$ $PPID >" + fattools::Quote(pids) + "\nexec dosbox \"$@\"\n");
    std::filesystem::permissions(emulator, std::filesystem::perms::owner_all);

    std::atomic<bool> ended{false};
    RunResult run;
    std::thread install([&] {
        run = RunProgram(INSTALL_PROGRAM,
                         ForTheEmulator({{"DOSPC_A", a},
                                         {"DOSPC_C", drives.Drive("C")},
                                         {"DOSPC_START", "A:\\"},
                                         {"DOSPC_DOS_EMULATOR", emulator}}),
                         "yyccyy");
        ended = true;
    });
    pid_t dosbox = 0, parent = 0;
    for (int tries = 0; tries < 1000 && !ended && dosbox == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::istringstream(Read(pids)) >> dosbox >> parent;
    }
    // A moment for DOSBox to start the program from its batch file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_FALSE(ended) << run.err;
    kill(parent, SIGTERM);
    install.join();
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(hostfiles::EndsSoon(dosbox));
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        EXPECT_NE(entry.path().filename().string().rfind("dospc-", 0), 0u) << entry.path();  // the drives are here too
    }
    EXPECT_EQ(fattools::FsckProblems(a), "");
    if (hostfiles::Running(dosbox)) kill(dosbox, SIGKILL);
}

// The configuration DOSBox writes for itself (where dosbox -printconf says), with the user's
// mount lines added: install takes its drives, and the finance program, a DOS program that asks
// for an XMS driver, runs as the configuration's [dos] section says (xms=true as DOSBox wrote
// it, then false); its [autoexec] is not run.
TEST_F(DosBoxRun, TheUsersConfigurationGivesTheDrivesAndTheEmulatorItsSections) {
    TempDrives drives;
    const std::string home = drives.Drive("home");
    std::string out;
    const std::string dosbox = "HOME=" + fattools::Quote(home) + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
    ASSERT_EQ(fattools::RunShell(dosbox + "dosbox -printconf", out), 0) << out;
    const std::string conf = out.substr(0, out.find('\n'));
    // Its first run writes the file.
    ASSERT_EQ(fattools::RunShell(dosbox + "timeout 60 dosbox -c exit >/dev/null 2>&1", out), 0) << out;
    const std::string written = Read(conf);
    ASSERT_NE(written.find("\n[autoexec]"), std::string::npos) << conf;
    ASSERT_NE(written.find("\nxms=true"), std::string::npos);

    Write(drives.Path("xms.com"), XmsCheckProgram());
    ASSERT_EQ(RunFixture({"distribution", home + "/dos/dist", "--standin", drives.Path("xms.com")}), 0);
    std::filesystem::create_directories(home + "/dos/c");
    const std::string mounts = "@echo off\nmount a ~/dos/dist -t floppy\nMOUNT C \"~/dos/c\"\n"
                               "echo ran >c:\\AUTORAN.TXT\nc:\n";
    const struct {
        bool xms;
        int code;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.xms);
        std::string text = written + mounts;
        if (!k.xms) text.replace(text.find("\nxms=true"), 9, "\nxms=false");
        Write(conf, text);
        std::filesystem::remove_all(home + "/dos/c/KHAVEN");
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         ForTheEmulator({{"DOSPC_DOSBOX_CONF", conf},
                                                         {"DOSPC_START", "A:\\"},
                                                         {"HOME", home}}),
                                         "yyccyy");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Contains(run.trace, "dosbox conf line")) << run.trace;
        EXPECT_TRUE(Contains(run.trace, "echo ran >c:\\AUTORAN.TXT -> left to DOSBox")) << run.trace;
        EXPECT_TRUE(Contains(run.trace, "program ended with return code " + std::to_string(k.code))) << run.trace;
        EXPECT_TRUE(FileExists(home + "/dos/c/KHAVEN/KH.EXE"));
        EXPECT_FALSE(FileExists(home + "/dos/c/AUTORAN.TXT"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        EXPECT_NE(entry.path().filename().string().rfind("dospc-", 0), 0u) << entry.path();  // the drives are here too
    }
}

}  // namespace
