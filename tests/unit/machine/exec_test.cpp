// Starting the finance program: a #! script or host program in the current DOS directory runs
// in the matching host directory with the machine's settings, and its exit status comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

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

TEST(ExecFault, AnInjectedStartFailure) {
    const std::string c = MakeTestDirectory("execfault");
    Write(c + "/KH.EXE", "#!/bin/sh\nexit 0\n");
    StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}, {"DOSPC_FAULT", "exec:1:8"}});
    EXPECT_EQ(ExecProgram("KH.EXE"), 8);
    EXPECT_EQ(ExecProgram("KH.EXE"), 0);
}

}  // namespace
