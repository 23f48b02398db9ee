// khfiles: makes sure the boot drive's CONFIG.SYS allows 20 open files.
#include "khfiles/khfiles.h"
#include "machine/machine.h"

int main() {
    StartMachine(ConsoleKind::Stream);
    RunKhfiles();
}
