// The programs' arguments, which the machine answers for them: --help and -h print how to use the
// program (what it does, the settings with their defaults, the key-script syntax, the exit codes,
// an example), --version prints its version; both end with exit code 0 before the machine starts.
// Any other argument is refused in one line with exit code 251, as a bad setting is.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/core.h"
#include "machine/text.h"

namespace {

constexpr ProgramAbout kNoProgram = {"program", "", "", "", nullptr, nullptr, 0, false};
const ProgramAbout* theProgram = &kNoProgram;

constexpr char kSettingsHelp[] = R"(Settings (environment variables; a misspelt DOSPC_ name is refused):
  DOSPC_A .. DOSPC_Z  host folder, or FAT12/FAT16 diskette image file, behind
                      the drive (relative to the working directory). For A:
                      and B: a colon-separated list of diskettes, the first
                      one in the drive; an empty entry is an empty drive.
                      Default: unmapped.
  DOSPC_START         start drive and directory, e.g. 'A:\'. Default: the
                      working directory, when it lies in a mapped drive.
  DOSPC_DISPLAY       color or mono. Default: color.
  DOSPC_DATE          the DOS date, YYYY-MM-DD. Default: today.
  DOSPC_PROTECT       letters of write-protected drives, e.g. A. Default: none.
  DOSPC_FREE_<L>      bytes drive L can still take. Default: unlimited.
  DOSPC_FAULT         injected failures OP:N:CODE,...: the Nth call of OP fails
                      with DOS code CODE (OP: open create read write seek close
                      delete mkdir chdir exec rename attrib); CODE cut cuts the
                      power at that call. Default: none.
  DOSPC_DOS_EMULATOR  a DOS emulator command, e.g. dosbox: a finance program
                      that is a DOS program runs there, on the same drives.
                      Default: none (a DOS program cannot be started).
  DOSPC_KEYS          a key script (below): no terminal, virtual time.
                      Default: the keys of this terminal.
  DOSPC_SCREEN        file for the 4,000 bytes of video memory at the end.
  DOSPC_TRACE         file for a readable log of the run.
  DOSPC_SUMMARY       off: no summary of the changes to the drives at the end.
                      Default: on.

Key script: plain characters are typed as they stand; in angle brackets <Enter>
  <Esc> <Tab> <Bksp> <lt> (a literal <), <Up> <Down> <Left> <Right> <Home>
  <End> <PgUp> <PgDn> <Ins> <Del> <F1> .. <F10>; <wait:MS> lets MS milliseconds
  pass first; <swap:A> and <swap:B> put the next diskette of the list into the
  drive; <now> types the next key at once, while the program is still busy.
  A key is typed when the program waits for one; when the script is used up
  and the program waits, the run ends with exit code 250.

In the terminal: F11 and F12 (or Shift-F11 and Shift-F12) put the next
  diskette of the list into A: and B:; these keys never reach the program.
  Ctrl-C ends the program.
)";

void PrintHelp(ConsoleKind kind, const ProgramAbout& about) {
    std::printf("Usage: %s             (the settings are environment variables)\n", about.name);
    std::printf("       %s --help | -h | --version\n\n", about.name);
    std::printf("%s\n\n", about.purpose);
    std::printf("It runs on a stand-in PC: DOS drives are host folders or diskette images,\n%s\n\n",
                kind == ConsoleKind::Screen ? "the screen is this terminal (at least 80x25; a 26th row shows the drives)."
                                            : "and its text is written to this terminal line by line.");
    std::fputs(kSettingsHelp, stdout);
    std::printf("\nExit codes:\n");
    for (int i = 0; i < about.exitCodeCount; ++i) {
        std::printf("  %-5d %s\n", about.exitCodes[i].code, about.exitCodes[i].help);
    }
    if (about.runTimeErrors) std::printf("  other a run-time error of that number (the end line names it)\n");
    std::printf("  %-5d the key script is used up while the program waits for a key\n", kScriptUsedUpExitCode);
    std::printf("  %-5d a setting or an argument is wrong: one line on standard error says which\n",
                kSettingsExitCode);
    std::printf("  %-5d a power cut (DOSPC_FAULT with cut)\n", kPowerCutExitCode);
    std::printf("  %-5d ended by Ctrl-C\n", kInterruptExitCode);
    std::printf("\nExample:\n%s\n", about.example);
}

}  // namespace

const ProgramAbout& TheProgram() { return *theProgram; }

void SetProgram(const ProgramAbout& about) { theProgram = &about; }

void AnswerArguments(ConsoleKind kind, int argc, char** argv) {
    const ProgramAbout& about = TheProgram();
    if (argc <= 1) return;
    const char* argument = argv[1];
    if (argc == 2 && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
        PrintHelp(kind, about);
        std::exit(0);
    }
    if (argc == 2 && std::strcmp(argument, "--version") == 0) {
        std::printf("%s %s\n", about.name, about.version);
        std::exit(0);
    }
    const bool known = std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
                       std::strcmp(argument, "--version") == 0;
    const char* refused = known ? argv[2] : argument;
    std::fprintf(stderr, "%s: %s is no argument of %s, which takes none but --help, -h and --version "
                 "(%s --help shows how to use it)\n",
                 about.name, Quoted(refused).c_str(), about.name, about.name);
    std::exit(kSettingsExitCode);
}
