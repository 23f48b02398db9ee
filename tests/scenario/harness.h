// Scenario-test harness: a temporary directory of drives, a run of a built program on the
// scripted host (stdout bytes, stderr, exit code, screen dump, trace) and binary file helpers.
// The programs are named by INSTALL_PROGRAM, KHFILES_PROGRAM, FIXTURE_PROGRAM, STANDIN_PROGRAM.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A fresh temporary directory for the drives of one test, removed with everything in it at the
// end. Drive("C") is <root>/C, Drive("A1") <root>/A1 (a diskette): made when first asked for.
struct TempDrives {
    std::string root;

    TempDrives();
    ~TempDrives();
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    // The host directory <root>/<name>, made when missing.
    std::string Drive(std::string_view name) const;
    // <root>/<relative>; nothing is made.
    std::string Path(std::string_view relative) const;
};

// The DOSPC_ settings of a run, name to value ("DOSPC_C" -> drives.Drive("C")).
using Settings = std::map<std::string, std::string>;

// What one run left behind.
struct RunResult {
    int exitCode = -1;               // the exit code, or 128 + the signal that ended it
    std::string out;                 // standard output, byte for byte
    std::string err;                 // standard error
    std::vector<std::uint8_t> screen;  // the DOSPC_SCREEN dump: 4,000 bytes, empty when none
    std::string trace;               // the DOSPC_TRACE log

    // Cell (x, y) of the screen dump, 1-based, column first; 0 when there is no dump.
    std::uint8_t CellChar(int x, int y) const;
    std::uint8_t CellAttr(int x, int y) const;
    // The 80 characters of row y, trailing blanks removed.
    std::string RowText(int y) const;
    // The line that says how the run ended, as the terminal shows it below the last screen (the
    // trace has it); "" when there is none.
    std::string EndLine() const;
};

// Runs a built program with a clean environment holding only the given settings, plus
// DOSPC_KEYS (always set, so the scripted host runs), DOSPC_SCREEN and DOSPC_TRACE (files the
// harness reads back). workDir is the program's working directory (the harness's when empty).
// A run that hangs is killed after a minute. (Not named Run: inside a test body that name is
// GoogleTest's own member.)
RunResult RunProgram(const std::string& program, const Settings& settings, const std::string& keys,
                     const std::string& workDir = {});

// A run of a built program, as RunProgram makes it, started in the background for a test that
// does something while it runs. Its trace comes through a pipe of one page that the test reads:
// where the test stops reading, the program soon waits at its next trace line, and stays there
// (stopped with SIGSTOP, if the test likes) until the test reads on. A run still going when
// this goes away is killed.
class BackgroundRun {
public:
    BackgroundRun(const std::string& program, const Settings& settings, const std::string& keys);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    int Pid() const { return pid_; }
    // Reads the trace up to the end of the first line that holds text; false when the program
    // ended first.
    bool WaitForTrace(const std::string& text);
    // Lets the run go on (SIGCONT, should it be stopped) and waits for its end: what it left.
    RunResult Finish();

private:
    bool ReadTrace();  // what the pipe holds now, if anything
    bool Ended();      // the program has ended (exitCode_ tells how)

    int pid_ = -1;        // -1 once it has ended
    int exitCode_ = -1;
    int trace_ = -1;      // the trace pipe, never blocking
    std::string scratch_;  // its standard output and error, the screen dump, the pipe
    std::string traced_;   // the trace as read so far
};

// Runs a built program with these arguments and exactly these environment variables (no key
// script, screen dump or trace unless given), standard input from /dev/null: what a person gets
// who starts it by hand without a terminal. Only the exit code and the output are filled in.
RunResult RunWithArguments(const std::string& program, const std::vector<std::string>& args,
                           const Settings& settings = {});

// Runs the fixture maker with these arguments; its exit code.
int RunFixture(const std::vector<std::string>& args);

// Whole files, as bytes (the support/host_files.h helpers under the names the stories use).
// ReadFile gives "" for a missing file; WriteFile makes the folders on the way and replaces
// what was there.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// Whether text holds part, and how many times (overlaps counted).
bool Contains(const std::string& text, const std::string& part);
int Count(const std::string& text, const std::string& part);
