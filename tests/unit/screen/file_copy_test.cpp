// Copying files between test drives: whole copies of several buffers, empty sources, the
// report of an unopenable source, a full target disk, a copy onto itself, names cut to 64
// characters, and the run-time stop for failures once the source is open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "installstate/install_state.h"
#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

// 5000 bytes that differ from one 2048-byte buffer to the next.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 31 + k / 2048) & 0xFF);
    return bytes;
}

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = MakeTestDirectory("copy-a");
        c = MakeTestDirectory("copy-c");
    }
    // Boots with A: and C:, started from C:\, plus any extra settings.
    void Boot(std::map<std::string, std::string> extra = {}) {
        extra["DOSPC_A"] = a;
        extra["DOSPC_C"] = c;
        extra["DOSPC_START"] = "C:\\";
        extra["DOSPC_SCREEN"] = c + "/screen.bin";
        StartMachineForTest(extra);
        // install's own handler: a critical error fails the call instead of asking the user.
        InstallCriticalErrorHandler();
    }
    std::string a, c;
};

TEST_F(FileCopyTest, CopiesEverySizeWhole) {
    Boot();
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2048}, std::size_t{5000}}) {
        hostfiles::Write(a + "/SRC.DAT", Pattern(size));
        EXPECT_FALSE(CopyFile("A:\\Src.dat", "C:\\Out.dat").Stopped()) << size;
        EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), Pattern(size)) << size;
    }
}

TEST_F(FileCopyTest, EmptySourceEmptiesAnExistingTarget) {
    Boot();
    hostfiles::Write(a + "/EMPTY.DAT", "");
    hostfiles::Write(c + "/OUT.DAT", "old contents");
    EXPECT_FALSE(CopyFile("A:\\EMPTY.DAT", "C:\\OUT.DAT").Stopped());
    EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), "");
}

struct OpenFailure {
    const char* name;
    std::uint16_t code;
    const char* row10;
};

TEST_F(FileCopyTest, UnopenableSourceIsReportedOnRow10AndTheTargetLeftAlone) {
    Boot();
    hostfiles::Write(c + "/LOCKED.DAT", "locked");
    chmod((c + "/LOCKED.DAT").c_str(), 0444);
    hostfiles::Write(c + "/OUT.DAT", "keep");
    const OpenFailure cases[] = {
        {"A:\\X.DAT", 2, "A:\\X.DAT File Not Found......."},
        {"C:\\NODIR\\X.DAT", 3, "C:\\NODIR\\X.DAT Path Not Found......."},
        {"C:\\LOCKED.DAT", 5, "C:\\LOCKED.DAT File Access Denied..."},
    };
    for (const OpenFailure& f : cases) {
        ScreenWrite('H', "left from before", 1, 3, 0x07);
        const StepResult copied = CopyFile(f.name, "C:\\OUT.DAT");
        EXPECT_EQ(copied.end, StepEnd::Failed) << f.name;
        // What the screen says goes with the failure, for the line at the end.
        EXPECT_EQ(copied.lastScreen.words, "the screen says \"" + std::string(f.row10) + "\"");
        EXPECT_EQ(copied.lastScreen.file, f.name);
        EXPECT_EQ(copied.lastScreen.code, f.code) << f.name;
        EXPECT_EQ(ScreenRowText(10), f.row10);
        EXPECT_EQ(ScreenRowText(3), "") << "the whole screen is cleared first";
        EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), "keep");
        EXPECT_EQ(IoResult(), 0);
    }
}

// A failure leaves nothing pending that the next copy would stumble over.
TEST_F(FileCopyTest, ACopyAfterAFailureSucceeds) {
    Boot();
    hostfiles::Write(a + "/SRC.DAT", "abc");
    EXPECT_EQ(CopyFile("A:\\MISSING.DAT", "C:\\OUT.DAT").lastScreen.code, 2);
    EXPECT_FALSE(CopyFile("A:\\SRC.DAT", "C:\\OUT.DAT").Stopped());
    EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), "abc");
}

