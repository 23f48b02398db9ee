// A newcomer's first commands: --help, -h and --version answered without starting anything, the
// options taken in the place of the environment's settings and handed on to the finance
// program, a wrong option refused in one line, and a start without drives or without a terminal
// told which setting to give.
#include <gtest/gtest.h>

#include <sstream>

#include "scenario/harness.h"

namespace {

const std::vector<std::string> kPrograms = {INSTALL_PROGRAM, KHFILES_PROGRAM};

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned;
// "build/install" would give "install".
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
            // The options first, the variable below each.
            for (const char* part : {"\n  -a PATH .. -z PATH, --drive=L:PATH\n  DOSPC_A .. DOSPC_Z  ", "Default: unmapped",
                                     "\n  --diskettes=LIST\n  DOSPC_DISKETTES  ",
                                     "\n  --dosbox-conf=FILE\n  DOSPC_DOSBOX_CONF  ",
                                     "\n  --summary=on|off\n  DOSPC_SUMMARY  ", "\n  -h, --help  ", "<wait:MS>",
                                     "<swap:A>", "Shift-F11", "Exit codes:", "  251   a setting or an option",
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
                               " chdir ", " exec ", " rename ", " attrib ", " length)", "cut cuts the power"}) {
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

// Every mistake on the command line, in either program, stops it before it starts with one line
// that names the option, and exit code 251.
TEST(Arguments, AWrongOptionIsRefusedInOneLineNamingIt) {
    const TempDrives drives;
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {INSTALL_PROGRAM, {"/?"}, "khinstall: \"/?\" is no option, and khinstall takes no other arguments"},
        {INSTALL_PROGRAM, {"--help", "C:"}, "khinstall: \"C:\" is no option, and khinstall takes no other arguments"},
        {KHFILES_PROGRAM, {"--verbose"}, "khfiles: \"--verbose\" is no option of khfiles"},
        {INSTALL_PROGRAM, {"a\nb"}, "khinstall: \"a\\nb\" is no option, and khinstall takes no other arguments"},
        {INSTALL_PROGRAM, {"--start"}, "khinstall: --start needs its argument DIR, e.g. --start=DIR"},
        {KHFILES_PROGRAM, {"-c", drives.Drive("C"), "--drive=c:" + drives.Drive("D")},
         "khfiles: --drive=C is given twice (also as -c)"},
        {INSTALL_PROGRAM, {"-c", drives.Path("nowhere")}, "-c: \"" + drives.Path("nowhere") + "\" does not exist"},
        {KHFILES_PROGRAM, {"-c", drives.Drive("C"), "--date=yesterday"}, "--date: \"yesterday\" is no date"},
        {INSTALL_PROGRAM, {"-c", drives.Drive("C"), "--start", "D:\\"},
         "--start: \"D:\\\" is no directory on a mapped drive"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunWithArguments(c.program, c.args);
        EXPECT_EQ(run.exitCode, 251) << c.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
    }
}

// An option takes the place of the same setting in the environment, and the finance program is
// handed the settings as variables, the options' among them: the stand-in finds the data drive
// through DOSPC_C, which only an option gave.
TEST(Arguments, AnOptionTakesThePlaceOfTheEnvironmentsSettingAndReachesTheChild) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const std::string trace = drives.Path("trace.txt");
    const RunResult run = RunWithArguments(
        INSTALL_PROGRAM,
        {"-a", drives.Drive("A"), "-c" + drives.Drive("C"), "--start", "A:\\", "--keys=yyccyy", "--trace=" + trace,
         "--date=1994-03-01"},
        {{"DOSPC_C", drives.Path("nowhere")}, {"DOSPC_DATE", "not a date"}, {"DOSPC_KEYS", "q"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(ReadFile(trace), "start kh.exe"));
    const std::string log = ReadFile(drives.Path("C/KHAVEN/KHSTANDIN.LOG"));
    EXPECT_TRUE(Contains(log, "datadir: " + drives.Path("C/KHAVEN/KHDATA"))) << log;
    EXPECT_TRUE(Contains(log, "accounts: 3")) << log;
    // khfiles takes them too.
    const RunResult khfiles = RunWithArguments(KHFILES_PROGRAM, {"--keys=c", "-c", drives.Drive("C")});
    EXPECT_EQ(khfiles.exitCode, 0) << khfiles.err;
    EXPECT_TRUE(FileExists(drives.Path("C/CONFIG.SYS")));
}

TEST(Arguments, AStartWithoutDrivesOrTerminalSaysWhichSettingToGive) {
    const TempDrives drives;
    const struct {
        std::string program;
        Settings settings;
        std::string message;
    } cases[] = {
        {INSTALL_PROGRAM, {}, "DOSPC_A .. DOSPC_Z: no drive is mapped; give at least one host folder, e.g. "
                              "khinstall -a dist -c disk --start='A:\\' (khinstall --help shows every option)\n"},
        {INSTALL_PROGRAM, {{"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "C:\\"}},
         "DOSPC_KEYS: not set, and standard output is not a terminal; run the program in a terminal, or "
         "give it a key script with --keys=SCRIPT or DOSPC_KEYS (--help shows how)\n"},
        {KHFILES_PROGRAM, {{"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "C:\\"}},
         "DOSPC_KEYS: not set, and standard input is not a terminal; run the program in a terminal, or "
         "give it a key script with --keys=SCRIPT or DOSPC_KEYS (--help shows how)\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunWithArguments(c.program, {}, c.settings);
        EXPECT_EQ(run.exitCode, 251);
        EXPECT_EQ(run.err, c.message);
    }
}

}  // namespace
