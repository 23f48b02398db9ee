// DOS file and directory services: handles with their access and file positions, open, create,
// read, write, seek, length, close, delete, rename, make and change directory, attributes, and
// the DOS rules of each.
// Every call goes through Perform (Ctrl-C, DOSPC_FAULT, the pending result, critical errors);
// the shared file records (shared_files.h) and the medium in the drive (drive.h) do the host
// side. A call that names a file first writes out every file's window, so that what others
// see of the drives at that moment is all the program wrote. Once a call is over, what it did
// goes to the trace and the record of changes (file_calls.cpp).
#include <algorithm>

#include "machine/core.h"

namespace {

OpenFile* FileOf(const DosFile& file) {
    const int slot = file.handle - kFirstHandle;
    if (slot < 0 || slot >= kMaxHandles) return nullptr;
    OpenFile& open = TheMachine().files[slot];
    return open.file ? &open : nullptr;
}

int FreeSlot() {
    const Machine& m = TheMachine();
    for (int slot = 0; slot < kMaxHandles; ++slot) {
        if (!m.files[slot].file) return slot;
    }
    return -1;
}

void GiveBackSpace(int drive, std::uint64_t bytes) {
    Drive& d = TheMachine().drives[drive];
    if (d.limited) d.freeBytes += bytes;
}

// Runs one attempt of a call until it succeeds, fails, or the user gives up on a critical
// error; the final code is left pending when it is not 0. While an earlier failure is still
// pending the call does nothing, as a {$I-} program expects: the failure surfaces where the
// program takes the result, and nothing is opened, emptied or written on the way there. Such a
// call still counts towards DOSPC_FAULT, which numbers every call the program makes. The
// attempt is any callable returning a DOS code, taken as it is: nothing is allocated per call.
template <typename Attempt>
std::uint16_t Perform(FaultOp op, int drive, bool writing, Attempt&& attempt) {
    NoteBusy();
    CheckInterrupt();
    std::uint16_t code = InjectedFault(op);
    if (TheMachine().pending != kDosOk) return TheMachine().pending;
    while (true) {
        if (code == kDosOk) code = attempt();
        if (code >= kDosWriteProtected && drive >= 0 && CriticalError(code, drive, writing)) {
            code = kDosOk;
            continue;
        }
        if (code != kDosOk) Fail(code);
        return code;
    }
}

// Whether a failure is pending, so that the next call will do nothing.
bool FailurePending() { return TheMachine().pending != kDosOk; }

// The attempts fill in where the name led (target, valid once resolved is true) and what they
// found there, for the notes of the call.
std::uint16_t OpenAttempt(DosFile& file, std::string_view name, OpenAccess access, ResolvedName& target,
                          bool& resolved, std::uint64_t& size) {
    if (std::uint16_t code = ResolveName(name, target)) return code;
    resolved = true;
    if (!target.path.exists) return kDosFileNotFound;
    std::unique_ptr<MediumFile> opened;
    EntryInfo entry;
    if (std::uint16_t code = target.medium->Open(target.path, access, opened, entry)) return code;
    size = entry.size;
    if (access != OpenAccess::Read && entry.readOnly) return kDosAccessDenied;
    const int slot = FreeSlot();
    if (slot < 0) return kDosTooManyFiles;
    TheMachine().files[slot] = OpenFile{ShareFile(std::move(opened), access, entry, false), target.drive, access};
    file.handle = kFirstHandle + slot;
    return kDosOk;
}

std::uint16_t CreateAttempt(DosFile& file, std::string_view name, ResolvedName& target, bool& resolved,
                            std::uint64_t& oldSize) {
    if (std::uint16_t code = ResolveName(name, target)) return code;
    resolved = true;
    if (WriteProtected(target.drive)) return kDosWriteProtected;
    if (target.path.exists) {
        EntryInfo entry;
        if (std::uint16_t code = target.medium->Entry(target.path, entry)) return code;
        if (entry.directory || entry.special || entry.readOnly) return kDosAccessDenied;
        oldSize = entry.size;
    }
    const int slot = FreeSlot();
    if (slot < 0) return kDosTooManyFiles;
    std::unique_ptr<MediumFile> created;
    EntryInfo entry;
    if (std::uint16_t code = target.medium->Create(target.path, created, entry)) return code;
    GiveBackSpace(target.drive, oldSize);
    TheMachine().files[slot] =
        OpenFile{ShareFile(std::move(created), OpenAccess::ReadWrite, entry, true), target.drive, OpenAccess::ReadWrite};
    file.handle = kFirstHandle + slot;
    return kDosOk;
}

// Writes count bytes at the handle's position; written grows by what reached the file, also when
// a fault stops the transfer part way.
std::uint16_t WriteAttempt(OpenFile& open, const void* buffer, std::uint32_t count,
                           std::uint32_t& written) {
    Drive& d = TheMachine().drives[open.drive];
    if (WriteProtected(open.drive)) return kDosWriteProtected;
    std::uint64_t length = 0;
    if (!SharedLength(*open.file, length)) return kDosWriteFault;
    const std::uint64_t pos = open.position;
    std::uint64_t wanted = count;
    if (d.limited && pos + wanted > length + d.freeBytes) {
        // The disk takes only what fits; DOS reports the shorter count and no error.
        const std::uint64_t end = length + d.freeBytes;
        wanted = end > pos ? end - pos : 0;
    }
    std::uint32_t done = 0;
    const std::uint16_t code = SharedWrite(*open.file, pos, buffer, static_cast<std::uint32_t>(wanted), done);
    // What reached the file moves the position and takes its room, also when a fault follows.
    open.position += done;
    written += done;
    const std::uint64_t newLength = std::max(length, pos + done);
    if (d.limited) d.freeBytes -= std::min(d.freeBytes, newLength - length);
    return code;
}

// DOS 43h: gets the attributes of name into attributes, or sets them to it (setting).
void FileAttributes(std::string_view name, bool setting, std::uint8_t& attributes) {
    WriteOutFileBuffers();
    const bool skipped = FailurePending();
    ResolvedName target;
    bool resolved = false;
    const std::uint16_t result = Perform(kOpAttrib, DriveOfName(name), setting, [&]() -> std::uint16_t {
        resolved = false;
        if (std::uint16_t code = ResolveName(name, target)) return code;
        resolved = true;
        if (!target.path.exists) return kDosFileNotFound;
        const bool root = target.path.leaf.empty() && target.path.parents.empty();
        if (!setting) {
            if (root) {
                attributes = kAttrDirectory;
                return kDosOk;
            }
            EntryInfo entry;
            if (std::uint16_t code = target.medium->Entry(target.path, entry)) return code;
            attributes = entry.attributes;
            return kDosOk;
        }
        if (root || (attributes & ~kSettableAttributes) != 0) return kDosAccessDenied;
        if (WriteProtected(target.drive)) return kDosWriteProtected;
        return target.medium->SetAttributes(target.path, attributes);
    });
    if (result != kDosOk && !setting) attributes = 0;
    NoteAttributes(name, resolved ? &target : nullptr, setting, attributes, result, skipped);
}

}  // namespace

