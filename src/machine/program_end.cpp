// The ends of a program: Halt (DOS 4Ch) with the images written out, the screen dump, the trace
// and the host's end (the last screen, and below it how the run ended), the run-time error stop,
// the end of a scripted run whose keys are used up, and a power cut, which writes nothing. The
// end at a fatal signal has a file of its own, fatal_signals.cpp.
#include <cstdio>
#include <cstdlib>

#include "machine/core.h"
#include "machine/machine.h"

namespace {

// Where a run-time error says it happened: the machine keeps no code addresses.
constexpr const char* kErrorLocation = "0000:0000";

// What the end leaves to say on standard error, below the end line: an image that could not
// be replaced, a private copy left from before.
void TellNotes() {
    for (const std::string& note : TheMachine().notes) std::fprintf(stderr, "%s: %s\n", TheProgram().name, note.c_str());
}

}  // namespace

void WriteScreenDump() {
    const Machine& m = TheMachine();
    if (m.settings.screenFile.empty()) return;
    if (std::FILE* file = std::fopen(m.settings.screenFile.c_str(), "wb")) {
        std::fwrite(m.screen.data(), 1, kScreenBytes, file);
        std::fclose(file);
    }
}

// Every end but the process exit itself: the screen shown and dumped, the trace closed with the
// exit code, the terminal given back.
static void RecordEnd(int exitCode) {
    Machine& m = TheMachine();
    WriteOutFileBuffers();
    ShowScreen(true);
    WriteScreenDump();
    TraceScreen();
    const EndReport report = BuildEndReport(exitCode);
    if (!report.line.empty()) TraceLine("end: " + report.line);
    TraceLine("exit " + std::to_string(exitCode));
    TraceClose();
    if (m.host) m.host->Finish(CurrentView(), report);
    std::fflush(stdout);
}

void Halt(int exitCode) {
    CommitDrives();  // every end the program lives through makes the images' changes final
    GiveBackRoomAtEnd();
    RecordEnd(exitCode);
    TellNotes();
    std::exit(exitCode);
}

void RunError(std::uint16_t code) {
    char text[48];
    std::snprintf(text, sizeof text, "Runtime error %03u at %s.", static_cast<unsigned>(code), kErrorLocation);
    TraceLine(text);
    ConsoleWriteLine(text);
    TheMachine().endKind = EndKind::RunTimeError;
    Halt(code);
}

void EndRunScriptUsedUp() {
    TraceLine("the key script is used up and the program waits for a key");
    TheMachine().endKind = EndKind::ScriptUsedUp;
    Halt(kScriptUsedUpExitCode);
}

void PowerCut() {
    DropUnwrittenBuffers();
    TheMachine().endKind = EndKind::PowerCut;
    // The drives get nothing more, but what the tests and the user look at afterwards still
    // records the moment: the screen as it was, the trace, a terminal given back in order.
    RecordEnd(kPowerCutExitCode);
    // No exit handlers and no destructors: nothing may close a file or write it out now. An
    // image keeps its old bytes; the private copy with the changes stays beside it, as a kill
    // leaves it, and the next run names it.
    std::_Exit(kPowerCutExitCode);
}
