// khfiles on the scripted host: for each CONFIG.SYS it meets, the bytes it writes to standard
// output, the CONFIG.SYS it leaves and its exit code. No scratch or backup file may be left
// behind.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "scenario/harness.h"

namespace {

using namespace std::string_literals;

// Everything khfiles writes before it reads the drive letter.
const std::string kIntroduction =
    "\n\n\n\n\n\n\r\n"
    "         KHFILES  CONFIG.SYS FILES= fixer   (c) Coinhaven Software\r\n"
    "\n\r\n"
    "    In order to run Coinhaven properly you must have a CONFIG.SYS file  \r\n"
    "    which contains the statement FILES=20.  This program, KHFILES, will\r\n"
    "    check the CONFIG.SYS file on the drive that you start (boot) your\r\n"
    "    computer from for the proper FILES= statement.  For most users that\r\n"
    "    have a hard disk, this drive will be C.\n\r\n"
    "    If there is no CONFIG.SYS file, one will be created for you.  If you\r\n"
    "    do have a CONFIG.SYS file and the FILES=20 statement is missing or if\r\n"
    "    fewer than 20 files are specified,  your CONFIG.SYS will be modified\r\n"
    "    and the number of files will be set to 20.  If the FILES= statement is\r\n"
    "    already set to 20 or more files, the file will not be changed and you\r\n"
    "    will be returned to the DOS prompt.\n\r\n"
    "    If you start your computer from a floppy drive, insert your DOS disk\r\n"
    "    in that drive now.\r\n"
    "\r\n"
    "    Press the letter of the drive your computer is started from: ";

const std::string kEchoC = "C\n\n\r\n";
const std::string kNoChange = "            Your CONFIG.SYS file does not need modification.\n\r\n";
const std::string kRestart =
    "    You should now restart (reboot) your computer.  This will allow the\r\n"
    "    new CONFIG.SYS file to take effect.  To do this, press and hold the\r\n"
    "    Ctrl, Alt, and Del keys.\n\r\n";
const std::string kAdjusted = "                   Your CONFIG.SYS file was adjusted.\n\n\r\n" + kRestart;
const std::string kCreated = "                     A CONFIG.SYS file was created.\n\n\r\n" + kRestart;
const std::string kCreateError = "Error creating CONFIG.SYS file\n\r\n";
const std::string kReadWriteError = "Error reading/writing CONFIG.SYS file\n\r\n";
const std::string kProtectedC = "Write protect error writing drive C\r\nAbort, Retry, Fail?";

constexpr std::optional<std::string> kNoFile = std::nullopt;

// 5,000 bytes of remarks, longer than any single read of the file.
std::string LongRemarks() {
    std::string text;
    while (text.size() < 5000) text += "REM a remark line that makes this CONFIG.SYS long\r\n";
    return text;
}

struct FixCase {
    const char* name;
    std::optional<std::string> before;  // CONFIG.SYS on drive C, none: no file
    std::string keys;
    std::string output;                 // what follows the introduction
    std::optional<std::string> after;   // CONFIG.SYS afterwards
    int exitCode;
    Settings settings = {};             // besides DOSPC_C and DOSPC_START
    bool readOnly = false;              // CONFIG.SYS without its write permission
    std::string end = {};               // the line below the output that says how it ended and
                                        // why, where the case shows it
};

const FixCase kCases[] = {
    {"Files30Unchanged", "BUFFERS=20\r\nFILES=30\r\n", "c", kEchoC + kNoChange, "BUFFERS=20\r\nFILES=30\r\n", 0, {},
     false, "khfiles finished: \"Your CONFIG.SYS file does not need modification.\" Exit code 0."},
    {"BlanksAroundEqualsMatch", "files = 20\r\n", "c", kEchoC + kNoChange, "files = 20\r\n", 0},
    {"MiddleLineReplaced", "DEVICE=A.SYS\r\nFILES=15\r\nBUFFERS=10\r\n", "c", kEchoC + kAdjusted,
     "DEVICE=A.SYS\r\nfiles=20\r\nBUFFERS=10\r\n", 0, {}, false,
     "khfiles finished: \"Your CONFIG.SYS file was adjusted.\" Exit code 0."},
    {"LeadingBlanksKeptRemarkGone", "  FILES=8 too few for us\r\nBREAK=ON\r\n", "c", kEchoC + kAdjusted,
     "  files=20\r\nBREAK=ON\r\n", 0},
    {"TwoBlanksBeforeEqualsAppended", "FILES  =30\r\n", "c", kEchoC + kAdjusted, "FILES  =30\r\nfiles=20\r\n", 0},
    {"CommentLineMatchedFirst", "REM FILES=5 was too few\r\nFILES=40\r\n", "c", kEchoC + kAdjusted,
     "REM files=20\r\nFILES=40\r\n", 0},
    {"EmptyFileAdjusted", "", "c", kEchoC + kAdjusted, "files=20\r\n", 0},
    {"MissingFileCreated", kNoFile, "c", kEchoC + kCreated, "files=20\r\n", 0, {}, false,
     "khfiles finished: \"A CONFIG.SYS file was created.\" Exit code 0."},
    {"NegativeReplaced", "FILES=-5\r\n", "c", kEchoC + kAdjusted, "files=20\r\n", 0},
    {"SixteenBitWrapIsNegative", "FILES=65535\r\n", "c", kEchoC + kAdjusted, "files=20\r\n", 0},
    {"UpperCaseLetterAccepted", "FILES=30\r\n", "C", kEchoC + kNoChange, "FILES=30\r\n", 0},
    {"DigitBlankEnterIgnored", "FILES=30\r\n", "3 <Enter>c", kEchoC + kNoChange, "FILES=30\r\n", 0},
    // The Up arrow's scan code is the code of H; drive H does not exist.
    {"ExtendedKeyIgnoredWhole", "FILES=30\r\n", "<Up><F1>c", kEchoC + kNoChange, "FILES=30\r\n", 0},
    {"EscEndsAtOnce", "FILES=5\r\n", "<Esc>", "\n\r\n", "FILES=5\r\n", 0, {}, false,
     "khfiles finished: Esc at the question for the boot drive, before any drive was looked at. Exit code 0."},
    {"DriveThatDoesNotExist", "FILES=5\r\n", "q", "Q\n\n\r\n" + kCreateError, "FILES=5\r\n", 1, {}, false,
     "khfiles ended after an error message: \"Error creating CONFIG.SYS file\"; Q: is not mapped, DOSPC_Q would "
     "map it. Exit code 1."},

    {"LongFileKeptWhole", LongRemarks() + "FILES=10\r\nLAST=1\r\n", "c", kEchoC + kAdjusted,
     LongRemarks() + "files=20\r\nLAST=1\r\n", 0},
    {"LongFileAppended", LongRemarks(), "c", kEchoC + kAdjusted, LongRemarks() + "files=20\r\n", 0},
    {"LongFileMatchBeyondFirstRead", LongRemarks() + "FILES=25\r\n", "c", kEchoC + kNoChange,
     LongRemarks() + "FILES=25\r\n", 0},
    {"NoFinalLineEndAppended", "BUFFERS=10", "c", kEchoC + kAdjusted, "BUFFERS=10\r\nfiles=20\r\n", 0},
    {"NoFinalLineFeedAfterCr", "BUFFERS=10\r", "c", kEchoC + kAdjusted, "BUFFERS=10\r\nfiles=20\r\n", 0},
    {"MatchedLastLineWithoutLineFeed", "BREAK=ON\r\nFILES=10", "c", kEchoC + kAdjusted,
     "BREAK=ON\r\nfiles=20\r\n", 0},
    {"LoneCrEndsTheMatchedLine", "FILES=5\rBUFFERS=10\rDEVICE=X\r", "c", kEchoC + kAdjusted,
     "files=20\r\nBUFFERS=10\rDEVICE=X\r", 0},
    {"CtrlZStaysLastOnAppend", "BUFFERS=10\r\n\x1A", "c", kEchoC + kAdjusted, "BUFFERS=10\r\nfiles=20\r\n\x1A", 0},
    {"CtrlZStaysLastOnReplace", "FILES=5\x1A", "c", kEchoC + kAdjusted, "files=20\r\n\x1A", 0},
    // DOS reads CONFIG.SYS only up to the end mark: a statement after it counts for nothing.
    {"StatementPastCtrlZDoesNotCount", "BREAK=ON\r\n\x1A" "FILES=30\r\n", "c", kEchoC + kAdjusted,
     "BREAK=ON\r\nfiles=20\r\n\x1A" "FILES=30\r\n", 0},
    {"StatementPastCtrlZIsNotReplaced", "BREAK=ON\r\n\x1A" "FILES=5\r\n", "c", kEchoC + kAdjusted,
     "BREAK=ON\r\nfiles=20\r\n\x1A" "FILES=5\r\n", 0},
    {"NulBytesKeptOnReplace", "REM \0x\r\nFILES=5\r\nLAST\0\r\n"s, "c", kEchoC + kAdjusted,
     "REM \0x\r\nfiles=20\r\nLAST\0\r\n"s, 0},
    {"NulBytesKeptOnAppend", "A\0B\r\n"s, "c", kEchoC + kAdjusted, "A\0B\r\nfiles=20\r\n"s, 0},

    // A full disk: the new text does not fit, and the file stays as it was.
    {"FullDiskLeavesOriginal", "FILES=5\r\nBUFFERS=10\r\n", "c", kEchoC + kReadWriteError,
     "FILES=5\r\nBUFFERS=10\r\n", 1, {{"DOSPC_FREE_C", "5"}}, false,
     "khfiles ended after an error message: \"Error reading/writing CONFIG.SYS file\"; C: is held to 5 free bytes "
     "by DOSPC_FREE_C: C:\\CONFIG.$$$ was cut short at 5 bytes. Exit code 1."},
    // The new text (22 bytes) is written beside the old one, and only renames follow.
    {"FullDiskOneByteShortOfTheNewText", "BUFFERS=10\r\n", "c", kEchoC + kReadWriteError, "BUFFERS=10\r\n", 1,
     {{"DOSPC_FREE_C", "21"}}},
    {"FullDiskRoomForTheNewTextAlone", "BUFFERS=10\r\n", "c", kEchoC + kAdjusted, "BUFFERS=10\r\nfiles=20\r\n", 0,
     {{"DOSPC_FREE_C", "22"}}},
    {"FullDiskCreatesNothing", kNoFile, "c", kEchoC + kReadWriteError, kNoFile, 1, {{"DOSPC_FREE_C", "4"}}},
    {"FullDiskExactRoomCreates", kNoFile, "c", kEchoC + kCreated, "files=20\r\n", 0, {{"DOSPC_FREE_C", "10"}}},
    {"WriteProtectedFail", "FILES=5\r\n", "cF", kEchoC + kProtectedC + "F\r\n" + kCreateError, "FILES=5\r\n", 1,
     {{"DOSPC_PROTECT", "C"}}, false,
     "khfiles ended after an error message: \"Error creating CONFIG.SYS file\"; C: is write-protected "
     "(DOSPC_PROTECT). Exit code 1."},
    {"WriteProtectedRetryThenFail", "FILES=5\r\n", "crf",
     kEchoC + kProtectedC + "r\r\n" + kProtectedC + "f\r\n" + kCreateError, "FILES=5\r\n", 1,
     {{"DOSPC_PROTECT", "C"}}},
    // Looking for an earlier run's leftovers writes nothing, so DOS does not ask.
    {"WriteProtectedNoChangeNeeded", "FILES=30\r\n", "c", kEchoC + kNoChange, "FILES=30\r\n", 0,
     {{"DOSPC_PROTECT", "C"}}},
    // Abort ends the program at once, with the code DOS gives an aborted program.
    {"WriteProtectedAbort", "FILES=5\r\n", "cA", kEchoC + kProtectedC + "A\r\n", "FILES=5\r\n", 3,
     {{"DOSPC_PROTECT", "C"}}},
    {"ReadOnlyFileNeedingChange", "FILES=5\r\n", "c", kEchoC + kCreateError, "FILES=5\r\n", 1, {}, true,
     "khfiles ended after an error message: \"Error creating CONFIG.SYS file\"; C:\\CONFIG.SYS has the read-only "
     "attribute, as its host file has no write permission. Exit code 1."},
    {"ReadOnlyFileNeedingNoChange", "FILES=30\r\n", "c", kEchoC + kNoChange, "FILES=30\r\n", 0, {}, true},
    // A file that exists but would not open is not replaced by a new one, however often it fails.
    {"UnopenableFileKept", "FILES=5\r\n", "c", kEchoC + kReadWriteError, "FILES=5\r\n", 1,
     {{"DOSPC_FAULT", "open@CONFIG.SYS:1:4"}}, false,
     "khfiles ended after an error message: \"Error reading/writing CONFIG.SYS file\"; DOSPC_FAULT failed open "
     "call 1 with code 4. Exit code 1."},
    {"UnopenableFileKeptThroughASecondFailure", "FILES=5\r\n", "c", kEchoC + kReadWriteError, "FILES=5\r\n", 1,
     {{"DOSPC_FAULT", "open@CONFIG.SYS:1:5,open@CONFIG.SYS:2:5"}}},
    // DOS says the file is not there when it is: the new file does not take its place.
    {"FileThoughtMissingKept", "FILES=5\r\n", "c", kEchoC + kReadWriteError, "FILES=5\r\n", 1,
     {{"DOSPC_FAULT", "open@CONFIG.SYS:1:2"}}},
    {"ReadFails", "FILES=5\r\n", "c", kEchoC + kReadWriteError, "FILES=5\r\n", 1, {{"DOSPC_FAULT", "read@CONFIG.SYS:1:30"}}},
    {"ScratchWriteFails", "FILES=5\r\n", "c", kEchoC + kReadWriteError, "FILES=5\r\n", 1,
     {{"DOSPC_FAULT", "write@CONFIG.$$$:1:29"}}},
    // The scratch copy is complete; the old file does not step aside, or the new one does not
    // take its name and the old one goes back.
    {"OldFileStaysWhenItCannotStepAside", "FILES=5\r\n", "c", kEchoC + kReadWriteError, "FILES=5\r\n", 1,
     {{"DOSPC_FAULT", "rename@CONFIG.SYS:1:29"}}},
    {"OldFileComesBackWhenTheNewOneCannotTakeItsName", "FILES=5\r\n", "c", kEchoC + kReadWriteError,
     "FILES=5\r\n", 1, {{"DOSPC_FAULT", "rename@CONFIG.$$$:1:29"}}},
};

// A failing case is named, not dumped byte by byte.
void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

class KhfilesFix : public testing::TestWithParam<FixCase> {};

TEST_P(KhfilesFix, WritesExactlyAndLeavesTheRightConfig) {
    const FixCase& c = GetParam();
    TempDrives drives;
    const std::string config = drives.Drive("C") + "/CONFIG.SYS";
    if (c.before) WriteFile(config, *c.before);
    if (c.readOnly) chmod(config.c_str(), 0444);

    Settings settings = c.settings;
    settings["DOSPC_C"] = drives.Drive("C");
    settings["DOSPC_START"] = "C:\\";
    const RunResult run = RunProgram(KHFILES_PROGRAM, settings, c.keys);

    EXPECT_EQ(run.out, kIntroduction + c.output);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(FileExists(config), c.after.has_value());
    if (c.after) {
        EXPECT_EQ(ReadFile(config), *c.after);
    }
    EXPECT_FALSE(FileExists(drives.Drive("C") + "/CONFIG.$$$"));
    EXPECT_FALSE(FileExists(drives.Drive("C") + "/CONFIG.$$B"));
    if (!c.end.empty()) {
        EXPECT_EQ(run.EndLine(), c.end);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KhfilesFix, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FixCase>& info) { return info.param.name; });

// A diskette drive with no diskette: a CONFIG.SYS that could not be read may still be there, so
// nothing is written.
TEST(Khfiles, EmptyDisketteDriveFailsTheRead) {
    TempDrives drives;
    const Settings settings{{"DOSPC_A", ""}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "C:\\"}};
    const RunResult run = RunProgram(KHFILES_PROGRAM, settings, "aF");
    EXPECT_EQ(run.out, kIntroduction + "A\n\n\r\n" + "Not ready reading drive A\r\nAbort, Retry, Fail?F\r\n" +
                           kReadWriteError);
    EXPECT_EQ(run.exitCode, 1);
}

