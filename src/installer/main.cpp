// khinstall: the installer and upgrader of the finance program (INSTALL on the DOS screen).
#include "installer/installer.h"
#include "machine/machine.h"

namespace {

// Code 0 comes from RunInstall, even when the finance program could not be started or returned a
// nonzero code; code 1 comes from DataFileCheck.
constexpr ExitMeaning kExitCodes[] = {
    {0, "an orderly end (also when a step failed with its message on the screen)", nullptr},
    {1, "a data file failed: the data-file error screen was shown", "stopped at the data-file error screen"},
};

// The 2 after kExitCodes equals the number of rows in that table, so a row added there affects
// this value too.
constexpr ProgramAbout kAbout = {
    "khinstall",
    KH_VERSION " (Coinhaven Home Finance 4.1 installation set)",
    "Installs Coinhaven Home Finance 4.1 from its distribution diskette onto a hard\n"
    "disk (C: to F:) or onto diskettes, or upgrades an earlier installation and\n"
    "converts its 4.0 data, then starts the finance program. Every choice is asked\n"
    "on the screen.",
    "  khfixture distribution dist && mkdir -p disk\n"
    "  khinstall -a dist -c disk --start='A:\\'\n"
    "  DOSPC_A=dist DOSPC_C=disk DOSPC_START='A:\\' khinstall      (the same)",
    "the finance program",
    kExitCodes,
    2,
    true,
};

}  // namespace

int main(int argc, char** argv) {
    StartMachine(ConsoleKind::Screen, argc, argv, kAbout);
    InstallCriticalErrorHandler();
    // Does not return: RunInstall is declared noreturn and ends through Halt, which sets the exit
    // code, so main needs no return statement.
    RunInstall();
}
