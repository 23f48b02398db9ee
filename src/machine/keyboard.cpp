// The keyboard: a queue of key bytes filled from the host's reports, and the one place where
// what a host saw is applied: diskette swaps, Ctrl-C, a terminal that has gone, a key script
// used up. A scripted host types its next key only once the program waits for one, which the
// core tells it by the waiting flag: set when a test has found no key, cleared by a key and by
// any file call (the program is busy again). While the program waits for a key a person may
// look at the drives or change them: every test and read writes out the files' windows and
// lets the drives be looked at again.
#include <algorithm>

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

void Apply(const HostReport& report) {
    Machine& m = TheMachine();
    for (char drive : report.swaps) {
        const bool swapped = SwapDiskette(drive);
        m.host->ShowDrives(DriveViews(), BoxViews(), !swapped);
    }
    // Nobody can type into a terminal that has gone: the program ends as after Ctrl-C.
    if (report.inputGone) m.endKind = EndKind::InputGone;
    if (report.interrupt || report.inputGone) RequestInterrupt();
    if (report.scriptUsedUp) EndRunScriptUsedUp();
    Typed(report.keys);
}

// Lets a quiet stretch of tests pass as one pause and returns how much of it passed. A host on
// real time sleeps through it and wakes early when something comes (a key, a diskette key, a
// resize): only the time it slept counts, and the tests after it are made as usual. A pause it
// returns from at once (a short one it gathers, to sleep with the next) counts whole.
std::uint64_t PassQuietStretch(std::uint64_t micros) {
    Machine& m = TheMachine();
    const std::uint64_t before = m.host->NowMicros();
    const HostReport report = m.host->Pass(micros);
    const std::uint64_t slept = m.host->NowMicros() - before;
    const std::uint64_t passed = slept < kTestMicros ? micros : std::min(slept, micros);
    m.machineMicros += passed;
    Apply(report);
    return passed;
}

}  // namespace

void PassTime(std::uint64_t micros) {
    Machine& m = TheMachine();
    m.machineMicros += micros;
    Apply(m.host->Pass(micros));
}

bool KeyPressed() {
    Machine& m = TheMachine();
    CheckInterrupt();
    LookAgainAtDrives();
    if (m.keys.empty()) Apply(m.host->TakeKeys(m.keyWaiting, false));
    const bool found = !m.keys.empty();
    if (!found) {
        ShowScreen(true);
        m.keyWaiting = true;
    }
    PassTime(kTestMicros);
    CheckInterrupt();
    return found;
}

bool KeyPressedWithin(std::uint32_t tests) {
    Machine& m = TheMachine();
    while (tests > 0) {
        // While the program waits, the tests in a quiet stretch would each find nothing and
        // cost their time: that time passes as one. The test that ends the stretch is made.
        const std::uint64_t quiet = m.keys.empty() && m.keyWaiting ? m.host->QuietMicros() : 0;
        const std::uint64_t idle = std::min<std::uint64_t>(tests, (quiet + kTestMicros - 1) / kTestMicros);
        if (idle > 0) {
            CheckInterrupt();
            tests -= static_cast<std::uint32_t>(PassQuietStretch(idle * kTestMicros) / kTestMicros);
            continue;
        }
        if (KeyPressed()) return true;
        --tests;
    }
    return false;
}

std::uint8_t ReadKey() {
    Machine& m = TheMachine();
    CheckInterrupt();
    LookAgainAtDrives();
    while (m.keys.empty()) {
        ShowScreen(true);
        // The time the read waits for a key is time the program lets pass.
        const std::uint64_t before = m.host->NowMicros();
        const HostReport report = m.host->TakeKeys(true, true);
        m.machineMicros += m.host->NowMicros() - before;
        Apply(report);
        CheckInterrupt();
    }
    const std::uint8_t key = m.keys.front();
    m.keys.pop_front();
    m.keyWaiting = false;
    TraceLine("read " + std::to_string(key));
    return key;
}
