// The end at a fatal signal, in one place (fatal_signals.cpp): the handler of the signals the
// machine ends at (start_signals.h) and the steps of the end in their order. A host takes part
// only through Host::GiveBackAtSignal; nothing else sets a handler for these signals. Internal
// to the machine.
#pragma once

#include "machine/start_signals.h"

class Host;

// From now on each fatal signal (kFatalSignals) ends the program through the steps of the
// end, except one the process found ignored at its start, which stays ignored (IgnoredAtStart).
// Once a process: later calls (the tests boot many times) do nothing. Called before any host is
// made, so that nothing a host sets up is taken for the start.
void TakeFatalSignals();

// The host whose terminal the end gives back, as its last step; null for none.
void SetHostForSignals(Host* host);
