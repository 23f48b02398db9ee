// install on the scripted host, the program files: an earlier program found and removed, the
// new program copied from the distribution diskette, and a copy that cannot find its source.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "scenario/harness.h"
#include "support/tiny_disk.h"

namespace {

// Colour display, warning accepted, program and data on C, the pair confirmed.
const std::string kProgramAndDataOnC = "YYCCY";

TEST(ProgramFiles, UpgradeOf40OnCRemovesTheOldProgramAndCopiesTheNewOne) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    ASSERT_EQ(RunFixture({"install40", drives.Drive("C"), "--layout", "harddisk"}), 0);
    const RunResult run = RunProgram(
        INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"}},
        kProgramAndDataOnC);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string dir = drives.Path("C/KHAVEN/");
    for (const char* old : {"KH.COM", "KH.000", "KH.001", "KH.002", "KH.003", "KH.004", "KH.005", "KH.006"}) {
        EXPECT_FALSE(FileExists(dir + old)) << old;
    }
    EXPECT_EQ(ReadFile(dir + "KH.EXE"), ReadFile(drives.Path("A/Kh.exe")));
    EXPECT_EQ(ReadFile(dir + "KH.OVR"), ReadFile(drives.Path("A/Kh.ovr")));
    EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
}

TEST(ProgramFiles, MissingKhExeStopsTheInstallationAfterKhOvrIsCopied) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A"), "--without", "Kh.exe"}), 0);
    const RunResult run = RunProgram(
        INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"}},
        kProgramAndDataOnC);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.RowText(10), "Kh.exe File Not Found.......");
    const std::string dir = drives.Path("C/KHAVEN/");
    EXPECT_FALSE(FileExists(dir + "KH.EXE"));
    EXPECT_EQ(ReadFile(dir + "KH.OVR"), ReadFile(drives.Path("A/Kh.ovr")));
    // No data phase, no settings, no hand-off, no start.
    EXPECT_FALSE(FileExists(dir + "KHDATA"));
    EXPECT_FALSE(FileExists(dir + "KH.DTA"));
    EXPECT_FALSE(FileExists(dir + "1A.TMP"));
    EXPECT_FALSE(Contains(run.trace, "start kh.exe"));
    EXPECT_FALSE(Contains(run.trace, "sample data"));
}

// A FIFO or a zero device in a distribution file's place would hold the copy for ever or fill
// the disk; it is refused at once, as a file that cannot be opened.
TEST(ProgramFiles, ASpecialFileOnTheDistributionIsRefusedAtOnce) {
    const struct {
        const char* file;
        bool fifo;  // else a character device that reads zeros without end
        const char* report;
        const char* copy;  // where it would have gone
    } cases[] = {
        {"Kh.exe", true, "Kh.exe File Access Denied...", "KH.EXE"},
        {"Kh.ovr", false, "Kh.ovr File Access Denied...", "KH.OVR"},
    };
    for (const auto& item : cases) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A"), "--without", item.file}), 0);
        const std::string special = drives.Path("A/") + item.file;
        if (item.fifo) {
            ASSERT_EQ(mkfifo(special.c_str(), 0644), 0);
        } else if (mknod(special.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
            continue;  // no devices can be made here
        }
        // C: takes a megabyte at most, so that a program which did read the device could not
        // fill the host's disk.
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A")},
                                          {"DOSPC_C", drives.Drive("C")},
                                          {"DOSPC_FREE_C", "1000000"},
                                          {"DOSPC_START", "A:\\"}},
                                         kProgramAndDataOnC);
        EXPECT_EQ(run.exitCode, 0) << item.file << run.err;
        EXPECT_EQ(run.RowText(10), item.report);
        EXPECT_FALSE(FileExists(drives.Path("C/KHAVEN/") + item.copy)) << item.file;
    }
}

TEST(ProgramFiles, AnExistingKhavenDirectoryWithoutAnInstallationIsUsedAsItIs) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    WriteFile(drives.Path("C/KHAVEN/NOTES.TXT"), "kept");
    const RunResult run = RunProgram(
        INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"}},
        kProgramAndDataOnC + "N");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(drives.Path("C/KHAVEN/KH.EXE")), ReadFile(drives.Path("A/Kh.exe")));
    EXPECT_EQ(ReadFile(drives.Path("C/KHAVEN/KH.OVR")), ReadFile(drives.Path("A/Kh.ovr")));
    EXPECT_EQ(ReadFile(drives.Path("C/KHAVEN/NOTES.TXT")), "kept");
}

