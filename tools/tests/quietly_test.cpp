// quietly.sh on the tests' output: a failed test is shown and counted, a skipped one (a tool it
// needs is missing) is counted apart and is no failure, and ctest's closing summary stands as
// ctest wrote it, a skipped test with the reason it gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tool_runs.h"

namespace {

constexpr char kCtestOutput[] =
    "Test project /build\n"
    "    Start 1: Fat.Reads\n"
    "1/3 Test #1: Fat.Reads ........................***Skipped   0.00 sec\n"
    "    Start 2: Install.Copies\n"
    "2/3 Test #2: Install.Copies ...................   Passed    0.01 sec\n"
    "    Start 3: Install.Converts\n"
    "3/3 Test #3: Install.Converts .................***Failed    0.01 sec\n"
    "converts.cpp:10: Failure\n"
    "\n"
    "67% tests passed, 1 tests failed out of 3\n"
    "\n"
    "The following tests did not run:\n"
    "\t  1 - Fat.Reads (Skipped)\n";

// ctest's own record of the same run, in the folder of its tests: the skipped test's output.
constexpr char kCtestRecord[] =
    "Start testing: Jan 01 00:00 UTC\n"
    "----------------------------------------------------------\n"
    "1/3 Testing: Fat.Reads\n"
    "1/3 Test: Fat.Reads\n"
    "Output:\n"
    "----------------------------------------------------------\n"
    "[ RUN      ] Fat.Reads\n"
    "fat_test.cpp:12: Skipped\n"
    "mtools is not installed\n"
    "[  SKIPPED ] Fat.Reads (0 ms)\n"
    "<end of output>\n"
    "2/3 Test: Install.Copies\n"
    "Output:\n"
    "----------------------------------------------------------\n"
    "install_test.cpp:3: Skipped\n"
    "not this one\n"
    "<end of output>\n";

struct QuietRun {
    int exitCode;
    std::string shown;
};

// The tests' output above through quietly.sh, as a command ending with exitCode would give it.
QuietRun Quietly(const TempDir& dir, int exitCode) {
    std::ofstream(dir.path + "/ctest.txt") << kCtestOutput;
    std::filesystem::create_directories(dir.path + "/tests/Testing/Temporary");
    std::ofstream(dir.path + "/tests/Testing/Temporary/LastTest.log") << kCtestRecord;
    const std::string shown = dir.path + "/shown.txt";
    // The command is named with ctest's --test-dir, as make names it.
    const int code = RunShell(std::string(QUIETLY_SCRIPT) + " test '" + dir.path + "/test.log' sh -c 'cat \"" +
                              dir.path + "/ctest.txt\"; exit " + std::to_string(exitCode) + "' ctest --test-dir '" +
                              dir.path + "/tests' > '" + shown + "'");
    return {code, ReadText(shown)};
}

TEST(Quietly, ShowsAFailedTestAndCountsASkippedOneApart) {
    TempDir dir;
    const QuietRun run = Quietly(dir, 8);
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_NE(run.shown.find("3/3 Test #3: Install.Converts"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("converts.cpp:10: Failure"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Test #1: Fat.Reads"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Test #2"), std::string::npos) << run.shown;
    // Progress at each quarter when the output is no terminal.
    EXPECT_NE(run.shown.find("test: 1/3 tests, 1 skipped\n"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("test: 3/3 tests, 1 failed, 1 skipped\n"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("67% tests passed, 1 tests failed out of 3\n\nThe following tests did not run:\n"
                             "\t  1 - Fat.Reads (Skipped): mtools is not installed\n"),
              std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find("test: failed (exit code 8)"), std::string::npos) << run.shown;
    EXPECT_EQ(ReadText(dir.path + "/test.log"), kCtestOutput);
}

}  // namespace
