// Critical errors: with the program's handler the call fails with 150 + n; without one the
// machine asks "Abort, Retry, Fail?" on the console and acts on the answer.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Read;
using hostfiles::Write;

// Provokes two critical errors, an empty drive A and a write-protected drive C, and follows each
// to its outcome. Boot queues the answers as keys before the failing call is made, since the
// question is asked inside that call. The outcome is then read from IoResult, from the captured
// console text or from the exit code of the process.
class CriticalErrors : public ::testing::Test {
protected:
    void SetUp() override {
        base = MakeTestDirectory("critical");
        Write(base + "/disk/CONFIG.SYS", "files=20\r\n");
        Write(base + "/c/CONFIG.SYS", "files=8\r\n");
    }
    // Boots khfiles' kind of machine with drive A empty until its diskette is swapped in.
    void Boot(const std::string& keys) {
        // The temporary folder c stands behind drive C, which is write-protected, so creating a
        // file there is enough to raise the second error.
        StartMachineForTest({{"DOSPC_A", ":" + base + "/disk"},
                             {"DOSPC_C", base + "/c"},
                             {"DOSPC_PROTECT", "C"},
                             {"DOSPC_START", "C:\\"},
                             {"DOSPC_KEYS", keys}},
                            ConsoleKind::Stream);
    }
    std::uint16_t OpenA() {
        DosFile file;
        FileOpen(file, "A:\\CONFIG.SYS", OpenAccess::Read);
        // Taking the code also clears it, so the close below is not skipped because of a pending
        // failure.
        const std::uint16_t code = IoResult();
        if (code == 0) FileClose(file);
        return code;
    }
    std::string base;
};

TEST_F(CriticalErrors, WithAHandlerTheCallFails) {
    Boot("");
    InstallCriticalErrorHandler();
    ::testing::internal::CaptureStdout();
    // 150 + 2 for a drive that is not ready; the protected drive below gives 150 + 0.
    EXPECT_EQ(OpenA(), 152);
    DosFile file;
    FileCreate(file, "C:\\CONFIG.SYS");
    EXPECT_EQ(IoResult(), 150);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(CriticalErrors, RetryAfterTheDiskIsInSucceeds) {
    // The x is no answer and is passed over without an echo. The swap then puts the diskette in
    // before r is read, so the repeated open finds the file.
    Boot("x<swap:A>r");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(OpenA(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Not ready reading drive A\r\nAbort, Retry, Fail?r\r\n");
}

TEST_F(CriticalErrors, FailGivesTheCodeToTheProgram) {
    Boot("F");
    ::testing::internal::CaptureStdout();
    DosFile file;
    FileCreate(file, "C:\\CONFIG.SYS");
    EXPECT_EQ(IoResult(), 150);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Write protect error writing drive C\r\nAbort, Retry, Fail?F\r\n");
    // A create empties an existing file, so the old text shows that the refusal came before the
    // file was touched.
    EXPECT_EQ(Read(base + "/c/CONFIG.SYS"), "files=8\r\n");
}

TEST_F(CriticalErrors, AbortEndsTheProgram) {
    // The statement runs in a child process, so Abort ends that child with code 3 and the test
    // program goes on.
    EXPECT_EXIT(
        {
            Boot("a");
            OpenA();
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
