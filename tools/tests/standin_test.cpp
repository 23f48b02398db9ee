// The finance-program stand-in: what it reads from its working directory and the data
// directory behind the DOS path it was handed, the log it leaves, and its exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "shared/layout.h"
#include "tests/tool_runs.h"

namespace fs = std::filesystem;
using namespace layout;

namespace {

Bytes Handoff(const std::string& dataPath, std::uint8_t color) {
    Bytes b(kHandoffSize, 0);
    PutString(b, kHandoffPath, dataPath, kHandoffPathCapacity);
    b[kHandoffColor] = color;
    return b;
}

// Runs the stand-in in workDir with only the given settings in its environment.
int RunStandin(const std::string& workDir, const std::string& env) {
    // env -i keeps the caller's own drive and exit settings out of the run. The env text is not
    // quoted, so that it can hold several settings split by spaces; a value must therefore contain
    // no space itself.
    return RunShell("cd '" + workDir + "' && env -i DOSPC_KEYS=x " + env + " " + STANDIN_PROGRAM);
}

std::string Log(const std::string& workDir) { return ReadText(workDir + "/KHSTANDIN.LOG"); }

}  // namespace

TEST(Standin, ReportsHandOffSettingsAccountsAndRegisters) {
    TempDir c;
    std::string khaven = c.path + "/KHAVEN";
    ASSERT_EQ(RunFixture("sample " + khaven + "/KHDATA"), 0);
    // The path differs in case from the folders on disk and ends in a backslash. The log must
    // still name the real folder, KHAVEN/KHDATA.
    WriteFile(khaven + "/1A.TMP", Handoff("C:\\Khaven\\khdata\\", 1));
    // Two reals: 0.0, then -4.0 with exponent 0x83 and the sign bit set.
    WriteFile(khaven + "/KH.DTA", {0, 0, 0, 0, 0, 0, 0x83, 0, 0, 0, 0, 0x80});

    EXPECT_EQ(RunStandin(khaven, "DOSPC_C=" + c.path + " KHSTANDIN_EXIT=3"), 3);
    std::string log = Log(khaven);
    EXPECT_NE(log.find("workdir: " + khaven + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("handoff: C:\\Khaven\\khdata\\ | display 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("settings: 0.0  -4.0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("datadir: " + khaven + "/KHDATA\n"), std::string::npos) << log;
    EXPECT_NE(log.find("accounts: 3\n"), std::string::npos) << log;
    // 1292 bytes are 4 records of 323; without the header, 3 are in use.
    EXPECT_NE(log.find("account: CHK | Sample Checking | Harbour Bank | CHK0.DTA | bytes 1292 | records 4 | in use 3"
                       " | end 1989-12-31\n"),
              std::string::npos)
        << log;
    // A listed account whose register is absent is logged and does not stop the run.
    EXPECT_NE(log.find("account: SAV | Rainy Day Fund | Harbour Bank | SAV0.DTA | missing\n"), std::string::npos);
    EXPECT_NE(log.find("exit: 3\n"), std::string::npos);
}

TEST(Standin, TakesTheDisketteThatHoldsTheAccountList) {
    TempDir a, b1, b2;
    ASSERT_EQ(RunFixture("sample " + b2.path), 0);
    WriteFile(a.path + "/1a.tmp", Handoff("B:\\", 0));
    // One drive can stand for several diskettes, given as folders split by colons. The empty b1
    // comes first, so taking the first folder blindly would fail here.
    EXPECT_EQ(RunStandin(a.path, "DOSPC_A=" + a.path + " DOSPC_B=" + b1.path + ":" + b2.path), 0);
    std::string log = Log(a.path);
    EXPECT_NE(log.find("handoff: B:\\ | display 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("datadir: " + b2.path + "\n"), std::string::npos) << log;

    // Only blank diskettes: the first one, and no account list on it.
    EXPECT_EQ(RunStandin(a.path, "DOSPC_B=" + b1.path + ":" + a.path), 0);
    log = Log(a.path);
    EXPECT_NE(log.find("datadir: " + b1.path + "\naccounts: no Acts.dat\n"), std::string::npos) << log;
}

TEST(Standin, SaysWhatIsMissing) {
    TempDir w;
    EXPECT_EQ(RunStandin(w.path, ""), 0);
    std::string log = Log(w.path);
    EXPECT_NE(log.find("handoff: missing (no 1a.tmp)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("settings: missing (no Kh.dta)\n"), std::string::npos) << log;

    WriteFile(w.path + "/1a.tmp", Handoff("D:\\", 1));
    WriteFile(w.path + "/Kh.dta", {0x81, 0});
    // The signal is SIGTERM, number 15. The result is 143 whether the shell reports the death as
    // an exit code or is itself replaced by the program and killed.
    EXPECT_EQ(RunStandin(w.path, "KHSTANDIN_EXIT=signal"), 128 + 15);
    log = Log(w.path);
    // Twelve bytes are the two six-byte reals; a shorter file counts as missing settings.
    EXPECT_NE(log.find("settings: missing (2 bytes, not 12)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("datadir: none (DOSPC_D is not set)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("exit: signal\n"), std::string::npos) << log;
}
