// The one machine: its state, booting it from settings, and the small services every part of
// the core shares (the pending result, injected failures, Ctrl-C).
#include <unistd.h>

#include <atomic>
#include <climits>
#include <optional>

#include "machine/core.h"
#include "machine/fatal_signals.h"
#include "machine/machine.h"
#include "machine/text.h"

Machine machineState;

std::atomic<bool> interruptRequested{false};

bool BootMachine(const MachineSettings& settings, ConsoleKind kind, StartRule rule, std::string& error) {
    Machine& m = machineState;
    // Before any host is made: what the process was started ignoring stays ignored.
    TakeFatalSignals();
    SetHostForSignals(nullptr);
    TraceClose();
    WriteOutFileBuffers();
    CloseFilesUnwritten();  // the files the last run left open
    m = Machine{};
    ResetHeap();
    interruptRequested = false;
    m.settings = settings;
    m.namedFaultCalls.assign(settings.faults.size(), 0);
    m.kind = kind;
    m.videoMode = settings.mono ? 7 : 3;
    m.cursorStart = settings.mono ? 0x0C : 0x06;
    m.cursorEnd = settings.mono ? 0x0D : 0x07;
    for (int i = 0; i < kScreenBytes; i += 2) {
        m.screen[i] = ' ';
        m.screen[i + 1] = 0x07;
    }
    if (!SetUpDrives(settings, error)) return false;

    if (!settings.start.empty()) {
        const std::string& start = settings.start;
        if (start.size() < 2 || start[1] != ':' || SetCurrentDirectory(start, true) != kDosOk) {
            error = SettingLabel(settings, "DOSPC_START") + ": " + Quoted(start) + " is no directory on a mapped drive";
            return false;
        }
    } else {
        char cwd[PATH_MAX];
        int drive = -1;
        std::vector<std::string> parts;
        int firstDrive = -1;
        for (int i = kDriveCount - 1; i >= 0; --i) {
            if (settings.mapped[i]) firstDrive = i;
        }
        if (getcwd(cwd, sizeof cwd) && FindHostDirectory(cwd, drive, parts)) {
            m.currentDrive = drive;
            m.drives[drive].currentDir = parts;
        } else if (rule == StartRule::FirstDrive && firstDrive >= 0) {
            m.currentDrive = firstDrive;
        } else if (rule != StartRule::Optional) {
            const std::string name = TheProgram().name;
            if (firstDrive < 0) {
                error = "DOSPC_A .. DOSPC_Z: no drive is mapped; give at least one host folder, e.g. " + name +
                        " -a dist -c disk --start='A:\\' (" + name + " --help shows every option)";
            } else {
                error = "DOSPC_START: not set, and the working directory lies in no mapped drive; "
                        "give the start directory, e.g. --start='A:\\' (or DOSPC_START='A:\\')";
            }
            return false;
        }
    }
    if (!settings.traceFile.empty()) TraceOpen(settings.traceFile);
    for (const std::string& note : settings.startNotes) TraceLine(note);
    m.booted = true;
    return true;
}

void AttachHost(std::unique_ptr<Host> host) {
    Machine& m = machineState;
    SetHostForSignals(nullptr);  // the host before goes now
    m.host = std::move(host);
    m.hostShowsScreen = m.host->ShowsScreen();
    m.host->ShowDrives(DriveViews(), BoxViews(), false);
    SetHostForSignals(m.host.get());
    TraceLine(std::string("start, current directory ") +
              (m.currentDrive >= 0 ? DosDirectory(m.currentDrive) : "(none)"));
}

ScreenView CurrentView() {
    const Machine& m = machineState;
    ScreenView view;
    view.cells = m.screen.data();
    view.mono = m.videoMode == 7;
    view.cursorRow = m.cursorRow;
    view.cursorColumn = m.cursorColumn;
    view.cursorStart = m.cursorStart;
    view.cursorEnd = m.cursorEnd;
    view.displayEnabled = (m.modeControl & 0x08) != 0;
    return view;
}

void ShowScreen(bool now) {
    Machine& m = machineState;
    if (m.host && m.hostShowsScreen) m.host->Show(CurrentView(), now);
}

void RequestInterrupt() { interruptRequested = true; }

void TakeInterrupt() {
    // Only a request that is still there is taken, with the exchange.
    if (interruptRequested.exchange(false)) {
        TraceLine("Ctrl-C");
        Machine& m = machineState;
        if (m.endKind != EndKind::InputGone) m.endKind = EndKind::Interrupt;
        Halt(kInterruptExitCode);
    }
}

namespace {

// The rule that hits this call, kept out of FaultAtCall's loop.
[[gnu::noinline]] std::uint16_t Injected(const FaultRule& rule, int call) {
    if (rule.cut) {
        TraceLine(std::string("power cut at ") + kFaultOpNames[rule.op] + " call " + std::to_string(call));
        PowerCut();
    }
    TraceLine("injected failure " + std::to_string(rule.code));
    machineState.injectedCall = std::string(kFaultOpNames[rule.op]) + " call " + std::to_string(call);
    return rule.code;
}

// A rule with a name: counts the call when it is on a path that ends with the name, and tells
// whether that makes it the rule's Nth. path is the call's DOS path once worked out.
[[gnu::noinline]] bool NamedCallHits(std::size_t index, const FaultSubject& subject, std::optional<std::string>& path) {
    Machine& m = machineState;
    const FaultRule& rule = m.settings.faults[index];
    if (!path) path = subject.isPath ? std::string(subject.text) : DosPathOfName(subject.text);
    return FaultNameEnds(*path, rule.name) && ++m.namedFaultCalls[index] == rule.call;
}

}  // namespace

std::uint16_t FaultAtCall(FaultOp op, int call, const FaultSubject& subject) {
    Machine& m = machineState;
    if (!m.injectedCall.empty()) m.injectedCall.clear();
    // Every rule with a name sees the call, also after another rule has hit it, so that each
    // counts every call on its file.
    const std::vector<FaultRule>& rules = m.settings.faults;
    const FaultRule* hit = nullptr;
    std::optional<std::string> path;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].op != op) continue;
        const bool hits = rules[i].name.empty() ? rules[i].call == call : NamedCallHits(i, subject, path);
        if (hits && !hit) hit = &rules[i];
    }
    return hit ? Injected(*hit, call) : std::uint16_t{kDosOk};
}

bool FaultNameEnds(std::string_view dosPath, std::string_view name) {
    if (name.empty() || dosPath.size() < name.size() || dosPath.substr(dosPath.size() - name.size()) != name) {
        return false;
    }
    const std::size_t before = dosPath.size() - name.size();  // what stands before the name
    if (name.front() == '\\') return before == 2;               // the drive's "C:"
    return before == 0 || dosPath[before - 1] == '\\';
}

void Fail(std::uint16_t code) {
    Machine& m = machineState;
    if (m.pending == 0) m.pending = code;  // a pending failure is never covered by a later one
}

std::uint16_t IoResult() {
    Machine& m = machineState;
    const std::uint16_t code = m.pending;
    m.pending = 0;
    return code;
}

void SetIoResult(std::uint16_t code) { machineState.pending = code; }

void CheckIoResult() {
    const std::uint16_t code = IoResult();
    if (code != 0) RunError(code);
}
