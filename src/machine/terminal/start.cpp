// Starting the machine for a program: the settings from the environment, and the host they
// choose, the scripted host for a key script, else the terminal host of the program's kind.
// It lives here, not in the core, so that only the programs link curses.
#include "machine/core.h"
#include "machine/terminal/terminal.h"

std::unique_ptr<Host> CreateTerminalHost(ConsoleKind kind, std::string& error) {
    return kind == ConsoleKind::Screen ? CreateCursesHost(error) : CreateStreamHost(error);
}

void StartMachine(ConsoleKind kind, int argc, char** argv, const ProgramAbout& about) {
    StartMachineWith(kind, argc, argv, about, CreateTerminalHost);
}
