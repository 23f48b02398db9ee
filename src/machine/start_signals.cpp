// What the process found ignored at its start, noted once.
#include "machine/start_signals.h"

namespace {

bool noted = false;
// Read only once noted is true; filled by NoteSignalsAtStart.
sigset_t ignoredAtStart;

}  // namespace

void NoteSignalsAtStart() {
    if (noted) return;
    noted = true;
    sigemptyset(&ignoredAtStart);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction current {};
        // The null new action makes sigaction only read the setting, changing nothing; a number it
        // refuses stays out of the set.
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            sigaddset(&ignoredAtStart, signalNumber);
        }
    }
}

bool IgnoredAtStart(int signalNumber) {
    // sigismember can return -1 for an invalid number, which comparing with 1 turns into false.
    if (noted) return sigismember(&ignoredAtStart, signalNumber) == 1;
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
