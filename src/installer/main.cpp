// install: the installer and upgrader of the finance program.
#include "installer/installer.h"
#include "machine/machine.h"

int main() {
    StartMachine(ConsoleKind::Screen);
    InstallCriticalErrorHandler();
    RunInstall();
}
