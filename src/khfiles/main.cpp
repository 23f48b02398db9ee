// khfiles: makes sure the boot drive's CONFIG.SYS allows 20 open files.
#include "khfiles/khfiles.h"
#include "machine/machine.h"

namespace {

// Codes 0 and 1 are those RunKhfiles passes to Halt; 3 equals kAbortExitCode in core.h.
constexpr ExitMeaning kExitCodes[] = {
    {0, "CONFIG.SYS allows 20 files (made, changed or so already), or Esc", "finished"},
    {1, "CONFIG.SYS could not be read or written: an error message was shown",
     "ended after an error message"},
    {3, "Abort was the answer to \"Abort, Retry, Fail?\"", nullptr},
};

// Values go by position, and KH_VERSION must be a string literal, since it is joined to the text
// after it.
constexpr ProgramAbout kAbout = {
    "khfiles",
    KH_VERSION " (Coinhaven Home Finance 4.1 installation set)",
    "Makes sure that CONFIG.SYS in the root of the boot drive allows at least 20\n"
    "open files: asks for the drive's letter, then creates the file with FILES=20,\n"
    "raises or adds the FILES statement, or leaves a file that allows enough alone.",
    "  mkdir -p disk && khfiles -c disk\n"
    "  mkdir -p disk && DOSPC_C=disk khfiles      (the same)",
    nullptr,
    kExitCodes,
    3,
    false,
    true,
};

}  // namespace

int main(int argc, char** argv) {
    // Must come first: StdoutWriteChar drops its bytes while the machine has no host.
    StartMachine(ConsoleKind::Stream, argc, argv, kAbout);
    // Does not return; the exit code comes from Halt.
    RunKhfiles();
}
