// install: the installer and upgrader of the finance program.
#include "installer/installer.h"
#include "machine/machine.h"

namespace {

constexpr ExitMeaning kExitCodes[] = {
    {0, "an orderly end: the finance program was started, or the user stopped, or a step "
        "failed with its message on the screen", nullptr},
    {1, "a data file failed: the data-file error screen was shown", "stopped at the data-file error screen"},
};

constexpr ProgramAbout kAbout = {
    "install",
    "4.10 (Coinhaven Home Finance 4.1 installation set)",
    "Installs Coinhaven Home Finance 4.1 from its distribution diskette onto a hard disk\n"
    "(C: to F:) or onto diskettes, or upgrades an earlier installation and converts its\n"
    "4.0 data, then starts the finance program. Every choice is asked on the screen.",
    "DOSPC_A=dist DOSPC_C=disk DOSPC_START='A:\\' build/install",
    "the finance program",
    kExitCodes,
    2,
    true,
};

}  // namespace

int main(int argc, char** argv) {
    StartMachine(ConsoleKind::Screen, argc, argv, kAbout);
    InstallCriticalErrorHandler();
    RunInstall();
}
