// The end of a run in words, for the terminal below the last screen: one line that says how the
// program ended (finished, interrupted, a run-time error with DOS's name for it and what failed)
// with its exit code, and a few lines of what it changed on the drives.
#include "machine/core.h"
#include "machine/text.h"

namespace {

struct CodeName {
    std::uint16_t code;
    const char* name;
};

// DOS's names for its error codes, the critical errors as 150 + their number, and the names of
// the run-time errors of the file layer and the heap.
constexpr CodeName kCodeNames[] = {
    {1, "invalid function"},
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {8, "not enough memory"},
    {11, "invalid format"},
    {12, "invalid access code"},
    {15, "invalid drive"},
    {16, "the current directory cannot be removed"},
    {17, "not the same device"},
    {18, "no more files"},
    {100, "disk read error"},
    {101, "disk write error"},
    {102, "file not assigned"},
    {103, "file not open"},
    {104, "file not open for input"},
    {105, "file not open for output"},
    {106, "invalid numeric format"},
    {150, "disk write-protected"},
    {151, "unknown unit"},
    {152, "drive not ready"},
    {153, "unknown command"},
    {154, "data error (CRC)"},
    {155, "bad request structure length"},
    {156, "seek error"},
    {157, "unknown media type"},
    {158, "sector not found"},
    {159, "printer out of paper"},
    {160, "write fault"},
    {161, "read fault"},
    {162, "general failure"},
    {200, "division by zero"},
    {201, "range check error"},
    {202, "stack overflow"},
    {203, "out of memory (heap overflow)"},
    {204, "invalid pointer operation"},
};

// At most this many directories are named; the rest are counted.
constexpr std::size_t kMaxSummaryDirectories = 6;

std::string Bytes(std::uint64_t count) { return Counted(count, "byte", "bytes"); }

std::string ThreeDigits(std::uint16_t code) {
    std::string text = std::to_string(code);
    while (text.size() < 3) text.insert(text.begin(), '0');
    return text;
}

bool ChangesTheDrive(const std::string& verb) {
    for (const char* changing : {"create", "write", "delete", "rename", "make the directory"}) {
        if (verb == changing) return true;
    }
    return false;
}

// What more there is to say of a failed call: which drive was not there, or which file.
std::string FailureDetail(std::uint16_t code) {
    const Machine& m = TheMachine();
    const FailureNote& note = m.pendingFailure;
    if (note.code != code || note.verb.empty()) return {};
    const int drive = note.drive;
    const bool driveKnown = drive >= 0 && drive < kDriveCount;
    const std::string letter = driveKnown ? DriveLetterName(drive) : "";
    if (code == kDosInvalidDrive && driveKnown && !m.drives[drive].mapped) {
        return ": " + letter + " is not mapped, DOSPC_" + letter.substr(0, 1) + " would map it";
    }
    if (code == kDosDriveNotReady && driveKnown) return ": there is no diskette in " + letter;
    const bool protectedDrive = driveKnown && m.drives[drive].writeProtected;
    if (code == kDosWriteProtected && protectedDrive) return ": " + letter + " is write-protected (DOSPC_PROTECT)";
    std::string detail = " when it tried to " + note.verb + " " + note.dosPath;
    // A change refused on a write-protected drive for another reason: most often a directory the
    // program could not make there before, which it did not check. The protection is the cause.
    if (protectedDrive && ChangesTheDrive(note.verb)) detail += "; " + letter + " is write-protected (DOSPC_PROTECT)";
    return detail;
}

std::string ChildWords(const ProgramAbout& about) {
    const ChildStart& child = TheMachine().child;
    const std::string childName = about.childName ? about.childName : "a program";
    if (child.ran) {
        return "finished and started " + childName + " (return code " + std::to_string(child.returnCode) + ")";
    }
    std::string words = "ended without starting " + childName;
    if (child.tried) {
        const std::string why = child.why.empty() ? DosCodeName(child.startError) : child.why;
        words += ": " + child.dosPath + " could not be started (DOS error " + std::to_string(child.startError) +
                 ", " + why + ")";
    }
    return words;
}

// "A:", "A: and B:", "A:, B: and C:".
std::string DriveList(const std::vector<std::string>& drives) {
    std::string words;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        words += (i == 0 ? "" : i + 1 == drives.size() ? " and " : ", ") + drives[i];
    }
    return words;
}

// What became of the images the DOS emulator had, where it went wrong ("; the DOS emulator
// damaged the image in B:"); standard error names the files.
std::string EmulatorDamage() {
    const ChildStart& child = TheMachine().child;
    std::string words;
    if (!child.damagedDrives.empty()) {
        words += std::string(child.damagedDrives.size() == 1 ? "; the DOS emulator damaged the image in "
                                                             : "; the DOS emulator damaged the images in ") +
                 DriveList(child.damagedDrives);
    }
    if (!child.unwrittenDrives.empty()) {
        words += "; what the DOS program wrote in " + DriveList(child.unwrittenDrives) +
                 " is kept in a folder beside its image";
    }
    return words;
}

