// The in-process boot for unit tests and their scratch directories.
#include "support/machine_testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "machine/core.h"
#include "machine/key_script.h"

// Boots a machine inside the test process with scripted keys as its host, and can attach a host
// that counts the calls made to it. Bad settings, a failed boot or a bad key script print the
// error and exit with kSettingsExitCode, so callers have no failure to handle.
void StartMachineForTest(const std::map<std::string, std::string>& settings, ConsoleKind kind) {
    MachineSettings parsed;
    std::string error;
    if (!ParseSettings(settings, parsed, error) || !BootMachine(parsed, kind, StartRule::Optional, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(kSettingsExitCode);
    }
    AttachHost(CreateScriptedHost(parsed.keySteps));
}

std::string MakeTestDirectory(std::string_view name) {
    const char* base = std::getenv("TEST_TMPDIR");
    // An empty TEST_TMPDIR counts as unset.
    std::filesystem::path root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so pattern then holds the created directory's path.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

// A with no folder and C on /x give "A: (empty)  C: /x".
std::string DriveNames(const std::vector<DriveView>& drives) {
    std::string text;
    for (const DriveView& drive : drives) {
        if (!text.empty()) text += "  ";
        text += std::string(1, drive.letter) + ": " + (drive.folder.empty() ? "(empty)" : drive.folder);
    }
    return text;
}

// Counted before forwarding, whatever the inner host reports.
HostReport CountingHost::TakeKeys(bool waiting, bool block) {
    ++calls;
    return inner_->TakeKeys(waiting, block);
}

HostReport CountingHost::Pass(std::uint64_t micros) {
    ++calls;
    return inner_->Pass(micros);
}

std::uint64_t CountingHost::QuietMicros() {
    ++calls;
    return inner_->QuietMicros();
}

CountingHost& AttachCountingScriptedHost(std::string_view script) {
    std::vector<ScriptStep> steps;
    std::string error;
    if (!ParseKeyScript(script, steps, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(kSettingsExitCode);
    }
    auto host = std::make_unique<CountingHost>(CreateScriptedHost(std::move(steps)));
    // Taken before the move empties host; the object itself stays put, so the reference lasts as
    // long as its new owner keeps it.
    CountingHost& attached = *host;
    AttachHost(std::move(host));
    return attached;
}
