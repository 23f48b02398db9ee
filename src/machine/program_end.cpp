// The ends of a program: Halt (DOS 4Ch) with the images written out, the screen dump, the trace
// and the host's end (the last screen, and below it how the run ended), the run-time error stop,
// the end of a scripted run whose keys are used up, a fatal signal, which writes the images out
// (and removes the private directory of a child it interrupts) before the process dies, and a
// power cut, which writes nothing.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "machine/core.h"
#include "machine/scratch_dir.h"

namespace {

// Where a run-time error says it happened: the machine keeps no code addresses.
constexpr const char* kErrorLocation = "0000:0000";

// The signals that end the process, and what each did before the machine took it: the
// terminal's rescue, or the default action.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
struct sigaction actionsBefore[std::size(kEndingSignals)];

void CommitOnSignal(int signalNumber) {
    CommitImagesFromSignal();
    RemoveScratchFromSignal();  // a child's private directory, when the program dies waiting for it
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (kEndingSignals[i] != signalNumber) continue;
        const struct sigaction before = actionsBefore[i];
        sigaction(signalNumber, &before, nullptr);
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && !(before.sa_flags & SA_SIGINFO)) {
            before.sa_handler(signalNumber);
        }
        // Held back until this handler returns, when the action before takes it.
        raise(signalNumber);
    }
}

// What the end leaves to say on standard error, below the end line: an image that could not
// be replaced, a private copy left from before.
void TellNotes() {
    for (const std::string& note : TheMachine().notes) std::fprintf(stderr, "%s: %s\n", TheProgram().name, note.c_str());
}

}  // namespace

void CommitImagesAtFatalSignals() {
    // Once a process: at a second boot (the tests boot many times) other handlers set since
    // stand in front of this one, and taking them as the action before would make a ring.
    static bool taken = false;
    if (taken) return;
    taken = true;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current {};
        sigaction(kEndingSignals[i], nullptr, &current);
        // A signal ignored stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        actionsBefore[i] = current;
        struct sigaction action {};
        action.sa_handler = CommitOnSignal;
        sigfillset(&action.sa_mask);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
}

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
    if (m.host) m.host->Show(CurrentView(), true);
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
