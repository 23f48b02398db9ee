// Starting the finance program: a #! script or host program in the current DOS directory runs
// in the matching host directory with the machine's settings, and its exit status comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Read;
using hostfiles::Write;

class Exec : public ::testing::Test {
protected:
    void SetUp() override {
        c = MakeTestDirectory("exec");
        Write(c + "/Khaven/Kh.exe",  // no exec bit, as a DOS program file
              "#!/bin/sh\npwd > seen.txt\necho \"$DOSPC_START $DOSPC_DATE ${DOSPC_TRACE:-none}\" >> seen.txt\nexit 7\n");
        Write(c + "/Khaven/Notes.exe", "MZ this is no host program");
        Write(c + "/Khaven/Dies.exe", "#!/bin/sh\nkill -9 $$\n");
        StartMachineForTest({{"DOSPC_C", c},
                             {"DOSPC_START", "C:\\KHAVEN"},
                             {"DOSPC_DATE", "1993-06-01"},
                             {"DOSPC_TRACE", c + "/trace.txt"}});
    }
    std::string c;
};

TEST_F(Exec, AScriptRunsInTheDosDirectoryWithTheSettings) {
    EXPECT_EQ(ExecProgram("kh.exe"), 0);
    EXPECT_EQ(ChildReturnCode(), 7);
    EXPECT_EQ(Read(c + "/Khaven/seen.txt"), c + "/Khaven\nC:\\KHAVEN 1993-06-01 none\n");
}

TEST_F(Exec, StartErrorsAndADeathBySignal) {
    EXPECT_EQ(ExecProgram("missing.exe"), 2);
    EXPECT_EQ(ExecProgram("notes.exe"), 11);
    EXPECT_EQ(ExecProgram("C:\\"), 5);
    EXPECT_EQ(ExecProgram("dies.exe"), 0);
    EXPECT_NE(ChildReturnCode(), 0);
    EXPECT_EQ(IoResult(), 0);  // a start error is the result, not a pending failure
}

TEST_F(Exec, AHostProgramWithoutItsExecBitRunsAndLeavesNoCopyBehind) {
    const std::string temp = MakeTestDirectory("exectemp");
    setenv("TMPDIR", temp.c_str(), 1);
    for (const auto& [program, code] : {std::pair{"/bin/true", 0}, std::pair{"/bin/false", 1}}) {
        Write(c + "/Khaven/Kh.exe", Read(program));  // written 0644: no exec bit
        EXPECT_EQ(ExecProgram("kh.exe"), 0) << program;
        EXPECT_EQ(ChildReturnCode(), code) << program;
    }
    unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(Exec, ADriveGivenByARelativeHostPath) {
    const std::string relative = std::filesystem::relative(c, std::filesystem::current_path()).string();
    ASSERT_NE(relative.front(), '/');
    chmod((c + "/Khaven/Kh.exe").c_str(), 0755);  // run where it lies, not as a copy
    StartMachineForTest({{"DOSPC_C", relative}, {"DOSPC_START", "C:\\KHAVEN"}});
    EXPECT_EQ(ExecProgram("kh.exe"), 0);
    EXPECT_EQ(ChildReturnCode(), 7);
    EXPECT_EQ(Read(c + "/Khaven/seen.txt").substr(0, c.size() + 8), c + "/Khaven\n");
}

// A stand-in emulator keeps the configuration and the batch file it was handed, and records the
// return code as the batch file would.
TEST_F(Exec, ADosProgramIsHandedToTheEmulatorTheSettingNames) {
    const std::string temp = MakeTestDirectory("exectemp");
    const std::string emulator = MakeTestDirectory("emulator") + "/emulator";
    Write(emulator, "#!/bin/sh\n"
                    "dir=$(dirname \"$3\")\n"
                    "cp \"$3\" \"$dir/DOSPC.BAT\" " + c + "/\n"
                    "echo 4 >\"$dir/RETURN.TXT\"\n");
    chmod(emulator.c_str(), 0755);
    setenv("TMPDIR", temp.c_str(), 1);
    StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\KHAVEN"}, {"DOSPC_DOS_EMULATOR", emulator + " -x"}});
    EXPECT_EQ(ExecProgram("notes.exe"), 0);
    EXPECT_EQ(ChildReturnCode(), 4);
    EXPECT_NE(Read(c + "/dospc.conf").find("MOUNT C \"" + c + "\"\n"), std::string::npos);
    EXPECT_NE(Read(c + "/DOSPC.BAT").find("C:\r\nCD \\KHAVEN\r\nIF NOT EXIST NOTES.EXE"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(temp));

    // The batch file names the program in the current directory: one elsewhere is not started.
    EXPECT_EQ(ExecProgram("C:\\KHAVEN\\..\\KHAVEN\\NOTES.EXE"), 0);
    Write(c + "/Other.exe", "MZ elsewhere");
    EXPECT_EQ(ExecProgram("C:\\OTHER.EXE"), 11);

    // Without the setting a DOS program cannot be started; an empty file is no program anywhere.
    StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\KHAVEN"}});
    EXPECT_EQ(ExecProgram("notes.exe"), 11);
    Write(c + "/Khaven/Empty.exe", "");
    StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\KHAVEN"}, {"DOSPC_DOS_EMULATOR", emulator}});
    EXPECT_EQ(ExecProgram("empty.exe"), 11);
    unsetenv("TMPDIR");
}

// A fatal signal while the program waits for its child (a kill, the terminal closed) is passed
// on to the child and all it started, which end first; then the private directory the child
// ran from goes and the program ends by the signal. For a host program run as a copy and for
// the DOS emulator.
TEST_F(Exec, AFatalSignalDuringTheChildEndsItAndLeavesNoPrivateDirectory) {
    const std::string temp = MakeTestDirectory("exectemp");
    const std::string pids = MakeTestDirectory("execpids") + "/pids";
    const std::string killsItsParent = "#!/bin/sh\nexec >/dev/null 2>&1\nsleep 600 &\necho $$ $! >" + pids +
                                       "\nkill -TERM $PPID\nwait\n";
    const std::string emulator = MakeTestDirectory("emulator") + "/emulator";
    Write(emulator, killsItsParent);
    chmod(emulator.c_str(), 0755);
    Write(c + "/Khaven/Kill.exe", killsItsParent);  // no exec bit: it runs as a copy
    for (const char* program : {"kill.exe", "notes.exe"}) {
        EXPECT_EXIT(
            {
                setenv("TMPDIR", temp.c_str(), 1);
                StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\KHAVEN"}, {"DOSPC_DOS_EMULATOR", emulator}});
                ExecProgram(program);
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGTERM), "")
            << program;
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << program;
        int shell = 0, sleeper = 0;
        std::istringstream(Read(pids)) >> shell >> sleeper;
        EXPECT_GT(sleeper, 0) << program;
        EXPECT_TRUE(hostfiles::EndsSoon(shell)) << program;
        EXPECT_TRUE(hostfiles::EndsSoon(sleeper)) << program;
        for (int pid : {shell, sleeper}) {
            if (hostfiles::Running(pid)) kill(pid, SIGKILL);
        }
    }
}

TEST(ExecFault, AnInjectedStartFailure) {
    const std::string c = MakeTestDirectory("execfault");
    Write(c + "/KH.EXE", "#!/bin/sh\nexit 0\n");
    StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}, {"DOSPC_FAULT", "exec:1:8"}});
    EXPECT_EQ(ExecProgram("KH.EXE"), 8);
    EXPECT_EQ(ExecProgram("KH.EXE"), 0);
}

}  // namespace