// Started from inside an earlier 4.1 installation, the installer's sources are the very files
// the removal would delete: they stay, and the finance program still starts.
TEST(ProgramFiles, StartedFromTheProgramDirectoryKeepsItsOwnSources) {
    TempDrives drives;
    const std::string programDir = drives.Drive("C") + "/KHAVEN";
    ASSERT_EQ(RunFixture({"distribution", programDir, "--no-sample"}), 0);
    WriteFile(programDir + "/Kh.004", "an old overlay");
    const std::string exe = ReadFile(programDir + "/Kh.exe");
    const std::string ovr = ReadFile(programDir + "/Kh.ovr");
    const RunResult run = RunProgram(INSTALL_PROGRAM, {{"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "C:\\KHAVEN"}},
                                     kProgramAndDataOnC);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(programDir + "/Kh.exe"), exe);
    EXPECT_EQ(ReadFile(programDir + "/Kh.ovr"), ovr);
    EXPECT_FALSE(FileExists(programDir + "/Kh.004"));
    EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
    EXPECT_TRUE(Contains(run.trace, "program ended with return code 0"));
}

// The trace without its end line.
std::string WithoutEndLine(const RunResult& run) {
    std::string trace = run.trace;
    const std::size_t at = trace.find(run.EndLine());
    const std::size_t start = trace.rfind('\n', at) + 1;
    return trace.erase(start, trace.find('\n', at) + 1 - start);
}

// A C: that is a real 80 KB disk (a tmpfs) fills up while the program is copied, and the
// installation ends as it does on a C: that DOSPC_FREE_C holds to the same 80 KB: the same
// short write, the same report on the screen, the same exit, no run-time error. Only the end
// line tells the two apart, and names the files cut short.
TEST(ProgramFiles, ARealDiskThatFillsUpEndsAsADiskHeldToTheSameSize) {
    constexpr int kDiskBytes = 80 * 1024;  // whole pages, so both disks fill at the same byte
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const RunResult held = RunProgram(INSTALL_PROGRAM,
                                      {{"DOSPC_A", drives.Drive("A")},
                                       {"DOSPC_C", drives.Drive("held")},
                                       {"DOSPC_FREE_C", std::to_string(kDiskBytes)},
                                       {"DOSPC_START", "A:\\"}},
                                      kProgramAndDataOnC);
    ASSERT_EQ(ReadFile(drives.Path("held/KHAVEN/KH.EXE")).size(), static_cast<std::size_t>(kDiskBytes));
    ASSERT_EQ(held.RowText(10), "C:\\Khaven\\Kh.ovr  Disk Write Error....");
    const std::string screenSays = "khinstall ended without starting the finance program: the screen says "
                                   "\"C:\\Khaven\\Kh.ovr  Disk Write Error....\"; C: ";
    const std::string cutShort = ": C:\\KHAVEN\\KH.EXE was cut short at 81,920 bytes, C:\\KHAVEN\\KH.OVR at 0 bytes. "
                                 "Exit code 0.";
    EXPECT_EQ(held.EndLine(), screenSays + "is held to 81,920 free bytes by DOSPC_FREE_C" + cutShort);

    const std::string disk = drives.Drive("C");
    const std::string refused = tinydisk::RunOnTinyDisk(disk, kDiskBytes, [&] {
        const RunResult run = RunProgram(
            INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", disk}, {"DOSPC_START", "A:\\"}},
            kProgramAndDataOnC);
        EXPECT_EQ(run.exitCode, held.exitCode) << run.err;
        EXPECT_FALSE(Contains(run.trace, "Runtime error"));
        EXPECT_EQ(run.RowText(10), held.RowText(10));
        EXPECT_TRUE(run.screen == held.screen) << "the screens differ";
        // Every call answered the same, the short writes included.
        const std::string runTrace = WithoutEndLine(run);
        const std::string heldTrace = WithoutEndLine(held);
        const auto mismatch = std::mismatch(runTrace.begin(), runTrace.end(), heldTrace.begin(), heldTrace.end());
        EXPECT_TRUE(runTrace == heldTrace)
            << "the traces part at: " << std::string(mismatch.first, runTrace.end()).substr(0, 300);
        EXPECT_EQ(run.EndLine(), screenSays + "is full" + cutShort);
        for (const char* name : {"KH.EXE", "KH.OVR"}) {
            EXPECT_EQ(ReadFile(disk + "/KHAVEN/" + name), ReadFile(drives.Path("held/KHAVEN/") + name)) << name;
        }
    });
    if (!refused.empty()) GTEST_SKIP() << refused;
}

}  // namespace
