// The signals that end the program and the one rule for a signal the process found ignored at
// its start: it stays ignored, for the program and for every child it starts. The end at a
// fatal signal (fatal_signals.h) and the start of a child (host_program.h) both keep to it.
// Internal to the machine.
#pragma once

#include <signal.h>

// The signals that end the program: those a terminal, a user or the system sends to end it,
// and the program's own faults.
inline constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

// Notes which signals the process started with ignored. Once a process: later calls (the tests
// boot many times) do nothing, so that nothing set up since is taken for the start.
void NoteSignalsAtStart();

// Whether the process started with the signal ignored (under nohup, or as a background job of
// a shell without job control). Before NoteSignalsAtStart, whether it is ignored now.
bool IgnoredAtStart(int signalNumber);