void FileOpen(DosFile& file, std::string_view name, OpenAccess access) {
    WriteOutFileBuffers();
    file.handle = -1;
    const bool skipped = FailurePending();
    ResolvedName target;
    bool resolved = false;
    std::uint64_t size = 0;
    const std::uint16_t code = Perform(kOpOpen, DriveOfName(name), false, [&] {
        resolved = false;
        return OpenAttempt(file, name, access, target, resolved, size);
    });
    NoteOpen(name, resolved ? &target : nullptr, access, file, size, code, skipped);
}

void FileCreate(DosFile& file, std::string_view name) {
    WriteOutFileBuffers();
    file.handle = -1;
    const bool skipped = FailurePending();
    ResolvedName target;
    bool resolved = false;
    std::uint64_t oldSize = 0;
    bool existed = false;
    const std::uint16_t code = Perform(kOpCreate, DriveOfName(name), true, [&] {
        resolved = false;
        oldSize = 0;
        const std::uint16_t result = CreateAttempt(file, name, target, resolved, oldSize);
        existed = resolved && target.path.exists;
        return result;
    });
    NoteCreate(name, resolved ? &target : nullptr, file, existed, oldSize, code, skipped);
}

std::uint32_t FileRead(DosFile& file, void* buffer, std::uint32_t count) {
    OpenFile* open = FileOf(file);
    std::uint32_t transferred = 0;
    const bool skipped = FailurePending();
    const std::uint16_t code = Perform(kOpRead, open ? open->drive : -1, false, [&]() -> std::uint16_t {
        if (!open) return kDosBadHandle;
        if (open->access == OpenAccess::Write) return kDosAccessDenied;
        // A retry after a read fault goes on where the fault stopped the transfer.
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::uint32_t done = 0;
        const std::uint16_t code = SharedRead(*open->file, open->position, bytes + transferred, count - transferred, done);
        open->position += done;
        transferred += done;
        return code;
    });
    NoteTransfer(false, file, count, transferred, code, skipped);
    return transferred;
}

