// What each DOS file call did, once it is over: one trace line with its result (reads, writes and
// seeks are counted on their handle and told with its close, unless one fails or a write finds
// the disk full), the record of what changed on the drives for the summary at the end, and a
// note of the call whose failure is now pending, for the end line of a run-time error.
#include <cstdio>

#include "machine/core.h"
#include "machine/text.h"

namespace {

std::string Bytes(std::uint64_t count) { return Counted(count, "byte", "bytes"); }

const char* AccessWords(OpenAccess access) {
    switch (access) {
        case OpenAccess::Read: return "reading";
        case OpenAccess::Write: return "writing";
        case OpenAccess::ReadWrite: return "reading and writing";
    }
    return "";
}

// Where a name leads: the call's own finding, or, for a call that never looked (an injected
// failure), a look now; null when it leads nowhere.
const ResolvedName* Where(std::string_view given, const ResolvedName* target, ResolvedName& scratch) {
    if (target) return target;
    return ResolveName(given, scratch) == kDosOk ? &scratch : nullptr;
}

// "A:Kh.exe (A:\KH.EXE)": the name as the program gave it, and where it led when that says more.
std::string Named(std::string_view given, const ResolvedName* target) {
    const std::string shown = Escaped(given);
    ResolvedName scratch;
    target = Where(given, target, scratch);
    if (!target) return shown;
    const std::string path = DosPathName(*target);
    return SameIgnoringCase(given, path) ? path : shown + " (" + path + ")";
}

std::string Failure(std::uint16_t code, bool skipped) {
    if (skipped) return "not done, " + std::to_string(code) + " is pending";
    return "failed, " + std::to_string(code) + " (" + DosCodeName(code) + ")";
}

std::string HandleName(const DosFile& file) {
    const int slot = file.handle - kFirstHandle;
    std::string text = "handle " + std::to_string(file.handle);
    if (slot >= 0 && slot < kMaxHandles && TheMachine().files[slot].file) {
        text += " (" + TheMachine().files[slot].dosPath + ")";
    }
    return text;
}

OpenFile* OpenFileOf(const DosFile& file) {
    const int slot = file.handle - kFirstHandle;
    if (slot < 0 || slot >= kMaxHandles) return nullptr;
    OpenFile& open = TheMachine().files[slot];
    return open.file ? &open : nullptr;
}

// The failing call, kept while its code is pending: what it was, on what (and on which file, for
// a call on a handle), on which drive.
void NoteFailure(const char* verb, std::string shown, int drive, std::uint16_t code, const std::string* file = nullptr) {
    FailureNote& note = TheMachine().pendingFailure;
    note.verb = verb;
    note.file = file ? *file : shown;
    note.dosPath = std::move(shown);
    note.drive = drive;
    note.code = code;
    note.injected = TheMachine().injectedCall;
}

// The same for a call on a name: where it led, else the drive it names.
void NoteNameFailure(const char* verb, std::string_view given, const ResolvedName* target, std::uint16_t code) {
    ResolvedName scratch;
    target = Where(given, target, scratch);
    if (target) {
        NoteFailure(verb, DosPathName(*target), target->drive, code);
        return;
    }
    NoteFailure(verb, Escaped(given), DriveOfName(given), code);
}

// ---- The record of changes ----------------------------------------------------------------

// Where an entry lies, as the record keys it: the folder in the drive (a diskette is known by
// its own folder) and the path on it.
std::string ChangeKey(const ResolvedName& target) {
    std::string key = TheMachine().drives[target.drive].root + "|";
    for (const std::string& part : target.path.parents) key += UpperAscii(part) + "\\";
    return key + UpperAscii(target.path.leaf);
}

// The entry of a file or directory, made at its first change with what was there before.
ChangedEntry& Touch(const ResolvedName& target, bool existed, std::uint64_t sizeBefore, std::string* key = nullptr) {
    Machine& m = TheMachine();
    const std::string changeKey = ChangeKey(target);
    if (key) *key = changeKey;
    auto found = m.changeKeys.find(changeKey);
    if (found != m.changeKeys.end()) return m.changes[found->second];
    ChangedEntry entry;
    entry.directory = DosPathLabel(target.drive, target.path.parents);
    entry.existedBefore = existed;
    entry.sizeBefore = sizeBefore;
    entry.existsNow = existed;
    entry.sizeNow = sizeBefore;
    m.changeKeys[changeKey] = m.changes.size();
    m.changes.push_back(entry);
    return m.changes.back();
}

}  // namespace

