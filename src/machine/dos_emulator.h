// Running a DOS program in a DOS emulator: telling a DOS program from a host one, checking at
// the start that a run could hand one over, and handing a DOS program with the machine's drives,
// start directory and name to an emulator that reads a DOSBox-style configuration (`-conf FILE`
// with an [autoexec] section). Internal to the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/emulator_run.h"

// What a program file holds, told by its first bytes: "\x7f" "ELF" or "#!" is a host program;
// an empty file is no program at all; anything else is a DOS program (an "MZ" or "ZM"
// executable, or a .COM image, which has no signature: DOS loads a file without one as a
// .COM whatever its name).
enum class ProgramKind { kHost, kDos, kNone };
ProgramKind KindOfProgram(std::string_view firstBytes);

// The two files of a run, as text: the emulator's configuration and the batch file it runs
// from the private drive. Every name in them has been checked first: host paths are quoted
// and may hold no quote, no percent sign and no control character; DOS names are 8.3 names
// of letters, digits and the punctuation DOS allows, percent signs excepted.
struct EmulatorScripts {
    char privateDrive = 'Y';  // the highest letter below Z that no drive of the run uses
    std::string config;       // the -conf file: the run's sections, then its [autoexec]: mounts,
                              // the batch file, EXIT
    std::string batch;        // start directory, program, its ERRORLEVEL into kReturnFile
};

// File names inside the private directory.
inline constexpr std::string_view kConfigFile = "dospc.conf";
inline constexpr std::string_view kBatchFile = "DOSPC.BAT";
inline constexpr std::string_view kReturnFile = "RETURN.TXT";
inline constexpr std::string_view kOutputFile = "OUTPUT.TXT";  // the emulator's own words

// What of the emulator's output a run keeps for the trace.
inline constexpr std::size_t kOutputKept = 16 * 1024;

// Builds the two files for a run whose private directory is privateDir. False with one line in
// problem when a name cannot be written into them safely, a diskette image is larger than the
// emulator mounts, or the drives leave no private letter.
bool MakeEmulatorScripts(const EmulatorRun& run, const std::string& privateDir,
                         EmulatorScripts& scripts, std::string& problem);

// The emulator's words: the command split on blanks; empty when it has none.
std::vector<std::string> SplitEmulatorCommand(std::string_view command);

// ---- The check at the start ----------------------------------------------------------------
// A run that could not hand a DOS program over stops before the program starts, so that nothing
// is written for an installation whose finance program cannot run.

// The emulator's program as a run starts it: a name with a slash from the working directory,
// any other the first executable of that name in PATH; its absolute path. "" with why in
// problem (a line to follow the quoted name) when there is none.
std::string FindEmulatorProgram(const std::string& name, std::string& problem);
// Whether every drive can be handed to the emulator (a letter may come more than once: each
// diskette of a drive's list), a letter is left for the private drive and a private directory
// can be made and named: "" when so, else one line, which names DOSPC_DOS_EMULATOR first.
std::string EmulatorStartProblem(const std::vector<EmulatorDrive>& drives);

// ---- A run ---------------------------------------------------------------------------------

// Runs argv (argv[0] looked up in PATH, no shell) with workDir as its working directory and
// the terminal as its terminal, its standard output and error into outputFile, and waits for
// it, as RunHostCommand (host_program.h) does, which the host does with the terminal handed
// over. Returns its exit status (128 + the signal when one ended it), or -1 when it could not
// be started.
using EmulatorLauncher = std::function<int(const std::vector<std::string>& argv, const std::string& workDir,
                                           const std::string& outputFile)>;

struct EmulatorResult {
    bool started = false;         // the program ran (its return code is below)
    std::uint8_t returnCode = 0;  // the program's ERRORLEVEL; 255 when the emulator ended mid-run
    std::uint16_t startError = 0; // when not started: 2 no such program, 11 no emulator run
    std::string problem;          // when not started: one line saying why
    std::string output;           // what the emulator wrote, its first kOutputKept bytes
    std::uint64_t outputBytes = 0;  // how much it wrote in all
};

// The whole run: a private directory (0700, below $TMPDIR or /tmp) holding the two files is
// mounted as the private drive; the emulator runs them and ends; the recorded ERRORLEVEL and
// the emulator's output are read back and the private directory removed, whatever happened.
EmulatorResult RunInDosEmulator(const EmulatorRun& run, const EmulatorLauncher& launch);
