// The end of a run in words, for the terminal below the last screen: one line that says how the
// program ended (finished, interrupted, a run-time error with DOS's name for it and what failed,
// what the program's last screen says) with its exit code and the cause the machine knows behind
// it, and a few lines of what it changed on the drives.
#include "machine/core.h"
#include "machine/machine.h"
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
// At most this many files cut short are named; the rest are counted.
constexpr std::size_t kMaxShortWrites = 3;
// The run-time error of a write the disk took only part of.
constexpr std::uint16_t kDiskWriteError = 101;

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

bool IsDrive(int drive) { return drive >= 0 && drive < kDriveCount; }

std::string NotMappedWords(int drive) {
    const std::string letter = DriveLetterName(drive);
    return letter + " is not mapped, DOSPC_" + letter.substr(0, 1) + " would map it";
}

// "C: is held to 50,000 free bytes by DOSPC_FREE_C: C:\KHAVEN\KH.EXE was cut short at 50,000
// bytes, C:\KHAVEN\KH.OVR at 0 bytes"; "" when no file of the drive was cut short.
std::string ShortWriteWords(int drive) {
    const Machine& m = TheMachine();
    std::vector<const ShortWrite*> cut;
    for (const ShortWrite& write : m.shortWrites) {
        if (write.drive == drive) cut.push_back(&write);
    }
    if (cut.empty()) return {};
    const std::string letter = DriveLetterName(drive);
    const std::optional<std::uint64_t>& limit = m.settings.freeBytes[drive];
    std::string words = limit ? letter + " is held to " + WithThousands(*limit) + " free bytes by DOSPC_FREE_" +
                                    letter.substr(0, 1)
                              : letter + " is full";
    for (std::size_t i = 0; i < cut.size() && i < kMaxShortWrites; ++i) {
        words += (i == 0 ? ": " + cut[i]->dosPath + " was cut short at " : ", " + cut[i]->dosPath + " at ") +
                 Bytes(cut[i]->length);
    }
    if (cut.size() > kMaxShortWrites) words += ", and " + Counted(cut.size() - kMaxShortWrites, "more file", "more files");
    return words;
}

// What the entry a DOS path names says of a refusal (code 5): a directory, or the read-only
// attribute and where it comes from.
std::string EntryWords(const std::string& dosPath) {
    ResolvedName target;
    EntryInfo entry;
    if (ResolveName(dosPath, target) != kDosOk || !target.path.exists ||
        target.medium->Entry(target.path, entry) != kDosOk) {
        return {};
    }
    const std::string path = DosPathName(target);
    if (entry.directory) return path + " is a directory";
    if (!entry.readOnly) return {};
    if (TheMachine().drives[target.drive].image) return path + " has the read-only attribute";
    return path + " has the read-only attribute, as its host file has no write permission";
}

// The cause the machine knows behind a failure with code of a call on dosPath, a name of drive;
// "" when it knows none.
std::string Cause(int drive, const std::string& dosPath, std::uint16_t code) {
    const Machine& m = TheMachine();
    const FailureNote& note = m.pendingFailure;
    if (!note.injected.empty() && note.code == code && SameIgnoringCase(note.file, dosPath)) {
        return "DOSPC_FAULT failed " + note.injected + " with code " + std::to_string(code);
    }
    if (!IsDrive(drive)) return {};
    const Drive& d = m.drives[drive];
    const std::string letter = DriveLetterName(drive);
    if (!d.mapped) return NotMappedWords(drive);
    if (d.diskette && !d.medium) return "there is no diskette in " + letter;
    if (code == kDosWriteProtected) return ProtectionWords(drive);
    if (code == kDiskWriteError) return ShortWriteWords(drive);
    if (code == kDosAccessDenied) return EntryWords(dosPath);
    if ((code == kDosFileNotFound || code == kDosPathNotFound) && (d.diskettes.size() > 1 || (d.diskette && !m.box.empty()))) {
        // Another diskette of the list may have been the one to put in: the one that was in.
        for (const DriveView& view : DriveViews()) {
            if (view.letter == letter[0]) return letter + " holds the diskette " + view.folder;
        }
    }
    return {};
}

// "A:", "A: and B:", "A:, B: and C:".
std::string DriveList(const std::vector<std::string>& drives) {
    std::string words;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        words += (i == 0 ? "" : i + 1 == drives.size() ? " and " : ", ") + drives[i];
    }
    return words;
}

// The drives whose changes a commit kept back: "; the changes to C: were not written".
std::string UnwrittenWords() {
    std::vector<std::string> letters;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        if (TheMachine().unwritten[drive]) letters.push_back(DriveLetterName(drive));
    }
    if (letters.empty()) return {};
    return "; the changes to " + DriveList(letters) + " were not written";
}