std::uint32_t FileWrite(DosFile& file, const void* buffer, std::uint32_t count) {
    OpenFile* open = FileOf(file);
    std::uint32_t written = 0;
    const bool skipped = FailurePending();
    const std::uint16_t code = Perform(kOpWrite, open ? open->drive : -1, true, [&]() -> std::uint16_t {
        if (!open) return kDosBadHandle;
        if (open->access == OpenAccess::Read) return kDosAccessDenied;
        // A retry after a write fault goes on where the fault stopped the transfer.
        return WriteAttempt(*open, static_cast<const std::uint8_t*>(buffer) + written, count - written, written);
    });
    NoteTransfer(true, file, count, written, code, skipped);
    return written;
}

void FileSeek(DosFile& file, std::uint32_t position) {
    OpenFile* open = FileOf(file);
    const bool skipped = FailurePending();
    const std::uint16_t code = Perform(kOpSeek, -1, false, [&]() -> std::uint16_t {
        if (!open) return kDosBadHandle;
        open->position = position;
        return kDosOk;
    });
    NoteSeek(file, code, skipped);
}

std::uint32_t FileLength(DosFile& file) {
    NoteBusy();
    if (TheMachine().pending != kDosOk) return 0;
    OpenFile* open = FileOf(file);
    std::uint64_t length = 0;
    if (!open || !SharedLength(*open->file, length)) {
        Fail(kDosBadHandle);
        return 0;
    }
    return static_cast<std::uint32_t>(length);
}

void FileClose(DosFile& file) {
    // A close always lets the file go, also with a failure pending, so that no handle is ever
    // lost; an injected failure is reported all the same, and so is a failure to write out what
    // the file's window still held. A power cut at the close comes before the file is let go,
    // which would write it out.
    OpenFile* open = FileOf(file);
    NoteBusy();
    std::uint16_t code = InjectedFault(kOpClose);
    if (code == kDosOk && !open) code = kDosBadHandle;
    if (open) {
        const std::uint16_t writeOut = ReleaseFile(*open->file);
        if (code == kDosOk) code = writeOut;
    }
    NoteClose(file, open, code);
    if (open) {
        *open = OpenFile{};
        file.handle = -1;
    }
    if (code != kDosOk) Fail(code);
}