// The diskette goes in while DOS asks about the read, and Retry reads the CONFIG.SYS on it.
TEST(Khfiles, DisketteInsertedAtThePromptIsRead) {
    TempDrives drives;
    WriteFile(drives.Drive("A1") + "/CONFIG.SYS", "FILES=30\r\n");
    const Settings settings{{"DOSPC_A", ":" + drives.Drive("A1")}, {"DOSPC_C", drives.Drive("C")},
                            {"DOSPC_START", "C:\\"}};
    const RunResult run = RunProgram(KHFILES_PROGRAM, settings, "a<swap:A>R");
    EXPECT_EQ(run.out, kIntroduction + "A\n\n\r\n" + "Not ready reading drive A\r\nAbort, Retry, Fail?R\r\n" +
                           kNoChange);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFile(drives.Drive("A1") + "/CONFIG.SYS"), "FILES=30\r\n");
}

// A run stopped between its two renames leaves the old text as the backup and the new as the
// scratch file; the next run brings the old one back and fixes it again.
TEST(Khfiles, ARunStoppedBetweenItsRenamesIsPutRight) {
    TempDrives drives;
    const std::string root = drives.Drive("C");
    WriteFile(root + "/CONFIG.SYS", "FILES=5\r\nBUFFERS=20\r\n");
    const Settings settings{{"DOSPC_C", root}, {"DOSPC_START", "C:\\"}};
    Settings stopped = settings;
    stopped["DOSPC_FAULT"] = "rename@CONFIG.$$$:1:152";
    const RunResult first = RunProgram(KHFILES_PROGRAM, stopped, "ca");
    EXPECT_EQ(first.exitCode, 3);
    EXPECT_FALSE(FileExists(root + "/CONFIG.SYS"));
    EXPECT_EQ(ReadFile(root + "/CONFIG.$$B"), "FILES=5\r\nBUFFERS=20\r\n");
    EXPECT_EQ(ReadFile(root + "/CONFIG.$$$"), "files=20\r\nBUFFERS=20\r\n");

    const RunResult next = RunProgram(KHFILES_PROGRAM, settings, "c");
    EXPECT_EQ(next.out, kIntroduction + kEchoC + kAdjusted);
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(ReadFile(root + "/CONFIG.SYS"), "files=20\r\nBUFFERS=20\r\n");
    EXPECT_FALSE(FileExists(root + "/CONFIG.$$B"));
    EXPECT_FALSE(FileExists(root + "/CONFIG.$$$"));
}

