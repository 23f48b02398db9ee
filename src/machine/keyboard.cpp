// The keyboard: a queue of key bytes filled by the host. A scripted host types its next key only
// once the program waits for one, which the core tells it by the waiting flag: set when a test
// has found no key, cleared by a key and by any file call (the program is busy again). While
// the program waits for a key a person may look at the drives or change them: every test and
// read writes out the files' windows and lets the drives be looked at again.
#include "machine/core.h"

namespace {

// A keyboard test costs this much machine time, so 200 tests in a row are a 20 ms pause.
constexpr std::uint64_t kTestMicros = 100;

void Typed(const std::string& bytes) {
    Machine& m = TheMachine();
    if (bytes.empty()) return;
    TraceScreen();
    TraceLine("typed " + KeyName(bytes));
    for (char c : bytes) m.keys.push_back(static_cast<std::uint8_t>(c));
    m.keyWaiting = false;
}

}  // namespace

bool KeyPressed() {
    Machine& m = TheMachine();
    CheckInterrupt();
    LookAgainAtDrives();
    if (m.keys.empty()) Typed(m.host->TakeKeys(m.keyWaiting, false));
    const bool found = !m.keys.empty();
    if (!found) {
        m.host->Show(CurrentView(), true);
        m.keyWaiting = true;
    }
    m.host->Pass(kTestMicros);
    CheckInterrupt();
    return found;
}

std::uint8_t ReadKey() {
    Machine& m = TheMachine();
    CheckInterrupt();
    LookAgainAtDrives();
    while (m.keys.empty()) {
        m.host->Show(CurrentView(), true);
        Typed(m.host->TakeKeys(true, true));
        CheckInterrupt();
    }
    const std::uint8_t key = m.keys.front();
    m.keys.pop_front();
    m.keyWaiting = false;
    TraceLine("read " + std::to_string(key));
    return key;
}
