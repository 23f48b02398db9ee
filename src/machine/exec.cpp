// Starting a program (DOS 4B00h): the file is looked up in the current DOS directory, and a host
// executable there (ELF or a #! script; a DOS program file needs no exec bit) runs in the
// matching host directory with the machine's settings in its environment.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "machine/core.h"

namespace {

constexpr std::uint16_t kDosBadFormat = 11;

// Settings the child must not share: it would overwrite the parent's screen dump and trace.
bool KeptFromChild(const std::string& name) { return name == "DOSPC_TRACE" || name == "DOSPC_SCREEN"; }

// The process environment's DOSPC_ variables while a child runs, and their values before.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::string& startDir) {
        std::map<std::string, std::string> wanted = TheMachine().settings.raw;
        wanted["DOSPC_START"] = startDir;
        for (const auto& [name, value] : EnvironmentSettings()) saved_[name] = value;
        for (const auto& [name, value] : saved_) {
            if (!wanted.count(name) || KeptFromChild(name)) unsetenv(name.c_str());
        }
        for (const auto& [name, value] : wanted) {
            if (!KeptFromChild(name)) setenv(name.c_str(), value.c_str(), 1);
        }
        wanted_ = wanted;
    }
    ~ChildEnvironment() {
        for (const auto& [name, value] : wanted_) unsetenv(name.c_str());
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> saved_;
    std::map<std::string, std::string> wanted_;
};

// A copy of a program without the exec bit that the host can run; removed again after the run.
// It lies in a directory of its own that only this user can enter, below $TMPDIR or /tmp.
std::optional<std::string> RunnableCopy(MediumFile& source, std::string& tempDir) {
    const char* base = std::getenv("TMPDIR");
    std::string dirTemplate = std::string(base && *base ? base : "/tmp") + "/dospc-exec-XXXXXX";
    if (!mkdtemp(dirTemplate.data())) return std::nullopt;
    tempDir = dirTemplate;
    const std::string path = tempDir + "/KH.EXE";
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (out < 0) return std::nullopt;
    char buffer[65536];
    std::uint64_t position = 0;
    bool ok = true;
    while (true) {
        std::uint32_t n = 0;
        if (source.ReadAt(position, buffer, sizeof buffer, n) != kDosOk) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (write(out, buffer, n) != static_cast<ssize_t>(n)) ok = false;
        position += n;
    }
    close(out);
    if (!ok) return std::nullopt;
    return path;
}

// The child starts in another working directory, so a drive given by a relative host path
// must be named from the root.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

void RemoveCopy(const std::string& tempDir) {
    if (tempDir.empty()) return;
    unlink((tempDir + "/KH.EXE").c_str());
    rmdir(tempDir.c_str());
}

}  // namespace

std::uint16_t ExecProgram(std::string_view name) {
    Machine& m = TheMachine();
    NoteBusy();
    CheckInterrupt();
    // The program may read what this one wrote, and change the drives itself.
    LookAgainAtDrives();
    TraceLine("start " + std::string(name));
    m.child = ChildStart{};
    m.child.tried = true;
    m.child.dosPath = std::string(name);
    std::uint16_t code = InjectedFault(kOpExec);
    ResolvedName target;
    if (code == kDosOk) {
        code = ResolveName(name, target);
        if (code == kDosOk) m.child.dosPath = DosPathName(target);
    }
    if (code == kDosOk && !target.path.exists) code = kDosFileNotFound;
    std::unique_ptr<MediumFile> program;
    EntryInfo entry;
    if (code == kDosOk) {
        code = target.medium->Open(target.path, OpenAccess::Read, program, entry);
        if (code != kDosOk && code != kDosFileNotFound) code = kDosAccessDenied;
    }
    if (code == kDosOk) {
        unsigned char magic[4] = {};
        std::uint32_t read = 0;
        const bool complete = program->ReadAt(0, magic, sizeof magic, read) == kDosOk && read == sizeof magic;
        const bool elf = complete && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
        const bool script = magic[0] == '#' && magic[1] == '!';
        if (!elf && !script) {
            code = kDosBadFormat;
            m.child.why = "it is no program this PC can run";
        }
    }
    std::string path;
    std::string tempDir;
    if (code == kDosOk) {
        const std::string hostPath = target.medium->RunnableHostPath(target.path);
        if (!hostPath.empty()) {
            path = Absolute(hostPath);
        } else if (const std::optional<std::string> copy = RunnableCopy(*program, tempDir)) {
            path = *copy;
        } else {
            code = kDosBadFormat;
        }
    }
    program.reset();
    if (code != kDosOk) {
        RemoveCopy(tempDir);
        TraceLine("start failed with " + std::to_string(code));
        m.child.startError = code;
        return code;
    }
    m.host->Show(CurrentView(), true);
    std::fflush(stdout);  // what the program wrote comes before what the child writes
    int status = -1;
    {
        ChildEnvironment environment(DosDirectory(m.currentDrive));
        status = m.host->RunChild(path, Absolute(HostDirectory(m.currentDrive)));
    }
    NoteBusy();
    LookAgainAtDrives();
    RemoveCopy(tempDir);
    if (status < 0) {
        TraceLine("start failed: the host could not run it");
        m.child.startError = kDosBadFormat;
        m.child.why = "the host could not run it";
        return kDosBadFormat;
    }
    m.childReturn = static_cast<std::uint16_t>(status & 0xFF);
    m.child.ran = true;
    m.child.returnCode = m.childReturn;
    TraceLine("program ended with return code " + std::to_string(m.childReturn));
    return kDosOk;
}

std::uint16_t ChildReturnCode() { return TheMachine().childReturn; }
