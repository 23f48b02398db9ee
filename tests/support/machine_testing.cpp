// The in-process boot for unit tests and their scratch directories.
#include "support/machine_testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "machine/core.h"

void StartMachineForTest(const std::map<std::string, std::string>& settings, ConsoleKind kind) {
    MachineSettings parsed;
    std::string error;
    if (!ParseSettings(settings, parsed, error) || !BootMachine(parsed, kind, false, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(kSettingsExitCode);
    }
    AttachHost(CreateScriptedHost(parsed.keySteps));
}

std::string MakeTestDirectory(std::string_view name) {
    const char* base = std::getenv("TEST_TMPDIR");
    std::filesystem::path root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}