// What more there is to say of a failed call: which drive was not there, or which file and why.
std::string FailureDetail(std::uint16_t code) {
    const Machine& m = TheMachine();
    const FailureNote& note = m.pendingFailure;
    if (note.code != code || note.verb.empty()) {
        // A short write is no failed call: the program found the write short and stopped.
        if (code == kDiskWriteError && !m.shortWrites.empty()) return "; " + ShortWriteWords(m.shortWrites.back().drive);
        return {};
    }
    const int drive = note.drive;
    const bool driveKnown = IsDrive(drive);
    const std::string letter = driveKnown ? DriveLetterName(drive) : "";
    if (code == kDosInvalidDrive && driveKnown && !m.drives[drive].mapped) return ": " + NotMappedWords(drive);
    if (code == kDosDriveNotReady && driveKnown) return ": there is no diskette in " + letter;
    const std::string unchangeable = driveKnown && m.drives[drive].mapped ? ProtectionWords(drive) : "";
    if ((code == kDosWriteProtected || code == kDosWriteFault) && !unchangeable.empty()) return ": " + unchangeable;
    std::string detail = " when it tried to " + note.verb + " " + note.dosPath;
    // A change refused on a drive no change can reach for another reason: most often a directory
    // the program could not make there before, which it did not check. That is the cause.
    if (!unchangeable.empty() && ChangesTheDrive(note.verb)) return detail + "; " + unchangeable;
    ResolvedName target;
    if (note.verb == "make the directory" && code == kDosAccessDenied && ResolveName(note.dosPath, target) == kDosOk &&
        target.path.exists) {
        return detail + "; it is there already";
    }
    if (const std::string cause = Cause(drive, note.file, code); !cause.empty()) detail += "; " + cause;
    return detail;
}

// What the program told of its last screen, after ": "; "" when it told nothing.
std::string LastScreenWords() {
    const std::string& told = TheMachine().lastScreen;
    return told.empty() ? "" : ": " + told;
}

std::string ChildWords(const ProgramAbout& about) {
    const ChildStart& child = TheMachine().child;
    const std::string childName = about.childName ? about.childName : "a program";
    if (child.ran) {
        return "finished and started " + childName + " (return code " + std::to_string(child.returnCode) + ")";
    }
    const std::string words = "ended without starting " + childName;
    // Not started at all: the program ended at a screen of its own, which it may have told of.
    if (!child.tried) return words + LastScreenWords();
    const std::string why = child.why.empty() ? DosCodeName(child.startError) : child.why;
    return words + ": " + child.dosPath + " could not be started (DOS error " + std::to_string(child.startError) +
           ", " + why + ")";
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
        if (meaning.code == exitCode && meaning.end) return meaning.end + LastScreenWords();
    }
    if (about.childName) return ChildWords(about);
    return "finished" + LastScreenWords();
}

}  // namespace

// Why no change could reach a drive, as a sentence that begins with its letter: its protection
// (DriveProtection), or a host disk too full for its image's private copy; "" when nothing
// kept changes off it.
std::string ProtectionWords(int drive) {
    if (!IsDrive(drive) || !TheMachine().drives[drive].mapped) return {};
    const Drive& d = TheMachine().drives[drive];
    const std::string letter = DriveLetterName(drive);
    const std::string protectedBy = letter + " is write-protected (";
    const std::size_t slash = d.root.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : d.root.substr(0, slash);
    switch (DriveProtection(drive)) {
        case Protection::Setting:
            return protectedBy +
                   (TheMachine().settings.cdrom[drive] ? "a CD-ROM drive of the DOSBox configuration)" : "DOSPC_PROTECT)");
        case Protection::ReadOnlyImage: return protectedBy + "its image file " + Quoted(d.root) + " is read-only)";
        case Protection::ReadOnlyFolder:
            return protectedBy + "no private copy of its image can be made in the folder " + Quoted(folder) + ")";
        case Protection::ReadOnlyFileSystem:
            return protectedBy + "its image " + Quoted(d.root) + " lies on a read-only file system)";
        case Protection::None: break;
    }
    if (d.medium && d.medium->HostDiskFull()) {
        return letter + " cannot be written: the host disk under its image " + Quoted(d.root) +
               " has no room for the private copy that takes the changes";
    }
    return {};
}

void NoteShortWrite(int drive, const std::string& dosPath, std::uint64_t length) {
    std::vector<ShortWrite>& writes = TheMachine().shortWrites;
    for (ShortWrite& write : writes) {
        if (write.drive == drive && write.dosPath == dosPath) {
            write.length = length;
            return;
        }
    }
    writes.push_back(ShortWrite{drive, dosPath, length});
}

void TellLastScreen(const LastScreen& screen) {
    std::string told = screen.words;
    if (!screen.file.empty()) {
        ResolvedName target;
        const bool found = ResolveName(screen.file, target) == kDosOk;
        const std::string dosPath = found ? DosPathName(target) : Escaped(screen.file);
        if (const std::string cause = Cause(DriveOfName(screen.file), dosPath, screen.code); !cause.empty()) {
            told += "; " + cause;
        }
    }
    if (!screen.consequence.empty()) told += "; " + screen.consequence;
    TheMachine().lastScreen = told;
}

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
    const std::string how =
        std::string(TheProgram().name) + " " + HowItEnded(exitCode) + EmulatorDamage() + UnwrittenWords();
    // A quoted message that ends with its own full stop ends the sentence too.
    const bool stopped = how.size() >= 2 && how.compare(how.size() - 2, 2, ".\"") == 0;
    report.line = how + (stopped ? " " : ". ") + "Exit code " + std::to_string(exitCode) + ".";
    if (m.settings.summary) report.changes = ChangeSummary();
    return report;
}