// What an earlier run left beside a CONFIG.SYS goes, also on a run that changes nothing.
TEST(Khfiles, LeftoversBesideAGoodConfigAreRemoved) {
    TempDrives drives;
    const std::string root = drives.Drive("C");
    WriteFile(root + "/CONFIG.SYS", "FILES=20\r\n");
    WriteFile(root + "/CONFIG.$$B", "FILES=5\r\n");
    WriteFile(root + "/CONFIG.$$$", "files=2");
    const RunResult run = RunProgram(KHFILES_PROGRAM, {{"DOSPC_C", root}, {"DOSPC_START", "C:\\"}}, "c");
    EXPECT_EQ(run.out, kIntroduction + kEchoC + kNoChange);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFile(root + "/CONFIG.SYS"), "FILES=20\r\n");
    EXPECT_FALSE(FileExists(root + "/CONFIG.$$B"));
    EXPECT_FALSE(FileExists(root + "/CONFIG.$$$"));
}

// The new CONFIG.SYS takes the old one's place by renames, and its host name too: a host file
// named in lower case stays so, with nothing beside it.
TEST(Khfiles, TheNewFileKeepsTheHostSpellingOfTheOld) {
    TempDrives drives;
    const std::string root = drives.Drive("C");
    WriteFile(root + "/config.sys", "FILES=5\r\n");
    const RunResult run = RunProgram(KHFILES_PROGRAM, {{"DOSPC_C", root}, {"DOSPC_START", "C:\\"}}, "c");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"config.sys"});
    EXPECT_EQ(ReadFile(root + "/config.sys"), "files=20\r\n");
}

}  // namespace
