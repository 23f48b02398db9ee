// The end at a fatal signal, in one place (fatal_signals.cpp): the signals the machine ends at,
// the one rule for a signal the process found ignored at its start, and the steps of the end in
// their order. A host takes part only through Host::GiveBackAtSignal; nothing else sets a
// handler for these signals. Internal to the machine.
#pragma once

#include <signal.h>

class Host;

// The signals that end the program: those a terminal, a user or the system sends to end it,
// and the program's own faults.
inline constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

// From now on each fatal signal ends the program through the steps of the end, except one the
// process found ignored at its start, which stays ignored. Once a process: the first call
// also notes what was ignored at the start; later ones (the tests boot many times) do nothing.
// Called before any host is made, so that nothing a host sets up is taken for the start.
void TakeFatalSignals();

// Whether the process started with the signal ignored (under nohup, or as a background job of
// a shell without job control): it stays ignored, for the program and for every child it
// starts. Before TakeFatalSignals, whether it is ignored now.
bool IgnoredAtStart(int signalNumber);

// The host whose terminal the end gives back, as its last step; null for none.
void SetHostForSignals(Host* host);