std::string DosPathName(const ResolvedName& name) {
    std::string path = DriveLetterName(name.drive) + "\\";
    for (const std::string& part : name.path.parents) path += UpperAscii(part) + "\\";
    return path + UpperAscii(name.path.leaf);
}

void NoteOpen(std::string_view name, const ResolvedName* target, OpenAccess access, const DosFile& file,
              std::uint64_t size, std::uint16_t code, bool skipped) {
    const std::string what = "open " + Named(name, target) + " for " + AccessWords(access) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure("open", name, target, code);
        return;
    }
    OpenFile* open = OpenFileOf(file);
    if (open && target) {
        open->dosPath = DosPathName(*target);
        // A file opened for writing counts as changed once something is written to it.
        if (access != OpenAccess::Read) {
            const ChangedEntry& entry = Touch(*target, true, size, &open->changeKey);
            open->changeIndex = static_cast<std::size_t>(&entry - TheMachine().changes.data());
        }
    }
    TraceLine(what + "handle " + std::to_string(file.handle));
}

void NoteCreate(std::string_view name, const ResolvedName* target, const DosFile& file, bool existed,
                std::uint64_t oldSize, std::uint16_t code, bool skipped) {
    const std::string what = "create " + Named(name, target) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure("create", name, target, code);
        return;
    }
    OpenFile* open = OpenFileOf(file);
    if (open && target) {
        open->dosPath = DosPathName(*target);
        ChangedEntry& entry = Touch(*target, existed, oldSize, &open->changeKey);
        open->changeIndex = static_cast<std::size_t>(&entry - TheMachine().changes.data());
        entry.existsNow = true;
        entry.sizeNow = 0;
        entry.written = true;
    }
    TraceLine(what + "handle " + std::to_string(file.handle) +
              (existed ? ", emptied from " + Bytes(oldSize) : ", a new file"));
}

void NoteTransfer(bool writing, const DosFile& file, OpenFile* open, std::uint32_t asked, std::uint32_t done,
                  std::uint16_t code, bool skipped) {
    const char* verb = writing ? "write " : "read ";
    if (code != kDosOk) {
        TraceLine(verb + HandleName(file) + ": " + Failure(code, skipped));
        if (!skipped) {
            NoteFailure(writing ? "write" : "read", HandleName(file), open ? open->drive : -1, code,
                        open ? &open->dosPath : nullptr);
        }
        if (!open || done == 0) return;
    }
    if (!open) return;
    TransferCounts& counts = open->counts;
    if (writing) {
        ++counts.writes;
        counts.bytesWritten += done;
        if (done > 0 && !open->changeKey.empty()) {
            ChangedEntry& entry = TheMachine().changes[open->changeIndex];
            entry.written = true;
            entry.sizeNow = std::max(entry.sizeNow, open->position);
        }
        if (code == kDosOk && done < asked) {
            TraceLine("write " + HandleName(file) + ": " + WithThousands(done) + " of " + Bytes(asked) +
                      ", the disk is full");
            NoteShortWrite(open->drive, open->dosPath, open->position);
        }
    } else {
        ++counts.reads;
        counts.bytesRead += done;
    }
}

void NoteSeek(const DosFile& file, OpenFile* open, std::uint16_t code, bool skipped) {
    if (code != kDosOk) {
        TraceLine("seek " + HandleName(file) + ": " + Failure(code, skipped));
        if (!skipped) NoteFailure("seek", HandleName(file), -1, code);
        return;
    }
    if (open) ++open->counts.seeks;
}

void NoteLength(const DosFile& file, std::uint16_t code, bool skipped) {
    if (code == kDosOk) return;
    TraceLine("length " + HandleName(file) + ": " + Failure(code, skipped));
    if (skipped) return;
    OpenFile* open = OpenFileOf(file);
    NoteFailure("get the length of", HandleName(file), open ? open->drive : -1, code, open ? &open->dosPath : nullptr);
}

