// For unit tests: boots the machine in this process on the scripted host, with settings given
// as DOSPC_ name/value pairs instead of the environment.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "machine/host.h"
#include "machine/machine.h"

// Every call boots a fresh machine: open files closed, screen blank in light grey, heap empty,
// fault counters at 0. Keys come from settings["DOSPC_KEYS"] (none: an empty script). Without
// DOSPC_START and drives the machine has no current drive. A bad setting exits with 251.
void StartMachineForTest(const std::map<std::string, std::string>& settings = {},
                         ConsoleKind kind = ConsoleKind::Screen);

// A new, empty directory for one test, below $TEST_TMPDIR (or /tmp).
std::string MakeTestDirectory(std::string_view name);

// The drives as "A: one  B: (empty)  C: c": each letter with its folder's name.
std::string DriveNames(const std::vector<DriveView>& drives);

// A host that counts what the core asks of the host it wraps (keys taken, time passed, quiet
// time asked for): how much work a stretch of the program costs it.
class CountingHost : public Host {
public:
    explicit CountingHost(std::unique_ptr<Host> inner) : inner_(std::move(inner)) {}
    int calls = 0;

    HostReport TakeKeys(bool waiting, bool block) override;
    std::uint64_t NowMicros() override { return inner_->NowMicros(); }
    HostReport Pass(std::uint64_t micros) override;
    std::uint64_t QuietMicros() override;
    void Show(const ScreenView& view, bool now) override { inner_->Show(view, now); }
    bool ShowsScreen() const override { return inner_->ShowsScreen(); }
    void ShowDrives(const std::vector<DriveView>& drives, const std::vector<BoxView>& box, bool refused) override {
        inner_->ShowDrives(drives, box, refused);
    }
    void Tone(std::uint16_t hertz) override { inner_->Tone(hertz); }
    int RunChild(const std::string& path, const std::string& dir) override { return inner_->RunChild(path, dir); }
    int RunCommand(const std::vector<std::string>& argv, const std::string& dir, const std::string& output) override {
        return inner_->RunCommand(argv, dir, output);
    }
    void WriteStdout(char ch) override { inner_->WriteStdout(ch); }
    void Finish(const ScreenView& view, const EndReport& report) override { inner_->Finish(view, report); }
    void GiveBackAtSignal() override { inner_->GiveBackAtSignal(); }

private:
    std::unique_ptr<Host> inner_;
};

// The scripted host of a key script, counted, in place of the booted machine's host; machine
// time starts again at 0.
CountingHost& AttachCountingScriptedHost(std::string_view script);
