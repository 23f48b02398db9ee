// A newcomer's first commands: --help, -h and --version answered without starting anything, any
// other argument refused in one line, and a start without drives or without a terminal told
// which setting to give.
#include <gtest/gtest.h>

#include <sstream>

#include "scenario/harness.h"

namespace {

const std::vector<std::string> kPrograms = {INSTALL_PROGRAM, KHFILES_PROGRAM};

std::string NameOf(const std::string& program) { return program.substr(program.rfind('/') + 1); }

TEST(Arguments, HelpTellsHowToUseTheProgramAndStartsNothing) {
    for (const std::string& program : kPrograms) {
        for (const char* option : {"--help", "-h"}) {
            const RunResult run = RunWithArguments(program, {option});
            EXPECT_EQ(run.exitCode, 0) << option;
            EXPECT_EQ(run.err, "");
            const std::string name = NameOf(program);
            EXPECT_EQ(run.out.rfind("Usage: " + name, 0), 0u) << run.out;
            // The settings with their defaults, the key-script syntax, the exit codes, an example.
            for (const char* part : {"DOSPC_A .. DOSPC_Z", "Default: unmapped", "DOSPC_SUMMARY", "<wait:MS>",
                                     "<swap:A>", "Shift-F11", "Exit codes:", "  251   a setting or an argument",
                                     "  250 ", "  255 ", "Example:\n  "}) {
                EXPECT_NE(run.out.find(part), std::string::npos) << name << " lacks " << part;
            }
            std::istringstream lines(run.out);
            for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
        }
    }
    EXPECT_NE(RunWithArguments(INSTALL_PROGRAM, {"--help"}).out.find("  1     a data file failed"), std::string::npos);
    EXPECT_NE(RunWithArguments(KHFILES_PROGRAM, {"--help"}).out.find("CONFIG.SYS"), std::string::npos);
}

TEST(Arguments, HelpNamesEveryFaultAndTheTerminalEachProgramNeeds) {
    for (const std::string& program : kPrograms) {
        const std::string help = RunWithArguments(program, {"--help"}).out;
        std::string faults = help.substr(help.find("DOSPC_FAULT"));
        faults = faults.substr(0, faults.find("DOSPC_DOS_EMULATOR"));
        // The words as one line, whatever the wrapping.
        std::string words;
        for (char ch : faults) {
            if (ch == '\n') ch = ' ';
            if (ch != ' ' || words.empty() || words.back() != ' ') words += ch;
        }
        for (const char* op : {" open ", " create ", " read ", " write ", " seek ", " close ", " delete ", " mkdir ",
                               " chdir ", " exec ", " rename ", " attrib)", "cut cuts the power"}) {
            EXPECT_NE(words.find(op), std::string::npos) << NameOf(program) << " lacks" << op;
        }
        EXPECT_NE(help.find("  252   a power cut"), std::string::npos) << NameOf(program);
    }
    // install draws the 80x25 screen; khfiles writes lines, in a terminal of any size.
    EXPECT_NE(RunWithArguments(INSTALL_PROGRAM, {"--help"}).out.find("at least 80x25"), std::string::npos);
    const std::string khfiles = RunWithArguments(KHFILES_PROGRAM, {"--help"}).out;
    EXPECT_EQ(khfiles.find("80x25"), std::string::npos);
    EXPECT_NE(khfiles.find("line by line"), std::string::npos);
}

// The version is the project's, as the build knows it.
TEST(Arguments, VersionIsOneLine) {
    EXPECT_EQ(RunWithArguments(INSTALL_PROGRAM, {"--version"}).out,
              "khinstall " KH_VERSION " (Coinhaven Home Finance 4.1 installation set)\n");
    const RunResult khfiles = RunWithArguments(KHFILES_PROGRAM, {"--version"});
    EXPECT_EQ(khfiles.exitCode, 0);
    EXPECT_EQ(khfiles.out.rfind("khfiles " KH_VERSION " (", 0), 0u) << khfiles.out;
}

TEST(Arguments, AnyOtherArgumentIsRefusedInOneLine) {
    const struct {
        std::vector<std::string> args;
        std::string refused;
    } cases[] = {{{"/?"}, "\"/?\""}, {{"--verbose"}, "\"--verbose\""}, {{"--help", "C:"}, "\"C:\""},
                 {{"a\nb"}, "\"a\\nb\""}};
    for (const auto& c : cases) {
        const RunResult run = RunWithArguments(INSTALL_PROGRAM, c.args);
        EXPECT_EQ(run.exitCode, 251);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "khinstall: " + c.refused +
                               " is no argument of khinstall, which takes none but --help, -h and --version "
                               "(khinstall --help shows how to use it)\n");
    }
}

TEST(Arguments, AStartWithoutDrivesOrTerminalSaysWhichSettingToGive) {
    const TempDrives drives;
    const struct {
        std::string program;
        Settings settings;
        std::string message;
    } cases[] = {
        {INSTALL_PROGRAM, {}, "DOSPC_A .. DOSPC_Z: no drive is mapped; give at least one host folder, e.g. "
                              "DOSPC_A=dist DOSPC_C=disk DOSPC_START='A:\\' (khinstall --help shows every setting)\n"},
        {INSTALL_PROGRAM, {{"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "C:\\"}},
         "DOSPC_KEYS: not set, and standard output is not a terminal; run the program in a terminal, or "
         "give it a key script in DOSPC_KEYS (--help shows how)\n"},
        {KHFILES_PROGRAM, {{"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "C:\\"}},
         "DOSPC_KEYS: not set, and standard input is not a terminal; run the program in a terminal, or "
         "give it a key script in DOSPC_KEYS (--help shows how)\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunWithArguments(c.program, {}, c.settings);
        EXPECT_EQ(run.exitCode, 251);
        EXPECT_EQ(run.err, c.message);
    }
}

}  // namespace