void NoteClose(const DosFile& file, const OpenFile* closing, std::uint16_t code, bool skipped) {
    std::vector<std::string> parts;
    if (closing) {
        const TransferCounts& counts = closing->counts;
        if (counts.reads > 0) parts.push_back(Counted(counts.reads, "read", "reads") + ", " + Bytes(counts.bytesRead));
        if (counts.writes > 0) parts.push_back(Counted(counts.writes, "write", "writes") + ", " + Bytes(counts.bytesWritten));
        if (counts.seeks > 0) parts.push_back(Counted(counts.seeks, "seek", "seeks"));
    }
    if (code != kDosOk) {
        parts.push_back(Failure(code, false));
        // A close always runs; its failure is the pending one only when nothing was pending.
        if (!skipped) {
            NoteFailure("close", HandleName(file), closing ? closing->drive : -1, code, closing ? &closing->dosPath : nullptr);
        }
    }
    std::string line = "close " + HandleName(file);
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? ": " : "; ") + parts[i];
    TraceLine(line);
}

void NoteDelete(std::string_view name, const ResolvedName* target, std::uint64_t size, std::uint16_t code,
                bool skipped) {
    const std::string what = "delete " + Named(name, target) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure("delete", name, target, code);
        return;
    }
    ChangedEntry& entry = Touch(*target, true, size);
    entry.existsNow = false;
    entry.sizeNow = 0;
    TraceLine(what + "done, " + Bytes(size));
}

void NoteRename(std::string_view from, std::string_view to, const ResolvedName* source, const ResolvedName* target,
                std::uint64_t size, std::uint16_t code, bool skipped) {
    const std::string what = "rename " + Named(from, source) + " to " + Named(to, target) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure("rename", from, source, code);
        return;
    }
    ChangedEntry& gone = Touch(*source, true, size);
    gone.existsNow = false;
    gone.sizeNow = 0;
    ChangedEntry& moved = Touch(*target, false, 0);
    moved.existsNow = true;
    moved.sizeNow = size;
    moved.written = true;
    TraceLine(what + "done");
}

void NoteMakeDir(std::string_view name, const ResolvedName* target, std::uint16_t code, bool skipped) {
    const std::string what = "mkdir " + Named(name, target) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure("make the directory", name, target, code);
        return;
    }
    ChangedEntry& entry = Touch(*target, false, 0);
    entry.isDirectory = true;
    entry.existsNow = true;
    std::vector<std::string> parts = target->path.parents;
    parts.push_back(target->path.leaf);
    entry.self = DosPathLabel(target->drive, parts);
    TraceLine(what + "done");
}

// "read-only, archive", or "none".
std::string AttributeWords(std::uint8_t attributes) {
    constexpr struct {
        std::uint8_t bit;
        const char* name;
    } kNames[] = {
        {kAttrReadOnly, "read-only"}, {kAttrHidden, "hidden"}, {kAttrSystem, "system"},
        {kAttrVolumeLabel, "volume label"}, {kAttrDirectory, "directory"}, {kAttrArchive, "archive"},
        {0x40, "bit 6"}, {0x80, "bit 7"},
    };
    std::string words;
    for (const auto& name : kNames) {
        if (attributes & name.bit) words += (words.empty() ? "" : ", ") + std::string(name.name);
    }
    return words.empty() ? "none" : words;
}

void NoteAttributes(std::string_view name, const ResolvedName* target, bool setting, std::uint8_t attributes,
                    std::uint16_t code, bool skipped) {
    const std::string what = setting ? "set attributes " + Named(name, target) + " to " + AttributeWords(attributes) + ": "
                                     : "get attributes " + Named(name, target) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure(setting ? "set the attributes of" : "get the attributes of", name, target, code);
        return;
    }
    TraceLine(what + (setting ? "done" : AttributeWords(attributes)));
}

void NoteChangeDir(std::string_view path, std::uint16_t code, bool skipped) {
    const std::string what = "chdir " + Escaped(path) + ": ";
    if (code != kDosOk) {
        TraceLine(what + Failure(code, skipped));
        if (!skipped) NoteNameFailure("change to the directory", path, nullptr, code);
        return;
    }
    const Machine& m = TheMachine();
    TraceLine(what + "now " + DosDirectory(m.currentDrive));
}