// How the program ended, in the words that follow its name.
std::string HowItEnded(int exitCode) {
    const Machine& m = TheMachine();
    const ProgramAbout& about = TheProgram();
    switch (m.endKind) {
        case EndKind::Interrupt: return "was interrupted by Ctrl-C";
        case EndKind::InputGone: return "ended: its terminal has gone";
        case EndKind::Abort: return "was ended by the answer Abort to \"Abort, Retry, Fail?\"";
        case EndKind::ScriptUsedUp: return "ended: the key script is used up while it waits for a key";
        case EndKind::PowerCut: return "stopped at a power cut";
        case EndKind::RunTimeError: {
            const auto code = static_cast<std::uint16_t>(exitCode);
            return "stopped with run-time error " + ThreeDigits(code) + " (" + DosCodeName(code) + ")" +
                   FailureDetail(code);
        }
        case EndKind::Halt: break;
    }
    for (int i = 0; i < about.exitCodeCount; ++i) {
        const ExitMeaning& meaning = about.exitCodes[i];
        if (meaning.code == exitCode && meaning.end) return meaning.end;
    }
    if (about.childName) return ChildWords(about);
    return "finished";
}

}  // namespace

std::string DosCodeName(std::uint16_t code) {
    for (const CodeName& known : kCodeNames) {
        if (known.code == code) return known.name;
    }
    return "error " + std::to_string(code);
}

std::vector<std::string> ChangeSummary() {
    const Machine& m = TheMachine();
    struct Directory {
        std::string label;
        bool made = false;
        std::size_t added = 0, replaced = 0, removed = 0;
        std::uint64_t writtenBytes = 0;  // what the new and the replaced files hold now
    };
    std::vector<Directory> directories;
    const auto directory = [&](const std::string& label) -> Directory& {
        for (Directory& d : directories) {
            if (d.label == label) return d;
        }
        directories.push_back(Directory{label});
        return directories.back();
    };
    for (const ChangedEntry& entry : m.changes) {
        if (entry.isDirectory) {
            if (!entry.existedBefore && entry.existsNow) directory(entry.self).made = true;
            continue;
        }
        if (!entry.existedBefore && entry.existsNow) {
            Directory& d = directory(entry.directory);
            ++d.added;
            d.writtenBytes += entry.sizeNow;
        } else if (entry.existedBefore && entry.existsNow && entry.written) {
            Directory& d = directory(entry.directory);
            ++d.replaced;
            d.writtenBytes += entry.sizeNow;
        } else if (entry.existedBefore && !entry.existsNow) {
            Directory& d = directory(entry.directory);
            ++d.removed;
        }
    }
    if (directories.empty()) return {"Nothing on the drives was changed."};
    std::size_t width = 0;
    for (std::size_t i = 0; i < directories.size() && i < kMaxSummaryDirectories; ++i) {
        width = std::max(width, directories[i].label.size());
    }
    std::vector<std::string> lines = {"What changed on the drives:"};
    for (std::size_t i = 0; i < directories.size() && i < kMaxSummaryDirectories; ++i) {
        const Directory& d = directories[i];
        // "directory made, 3 new files, 1 replaced, 8 removed; 105,370 bytes written": the
        // first count carries the noun.
        std::vector<std::string> parts;
        if (d.made) parts.push_back("directory made");
        const struct {
            std::size_t count;
            const char* first;
            const char* firstMany;
            const char* later;
        } counts[] = {{d.added, "new file", "new files", "new"},
                      {d.replaced, "file replaced", "files replaced", "replaced"},
                      {d.removed, "file removed", "files removed", "removed"}};
        bool counted = false;
        for (const auto& c : counts) {
            if (c.count == 0) continue;
            parts.push_back(counted ? WithThousands(c.count) + " " + c.later : Counted(c.count, c.first, c.firstMany));
            counted = true;
        }
        std::string text;
        for (std::size_t p = 0; p < parts.size(); ++p) text += (p > 0 ? ", " : "") + parts[p];
        if (d.writtenBytes > 0) text += "; " + Bytes(d.writtenBytes) + " written";
        lines.push_back("  " + d.label + std::string(width - d.label.size() + 2, ' ') + text);
    }
    if (directories.size() > kMaxSummaryDirectories) {
        lines.push_back("  and " + Counted(directories.size() - kMaxSummaryDirectories, "more directory", "more directories"));
    }
    return lines;
}

EndReport BuildEndReport(int exitCode) {
    const Machine& m = TheMachine();
    EndReport report;
    report.exitCode = exitCode;
    if (m.endKind == EndKind::InputGone) return report;  // nobody is there to read it
    report.line = std::string(TheProgram().name) + " " + HowItEnded(exitCode) + EmulatorDamage() + ". Exit code " +
                  std::to_string(exitCode) + ".";
    if (m.settings.summary) report.changes = ChangeSummary();
    return report;
}
