// The end at a fatal signal: one handler for every fatal signal, which takes the steps below in
// their order, each with system calls alone (no allocation, no stdio, no lock), and then lets
// the signal take the action it had when the process started (the default, or a sanitizer's
// report), which ends the process with it.
#include "machine/fatal_signals.h"

#include <atomic>

#include "machine/drive.h"
#include "machine/host.h"
#include "machine/host_program.h"
#include "machine/scratch_dir.h"
#include "machine/shared_files.h"
#include "machine/start_signals.h"

namespace {

bool taken = false;
struct sigaction actionAtStart[NSIG];
std::atomic<Host*> hostForSignals{nullptr};

void GiveBackTheTerminal() {
    if (Host* host = hostForSignals.load()) host->GiveBackAtSignal();
}

// What the end does, in this order: what the program wrote and the files' windows still hold
// reaches the media; the images' changes replace their files; a child the program waits for
// (the finance program, the DOS emulator) is ended with all it started and waited for, and the
// private directory it ran from goes; the terminal is given back, once its foreground is this
// process's again. A child starts only after every image is committed, so while one runs the
// images hold nothing of this process's to write, and what the child wrote to them stays.
constexpr void (*kEndSteps[])() = {
    WriteOutFileBuffers,
    CommitImagesFromSignal,
    EndChildFromSignal,
    RemoveScratchFromSignal,
    GiveBackTheTerminal,
};

void EndAtSignal(int signalNumber) {
    for (void (*step)() : kEndSteps) step();
    // Held while this handler runs, the signal raised here takes the action of the start once
    // the handler returns.
    sigaction(signalNumber, &actionAtStart[signalNumber], nullptr);
    raise(signalNumber);
}

}  // namespace

void TakeFatalSignals() {
    if (taken) return;
    taken = true;
    NoteSignalsAtStart();
    struct sigaction action {};
    action.sa_handler = EndAtSignal;
    // Every other signal waits until the end is over: a second fatal one would cut its steps
    // short, and the terminal's SIGTTOU would stop a process in the background.
    sigfillset(&action.sa_mask);
    for (int signalNumber : kFatalSignals) {
        sigaction(signalNumber, nullptr, &actionAtStart[signalNumber]);
        if (!IgnoredAtStart(signalNumber)) sigaction(signalNumber, &action, nullptr);
    }
}

void SetHostForSignals(Host* host) { hostForSignals.store(host); }
