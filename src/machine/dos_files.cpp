// DOS file and directory services: handles with their access and file positions, open, create,
// read, write, seek, length, close, delete, rename, make and change directory, attributes, and
// the DOS rules of each.
// Every service is declared once (a DosService) and is one call of Perform, which does what every
// call needs from that declaration: Ctrl-C, the windows written out before a call that names a
// file (so that what others see of the drives then is all the program wrote), DOSPC_FAULT, the
// pending result, the name resolved or the handle found, critical errors. The shared file records
// (shared_files.h) and the medium in the drive (drive.h, its room kept around it: medium_room.h)
// do the host side. Once a call is over, what it did goes to the trace and the record of changes
// (file_calls.cpp).
#include <algorithm>

#include "machine/core.h"

namespace {

// What a DOS service is, as Perform runs it.
struct DosService {
    FaultOp op;               // its line of MACHINE_FAULT_OPS: DOSPC_FAULT counts and fails it
    bool writing = false;     // a critical error on its drive says it was writing
    bool asks = true;         // a critical error asks Abort, Retry, Fail?; else the call fails at once
    bool mustExist = false;   // a service on a name: the name must lead to an entry ...
    std::uint16_t missing = kDosFileNotFound;  // ... and fails with this code where none is
    bool always = false;      // runs once whatever: also while a failure is pending, and after an
                              // injected one, which is its result then (a close lets its file go)
};

constexpr DosService kOpen{.op = kOpOpen, .mustExist = true};
constexpr DosService kCreate{.op = kOpCreate, .writing = true};
constexpr DosService kRead{.op = kOpRead};
constexpr DosService kWrite{.op = kOpWrite, .writing = true};
constexpr DosService kSeek{.op = kOpSeek, .asks = false};
constexpr DosService kLength{.op = kOpLength, .asks = false};
constexpr DosService kClose{.op = kOpClose, .asks = false, .always = true};
constexpr DosService kDelete{.op = kOpDelete, .writing = true, .mustExist = true};
constexpr DosService kRename{.op = kOpRename, .writing = true, .mustExist = true};
constexpr DosService kGetAttributes{.op = kOpAttrib, .mustExist = true};
constexpr DosService kSetAttributes{.op = kOpAttrib, .writing = true, .mustExist = true};
constexpr DosService kMakeDir{.op = kOpMkdir, .writing = true};
constexpr DosService kChangeDir{.op = kOpChdir, .mustExist = true, .missing = kDosPathNotFound};

// One call of a service, for its note once it is over.
struct DosCall {
    std::uint16_t code = kDosOk;  // 0, or the failure now pending
    bool skipped = false;         // a failure was pending, so the call did nothing
};

// One call of a service on a handle, with the open file it found (null for a bad handle).
struct DosHandleCall : DosCall {
    OpenFile* open = nullptr;
};

// One call of a service on a name, with where the name led: a service on a handle, which runs
// once for every record a program reads or writes, makes no name of its own.
struct DosNameCall : DosCall {
    ResolvedName target;
    bool resolved = false;  // target holds where the name led
    const ResolvedName* Target() const { return resolved ? &target : nullptr; }
};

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

// Runs one attempt of a call until it succeeds, fails, or the user gives up on a critical
// error (on drive, -1 for none); the final code is left pending when it is not 0. While an
// earlier failure is still pending the call does nothing, as a {$I-} program expects: the
// failure surfaces where the program takes the result, and nothing is opened, emptied or
// written on the way there. Such a call still counts towards DOSPC_FAULT, which numbers every
// call the program makes. The attempt is any callable returning a DOS code, taken as it is:
// nothing is allocated per call.
template <typename Attempt>
void Run(const DosService& service, int drive, const FaultSubject& subject, DosCall& call, Attempt&& attempt) {
    NoteBusy();
    CheckInterrupt();
    const Machine& m = TheMachine();
    call.skipped = m.pending != kDosOk;
    std::uint16_t code = InjectedFault(service.op, subject);
    if (service.always) {
        const std::uint16_t own = attempt();
        call.code = code != kDosOk ? code : own;
        if (call.code != kDosOk) Fail(call.code);
        return;
    }
    if (call.skipped) {
        call.code = m.pending;
        return;
    }
    while (true) {
        if (code == kDosOk) code = attempt();
        if (service.asks && code >= kDosWriteProtected && drive >= 0 && CriticalError(code, drive, service.writing)) {
            code = kDosOk;
            continue;
        }
        if (code != kDosOk) Fail(code);
        call.code = code;
        return;
    }
}

// A service on a name: what the program wrote is on the drives first, and every attempt
// resolves the name anew before attempt(call) runs on where it leads.
template <typename Attempt>
DosNameCall Perform(const DosService& service, std::string_view name, Attempt&& attempt) {
    WriteOutFileBuffers();
    DosNameCall call;
    Run(service, DriveOfName(name), {name}, call, [&]() -> std::uint16_t {
        call.resolved = false;
        std::uint16_t code = ResolveName(name, call.target);
        if (code == kDosFileNotFound) code = service.missing;
        if (code != kDosOk) return code;
        call.resolved = true;
        if (service.mustExist && !call.target.path.exists) return service.missing;
        return attempt(call);
    });
    return call;
}

// A service on a handle: attempt(open) runs on its open file, which is what a DOSPC_FAULT rule
// with a name sees of the call; a handle with none fails with 6.
template <typename Attempt>
DosHandleCall Perform(const DosService& service, DosFile& file, Attempt&& attempt) {
    DosHandleCall call;
    OpenFile* const open = call.open = FileOf(file);
    Run(service, open ? open->drive : -1, {open ? std::string_view(open->dosPath) : "", true}, call,
        [&]() -> std::uint16_t { return open ? attempt(*open) : std::uint16_t{kDosBadHandle}; });
    return call;
}

// Opens a file where the name led into a free handle; size is what it found there.
std::uint16_t OpenAttempt(DosFile& file, const ResolvedName& target, OpenAccess access, std::uint64_t& size) {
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

// Creates or empties a file where the name led, into a free handle; oldSize is what an existing
// file held.
std::uint16_t CreateAttempt(DosFile& file, const ResolvedName& target, std::uint64_t& oldSize) {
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
    TheMachine().files[slot] =
        OpenFile{ShareFile(std::move(created), OpenAccess::ReadWrite, entry, true), target.drive, OpenAccess::ReadWrite};
    file.handle = kFirstHandle + slot;
    return kDosOk;
}

// DOS 43h: gets the attributes of name into attributes, or sets them to it (setting).
void FileAttributes(std::string_view name, bool setting, std::uint8_t& attributes) {
    const DosService& service = setting ? kSetAttributes : kGetAttributes;
    const DosNameCall call = Perform(service, name, [&](DosNameCall& at) -> std::uint16_t {
        const ResolvedName& target = at.target;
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
    if (call.code != kDosOk && !setting) attributes = 0;
    NoteAttributes(name, call.Target(), setting, attributes, call.code, call.skipped);
}

}  // namespace

void FileOpen(DosFile& file, std::string_view name, OpenAccess access) {
    file.handle = -1;
    std::uint64_t size = 0;
    const DosNameCall call =
        Perform(kOpen, name, [&](DosNameCall& at) { return OpenAttempt(file, at.target, access, size); });
    NoteOpen(name, call.Target(), access, file, size, call.code, call.skipped);
}

void FileCreate(DosFile& file, std::string_view name) {
    file.handle = -1;
    std::uint64_t oldSize = 0;
    const DosNameCall call = Perform(kCreate, name, [&](DosNameCall& at) {
        oldSize = 0;
        return CreateAttempt(file, at.target, oldSize);
    });
    const bool existed = call.resolved && call.target.path.exists;
    NoteCreate(name, call.Target(), file, existed, existed ? oldSize : 0, call.code, call.skipped);
}

std::uint32_t FileRead(DosFile& file, void* buffer, std::uint32_t count) {
    std::uint32_t transferred = 0;
    const DosHandleCall call = Perform(kRead, file, [&](OpenFile& open) -> std::uint16_t {
        if (open.access == OpenAccess::Write) return kDosAccessDenied;
        // A retry after a read fault goes on where the fault stopped the transfer.
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::uint32_t done = 0;
        const std::uint16_t code = SharedRead(*open.file, open.position, bytes + transferred, count - transferred, done);
        open.position += done;
        transferred += done;
        return code;
    });
    NoteTransfer(false, file, call.open, count, transferred, call.code, call.skipped);
    return transferred;
}

std::uint32_t FileWrite(DosFile& file, const void* buffer, std::uint32_t count) {
    std::uint32_t written = 0;
    const DosHandleCall call = Perform(kWrite, file, [&](OpenFile& open) -> std::uint16_t {
        if (open.access == OpenAccess::Read) return kDosAccessDenied;
        if (WriteProtected(open.drive)) return kDosWriteProtected;
        // A retry after a write fault goes on where the fault stopped the transfer; what reached
        // the file moves the position, also when a fault follows. A full disk takes only what
        // fits: DOS reports the shorter count and no error.
        std::uint32_t done = 0;
        const std::uint16_t code = SharedWrite(*open.file, open.position,
                                               static_cast<const std::uint8_t*>(buffer) + written, count - written, done);
        open.position += done;
        written += done;
        return code;
    });
    NoteTransfer(true, file, call.open, count, written, call.code, call.skipped);
    return written;
}

void FileSeek(DosFile& file, std::uint32_t position) {
    const DosHandleCall call = Perform(kSeek, file, [&](OpenFile& open) -> std::uint16_t {
        open.position = position;
        return kDosOk;
    });
    NoteSeek(file, call.open, call.code, call.skipped);
}

std::uint32_t FileLength(DosFile& file) {
    std::uint64_t length = 0;
    const DosCall call = Perform(kLength, file, [&](OpenFile& open) { return SharedLength(*open.file, length); });
    NoteLength(file, call.code, call.skipped);
    return call.code == kDosOk ? static_cast<std::uint32_t>(length) : 0;
}

void FileClose(DosFile& file) {
    // A close always lets the file go, also with a failure pending, so that no handle is ever
    // lost; an injected failure is reported all the same, and so is a failure to write out what
    // the file's window still held. A power cut at the close comes before the file is let go,
    // which would write it out.
    const DosHandleCall call = Perform(kClose, file, [](OpenFile& open) { return ReleaseFile(*open.file); });
    NoteClose(file, call.open, call.code, call.skipped);
    if (call.open) {
        *call.open = OpenFile{};
        file.handle = -1;
    }
}

void FileDelete(std::string_view name) {
    std::uint64_t size = 0;
    const DosNameCall call = Perform(kDelete, name, [&](DosNameCall& at) -> std::uint16_t {
        const ResolvedName& target = at.target;
        if (WriteProtected(target.drive)) return kDosWriteProtected;
        EntryInfo entry;
        if (std::uint16_t code = target.medium->Entry(target.path, entry)) return code;
        if (entry.directory || entry.readOnly) return kDosAccessDenied;
        size = entry.size;
        return target.medium->Delete(target.path);
    });
    NoteDelete(name, call.Target(), size, call.code, call.skipped);
}

void FileRename(std::string_view from, std::string_view to) {
    ResolvedName target;
    bool resolved = false;  // both names were
    std::uint64_t size = 0;
    const DosNameCall call = Perform(kRename, from, [&](DosNameCall& at) -> std::uint16_t {
        resolved = false;
        const ResolvedName& source = at.target;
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
    NoteRename(from, to, resolved ? call.Target() : nullptr, resolved ? &target : nullptr, size, call.code,
               call.skipped);
}

std::uint8_t GetFileAttributes(std::string_view name) {
    std::uint8_t attributes = 0;
    FileAttributes(name, false, attributes);
    return attributes;
}

void SetFileAttributes(std::string_view name, std::uint8_t attributes) { FileAttributes(name, true, attributes); }

void MakeDir(std::string_view name) {
    const DosNameCall call = Perform(kMakeDir, name, [](DosNameCall& at) -> std::uint16_t {
        if (at.target.path.exists) return kDosAccessDenied;
        if (WriteProtected(at.target.drive)) return kDosWriteProtected;
        return at.target.medium->MakeDirectory(at.target.path);
    });
    NoteMakeDir(name, call.Target(), call.code, call.skipped);
}

void ChangeDir(std::string_view path) {
    const bool withDrive = path.size() >= 2 && path[1] == ':';
    const DosNameCall call =
        Perform(kChangeDir, path, [&](DosNameCall& at) { return EnterDirectory(at.target, withDrive); });
    NoteChangeDir(path, call.code, call.skipped);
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
