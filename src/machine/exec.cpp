// Starting a program (DOS 4B00h): the file is looked up in the current DOS directory. A host
// executable there (ELF or a #! script; a DOS program file needs no exec bit) runs in the
// matching host directory with the machine's settings in its environment; a DOS program runs in
// the DOS emulator DOSPC_DOS_EMULATOR names, with the same drives and current directory. Either
// way every image is written out first and looked at again after, since the child may change it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "machine/core.h"
#include "machine/dos_emulator.h"
#include "machine/emulator_images.h"
#include "machine/scratch_dir.h"

namespace {

constexpr std::uint16_t kDosBadFormat = 11;

// Settings the child must not share: it would overwrite the parent's screen dump and trace.
bool KeptFromChild(const std::string& name) { return name == "DOSPC_TRACE" || name == "DOSPC_SCREEN"; }

// What a diskette drive is handed to a child as: the diskette in it first, then the others of
// its own list, so that the child finds in the drive what this program left there, also one that
// came from the box or from the other drive's list. An empty drive keeps its setting.
void HandDisketteDrives(std::map<std::string, std::string>& wanted) {
    const Machine& m = TheMachine();
    for (int drive = 0; drive < 2; ++drive) {
        const Drive& d = m.drives[drive];
        if (!d.mapped || !d.diskette || d.root.empty()) continue;
        std::string value = d.root;
        for (const std::string& diskette : d.diskettes) {
            if (!diskette.empty() && diskette != d.root) value += ":" + diskette;
        }
        wanted[std::string("DOSPC_") + static_cast<char>('A' + drive)] = value;
    }
}

// The process environment's DOSPC_ variables while a child runs, and their values before.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::string& startDir) {
        std::map<std::string, std::string> wanted = TheMachine().settings.raw;
        wanted["DOSPC_START"] = startDir;
        HandDisketteDrives(wanted);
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
    const std::optional<std::string> dir = MakeScratchDirectory("dospc-exec-");
    if (!dir) return std::nullopt;
    tempDir = *dir;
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
    if (!tempDir.empty()) RemoveScratchDirectory(tempDir);
}

// A start that cannot go ahead: the DOS error, with why in words for the end line ("" for the
// code's own name).
std::uint16_t StartFails(std::uint16_t code, const std::string& why) {
    Machine& m = TheMachine();
    TraceLine("start failed with " + std::to_string(code));
    m.child.startError = code;
    m.child.why = why;
    return code;
}

void ChildEnded(int returnCode) {
    Machine& m = TheMachine();
    m.childReturn = static_cast<std::uint16_t>(returnCode & 0xFF);
    m.child.ran = true;
    m.child.returnCode = m.childReturn;
    TraceLine("program ended with return code " + std::to_string(m.childReturn));
}

// The picture on the terminal is current, and what the program wrote comes before what the
// child writes.
void BeforeTheChild() {
    ShowScreen(true);
    std::fflush(stdout);
}

// The child may have changed the drives: what the machine knew of them is looked at again, and
// the images are read again where it wrote them.
void AfterTheChild() {
    NoteBusy();
    LookAgainAtDrives();
    ReloadDrives();
}

std::uint16_t StartHostProgram(const ResolvedName& target, MediumFile& program) {
    Machine& m = TheMachine();
    // The program works in its directory on the host, which a disk image does not have.
    if (m.drives[m.currentDrive].image) {
        return StartFails(kDosBadFormat, "it is a host program, and the current directory is on a disk image");
    }
    std::string path;
    std::string tempDir;
    const std::string hostPath = target.medium->RunnableHostPath(target.path);
    if (!hostPath.empty()) {
        path = Absolute(hostPath);
    } else if (const std::optional<std::string> copy = RunnableCopy(program, tempDir)) {
        path = *copy;
    } else {
        RemoveCopy(tempDir);
        return StartFails(kDosBadFormat, "");
    }
    BeforeTheChild();
    int status = -1;
    {
        ChildEnvironment environment(DosDirectory(m.currentDrive));
        status = m.host->RunChild(path, Absolute(HostDirectory(m.currentDrive)));
    }
    AfterTheChild();
    RemoveCopy(tempDir);
    if (status < 0) {
        TraceLine("start failed: the host could not run it");
        m.child.startError = kDosBadFormat;
        m.child.why = "the host could not run it";
        return kDosBadFormat;
    }
    ChildEnded(status);
    return kDosOk;
}

// The emulator mounts every drive that holds a medium at its own letter and starts the program
// from the current directory, which is where the batch file can name it.
std::uint16_t StartInDosEmulator(const ResolvedName& target) {
    Machine& m = TheMachine();
    const Drive& current = m.drives[m.currentDrive];
    if (target.drive != m.currentDrive || target.path.parents != current.currentDir) {
        return StartFails(kDosBadFormat, "the DOS emulator starts a program from the current directory only");
    }
    EmulatorRun run;
    run.command = m.settings.dosEmulatorCommand;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const Drive& d = m.drives[drive];
        if (!d.mapped || !d.medium) continue;
        run.drives.push_back(EmulatorDriveOf(static_cast<char>('A' + drive), Absolute(d.root), d.image));
    }
    run.startDirectory = DosDirectory(m.currentDrive);
    run.program = target.path.leaf;
    run.sections = m.settings.dosboxSections;
    TraceLine("handed to the DOS emulator: " + m.settings.dosEmulator);
    BeforeTheChild();
    const EmulatorResult result =
        RunInDosEmulator(run, [&m](const std::vector<std::string>& argv, const std::string& dir,
                                   const std::string& output) { return m.host->RunCommand(argv, dir, output); });
    TraceChildOutput("emulator", result.output, result.outputBytes);
    AfterTheChild();
    if (!result.started) {
        TraceLine("start failed: " + result.problem);
        return StartFails(result.startError, result.problem);
    }
    ChildEnded(result.returnCode);
    return kDosOk;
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
    std::uint16_t code = InjectedFault(kOpExec, {name});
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
    if (code != kDosOk) return StartFails(code, "");
    char magic[4] = {};
    std::uint32_t read = 0;
    if (program->ReadAt(0, magic, sizeof magic, read) != kDosOk) read = 0;
    const ProgramKind kind = KindOfProgram(std::string_view(magic, read));
    if (kind == ProgramKind::kNone) return StartFails(kDosBadFormat, "it is no program this PC can run");
    if (kind == ProgramKind::kDos && m.settings.dosEmulator.empty()) {
        return StartFails(kDosBadFormat, "it is a DOS program; DOSPC_DOS_EMULATOR would run it");
    }
    // The child sees the drives as the program left them.
    if (!CommitDrives()) return StartFails(kDosBadFormat, "a disk image could not be written out before it");
    if (kind == ProgramKind::kHost) return StartHostProgram(target, *program);
    program.reset();
    return StartInDosEmulator(target);
}

std::uint16_t ChildReturnCode() { return TheMachine().childReturn; }