void FileDelete(std::string_view name) {
    WriteOutFileBuffers();
    const bool skipped = FailurePending();
    ResolvedName target;
    bool resolved = false;
    std::uint64_t size = 0;
    const std::uint16_t result = Perform(kOpDelete, DriveOfName(name), true, [&]() -> std::uint16_t {
        resolved = false;
        if (std::uint16_t code = ResolveName(name, target)) return code;
        resolved = true;
        if (!target.path.exists) return kDosFileNotFound;
        if (WriteProtected(target.drive)) return kDosWriteProtected;
        EntryInfo entry;
        if (std::uint16_t code = target.medium->Entry(target.path, entry)) return code;
        if (entry.directory || entry.readOnly) return kDosAccessDenied;
        size = entry.size;
        if (std::uint16_t code = target.medium->Delete(target.path)) return code;
        GiveBackSpace(target.drive, entry.size);
        return kDosOk;
    });
    NoteDelete(name, resolved ? &target : nullptr, size, result, skipped);
}

void FileRename(std::string_view from, std::string_view to) {
    WriteOutFileBuffers();
    const bool skipped = FailurePending();
    ResolvedName source;
    ResolvedName target;
    bool resolved = false;
    std::uint64_t size = 0;
    const std::uint16_t result = Perform(kOpRename, DriveOfName(from), true, [&]() -> std::uint16_t {
        resolved = false;
        if (std::uint16_t code = ResolveName(from, source)) return code;
        if (!source.path.exists) return kDosFileNotFound;
        // The other drive is not even looked at.
        if (DriveOfName(to) != source.drive) return kDosNotSameDevice;
        if (std::uint16_t code = ResolveName(to, target)) return code;
        resolved = true;
        if (WriteProtected(source.drive)) return kDosWriteProtected;
        EntryInfo entry;
        if (std::uint16_t code = source.medium->Entry(source.path, entry)) return code;
        size = entry.size;
        // A name in another case is the same DOS name, and so taken too.
        if (entry.directory || target.path.exists) return kDosAccessDenied;
        if (std::uint16_t code = source.medium->Rename(source.path, target.path)) return code;
        // The medium may have kept the host spelling of a name the file takes the place of.
        if (ResolvedName again; ResolveName(to, again) == kDosOk) target = again;
        EntryInfo moved;
        if (source.medium->Entry(target.path, moved) == kDosOk) FileMoved(entry.identity, moved.identity);
        return kDosOk;
    });
    NoteRename(from, to, resolved ? &source : nullptr, resolved ? &target : nullptr, size, result, skipped);
}

std::uint8_t GetFileAttributes(std::string_view name) {
    std::uint8_t attributes = 0;
    FileAttributes(name, false, attributes);
    return attributes;
}

void SetFileAttributes(std::string_view name, std::uint8_t attributes) { FileAttributes(name, true, attributes); }

void MakeDir(std::string_view name) {
    WriteOutFileBuffers();
    const bool skipped = FailurePending();
    ResolvedName target;
    bool resolved = false;
    const std::uint16_t result = Perform(kOpMkdir, DriveOfName(name), true, [&]() -> std::uint16_t {
        resolved = false;
        if (std::uint16_t code = ResolveName(name, target)) return code;
        resolved = true;
        if (target.path.exists) return kDosAccessDenied;
        if (WriteProtected(target.drive)) return kDosWriteProtected;
        return target.medium->MakeDirectory(target.path);
    });
    NoteMakeDir(name, resolved ? &target : nullptr, result, skipped);
}

void ChangeDir(std::string_view path) {
    const bool withDrive = path.size() >= 2 && path[1] == ':';
    WriteOutFileBuffers();
    const bool skipped = FailurePending();
    const std::uint16_t code =
        Perform(kOpChdir, DriveOfName(path), false, [&] { return SetCurrentDirectory(path, withDrive); });
    NoteChangeDir(path, code, skipped);
}

int DosGetDrive() { return TheMachine().currentDrive; }

bool SameFile(std::string_view first, std::string_view second) {
    ResolvedName a, b;
    if (ResolveName(first, a) != kDosOk || ResolveName(second, b) != kDosOk) return false;
    if (!a.path.exists || !b.path.exists) return false;
    EntryInfo ea, eb;
    if (a.medium->Entry(a.path, ea) != kDosOk || b.medium->Entry(b.path, eb) != kDosOk) return false;
    return ea.identity == eb.identity;
}