TEST_F(FileCopyTest, NamesAreCutTo64Characters) {
    Boot();
    // "C:\" and 61 characters make 64; what follows is cut off before DOS sees the name.
    const std::string stem(61, 'N');
    hostfiles::Write(c + "/" + stem, "long");
    EXPECT_FALSE(CopyFile("C:\\" + stem + ".IGNORED", "C:\\OUT.DAT").Stopped());
    EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), "long");
}

// A full disk is a failure: the target takes what fits, and the report names the target and
// 101.
TEST_F(FileCopyTest, FullTargetDiskIsADiskWriteError) {
    Boot({{"DOSPC_FREE_C", "3000"}});
    hostfiles::Write(a + "/SRC.DAT", Pattern(5000));
    const StepResult copied = CopyFile("A:\\SRC.DAT", "C:\\OUT.DAT");
    EXPECT_EQ(copied.lastScreen.code, 101);
    EXPECT_EQ(copied.lastScreen.file, "C:\\OUT.DAT");
    EXPECT_EQ(ScreenRowText(10), "C:\\OUT.DAT  Disk Write Error....");
    EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), Pattern(3000));
    EXPECT_EQ(IoResult(), 0);
    EXPECT_TRUE(FileExists("A:\\SRC.DAT")) << "both files were closed";
}

// Creating the target would empty the source when they are one file.
TEST_F(FileCopyTest, CopyOntoItselfLeavesTheFileAlone) {
    Boot();
    hostfiles::Write(c + "/SAME.DAT", "precious");
    for (const char* target : {"C:\\SAME.DAT", "same.dat", "C:\\.\\Same.Dat"}) {
        EXPECT_FALSE(CopyFile("C:\\SAME.DAT", target).Stopped()) << target;
        EXPECT_EQ(hostfiles::Read(c + "/SAME.DAT"), "precious") << target;
    }
    EXPECT_TRUE(FileExists("C:\\SAME.DAT")) << "the source was closed";
}

// Once the source is open, any failure stops the program with a run-time error whose exit
// code is the I/O result; a fault on a call the copy never makes changes nothing. A 5000-byte
// source takes reads of 2048, 2048, 904 and 0 bytes, and three writes.
struct LateFault {
    const char* fault;
    int exitCode;  // 0: the copy completes
};

class FileCopyFaultTest : public FileCopyTest, public ::testing::WithParamInterface<LateFault> {};

TEST_P(FileCopyFaultTest, StopsWithARunTimeErrorOrCompletes) {
    const LateFault& f = GetParam();
    Boot({{"DOSPC_FAULT", f.fault}});
    hostfiles::Write(a + "/SRC.DAT", Pattern(5000));
    if (f.exitCode == 0) {
        EXPECT_FALSE(CopyFile("A:\\SRC.DAT", "C:\\OUT.DAT").Stopped());
        EXPECT_EQ(hostfiles::Read(c + "/OUT.DAT"), Pattern(5000));
        return;
    }
    EXPECT_EXIT(CopyFile("A:\\SRC.DAT", "C:\\OUT.DAT"), ::testing::ExitedWithCode(f.exitCode), "");
    const std::string screen = hostfiles::Read(c + "/screen.bin");
    std::string text;
    for (std::size_t k = 0; k < screen.size(); k += 2) text += screen[k];
    char message[32];
    std::snprintf(message, sizeof message, "Runtime error %03d at ", f.exitCode);
    EXPECT_NE(text.find(message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Faults, FileCopyFaultTest,
                         ::testing::Values(LateFault{"create:1:5", 5}, LateFault{"read:1:161", 161},
                                           LateFault{"read:4:161", 161}, LateFault{"read:5:161", 0},
                                           LateFault{"write:1:160", 160}, LateFault{"write:3:160", 160},
                                           LateFault{"write:4:160", 0}, LateFault{"close:1:6", 6},
                                           LateFault{"close:2:6", 6}, LateFault{"close:3:6", 0}),
                         [](const auto& info) {
                             std::string name = info.param.fault;
                             for (char& ch : name) {
                                 if (ch == ':') ch = '_';
                             }
                             return name;
                         });

}  // namespace
