// The ends of a program: Halt (DOS 4Ch) with the screen dump and the trace, the run-time error
// stop, and the end of a scripted run whose keys are used up.
#include <cstdio>
#include <cstdlib>

#include "machine/core.h"

namespace {

// Where a run-time error says it happened: the machine keeps no code addresses.
constexpr const char* kErrorLocation = "0000:0000";

}  // namespace

void WriteScreenDump() {
    const Machine& m = TheMachine();
    if (m.settings.screenFile.empty()) return;
    if (std::FILE* file = std::fopen(m.settings.screenFile.c_str(), "wb")) {
        std::fwrite(m.screen.data(), 1, kScreenBytes, file);
        std::fclose(file);
    }
}

void Halt(int exitCode) {
    Machine& m = TheMachine();
    WriteOutFileBuffers();
    if (m.host) m.host->Show(CurrentView(), true);
    WriteScreenDump();
    TraceScreen();
    TraceLine("exit " + std::to_string(exitCode));
    TraceClose();
    if (m.host) m.host->Finish(exitCode, CurrentView());
    std::fflush(stdout);
    std::exit(exitCode);
}

void RunError(std::uint16_t code) {
    char text[48];
    std::snprintf(text, sizeof text, "Runtime error %03u at %s.", static_cast<unsigned>(code), kErrorLocation);
    TraceLine(text);
    ConsoleWriteLine(text);
    Halt(code);
}

void EndRunScriptUsedUp() {
    TraceLine("the key script is used up and the program waits for a key");
    Halt(kScriptUsedUpExitCode);
}
