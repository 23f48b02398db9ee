// DOS file and directory services: handles, open, create, read, write, seek, length, close,
// delete, make and change directory. Each failure leaves its DOS code pending; DOSPC_FAULT can
// fail the Nth call of an operation, and critical errors go through the critical-error path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "machine/core.h"

namespace {

std::uint16_t CodeFromErrno(int err, std::uint16_t missing) {
    switch (err) {
        case ENOENT: return missing;
        case ENOTDIR: return kDosPathNotFound;
        case EMFILE:
        case ENFILE: return kDosTooManyFiles;
        case EBADF: return kDosBadHandle;
        case EROFS: return kDosWriteProtected;
        default: return kDosAccessDenied;  // EACCES, EPERM, EISDIR, EXDEV, ELOOP, EEXIST
    }
}

// The drive a name refers to, for the critical-error message; -1 when there is none.
int DriveOfName(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') {
        const char letter = static_cast<char>(name[0] & ~0x20);
        return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
    }
    return TheMachine().currentDrive;
}

OpenFile* FileOf(const DosFile& file) {
    const int slot = file.handle - kFirstHandle;
    if (slot < 0 || slot >= kMaxHandles) return nullptr;
    OpenFile& open = TheMachine().files[slot];
    return open.fd >= 0 ? &open : nullptr;
}

int FreeSlot() {
    const Machine& m = TheMachine();
    for (int slot = 0; slot < kMaxHandles; ++slot) {
        if (m.files[slot].fd < 0) return slot;
    }
    return -1;
}

// Type and size of an existing entry, looked at beneath its root.
std::uint16_t StatEntry(const HostName& name, struct stat& st) {
    const int fd = OpenBeneath(name.root, name.Relative(), O_PATH);
    if (fd < 0) return CodeFromErrno(errno, kDosFileNotFound);
    const int result = fstat(fd, &st);
    close(fd);
    return result == 0 ? kDosOk : kDosAccessDenied;
}

bool OwnerMayWrite(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

void GiveBackSpace(int drive, std::uint64_t bytes) {
    Drive& d = TheMachine().drives[drive];
    if (d.limited) d.freeBytes += bytes;
}

// Runs one attempt of a call until it succeeds, fails, or the user gives up on a critical
// error; the final code is left pending when it is not 0. While an earlier failure is still
// pending the call does nothing, as a {$I-} program expects: the failure surfaces where the
// program takes the result, and nothing is opened, emptied or written on the way there. Such a
// call still counts towards DOSPC_FAULT, which numbers every call the program makes.
std::uint16_t Perform(FaultOp op, int drive, bool writing, const std::function<std::uint16_t()>& attempt) {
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

std::uint16_t OpenAttempt(DosFile& file, std::string_view name, OpenAccess access) {
    HostName host;
    if (std::uint16_t code = ResolveName(name, host)) return code;
    if (!host.exists) return kDosFileNotFound;
    struct stat st {};
    if (std::uint16_t code = StatEntry(host, st)) return code;
    if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
    if (access != OpenAccess::Read && !OwnerMayWrite(st)) return kDosAccessDenied;
    const int slot = FreeSlot();
    if (slot < 0) return kDosTooManyFiles;
    const int flags = access == OpenAccess::Read ? O_RDONLY : access == OpenAccess::Write ? O_WRONLY : O_RDWR;
    const int fd = OpenBeneath(host.root, host.Relative(), flags);
    if (fd < 0) return CodeFromErrno(errno, kDosFileNotFound);
    TheMachine().files[slot] = OpenFile{fd, host.drive, access};
    file.handle = kFirstHandle + slot;
    return kDosOk;
}

std::uint16_t CreateAttempt(DosFile& file, std::string_view name) {
    HostName host;
    if (std::uint16_t code = ResolveName(name, host)) return code;
    if (TheMachine().drives[host.drive].writeProtected) return kDosWriteProtected;
    std::uint64_t oldSize = 0;
    if (host.exists) {
        struct stat st {};
        if (std::uint16_t code = StatEntry(host, st)) return code;
        if (S_ISDIR(st.st_mode) || !OwnerMayWrite(st)) return kDosAccessDenied;
        oldSize = static_cast<std::uint64_t>(st.st_size);
    }
    const int slot = FreeSlot();
    if (slot < 0) return kDosTooManyFiles;
    const int fd = OpenBeneath(host.root, host.Relative(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return CodeFromErrno(errno, kDosPathNotFound);
    GiveBackSpace(host.drive, oldSize);
    TheMachine().files[slot] = OpenFile{fd, host.drive, OpenAccess::ReadWrite};
    file.handle = kFirstHandle + slot;
    return kDosOk;
}

std::uint16_t WriteAttempt(OpenFile& open, const void* buffer, std::uint32_t count,
                           std::uint32_t& written) {
    Drive& d = TheMachine().drives[open.drive];
    if (d.writeProtected) return kDosWriteProtected;
    struct stat st {};
    if (fstat(open.fd, &st) != 0) return kDosWriteFault;
    const off_t position = lseek(open.fd, 0, SEEK_CUR);
    if (position < 0) return kDosWriteFault;
    const std::uint64_t pos = static_cast<std::uint64_t>(position);
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t wanted = count;
    if (d.limited && pos + wanted > length + d.freeBytes) {
        // The disk takes only what fits; DOS reports the shorter count and no error.
        const std::uint64_t end = length + d.freeBytes;
        wanted = end > pos ? end - pos : 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint64_t done = 0;
    while (done < wanted) {
        const ssize_t n = write(open.fd, bytes + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOSPC) break;
        if (n < 0) return errno == EIO ? std::uint16_t{kDosWriteFault} : CodeFromErrno(errno, kDosWriteFault);
        if (n == 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    const std::uint64_t newLength = std::max(length, pos + done);
    if (d.limited) d.freeBytes -= std::min(d.freeBytes, newLength - length);
    written = static_cast<std::uint32_t>(done);
    return kDosOk;
}

}  // namespace

void FileOpen(DosFile& file, std::string_view name, OpenAccess access) {
    file.handle = -1;
    Perform(kOpOpen, DriveOfName(name), false, [&] { return OpenAttempt(file, name, access); });
}

void FileCreate(DosFile& file, std::string_view name) {
    file.handle = -1;
    Perform(kOpCreate, DriveOfName(name), true, [&] { return CreateAttempt(file, name); });
}

std::uint32_t FileRead(DosFile& file, void* buffer, std::uint32_t count) {
    OpenFile* open = FileOf(file);
    std::uint32_t transferred = 0;
    Perform(kOpRead, open ? open->drive : -1, false, [&]() -> std::uint16_t {
        if (!open) return kDosBadHandle;
        if (open->access == OpenAccess::Write) return kDosAccessDenied;
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        while (transferred < count) {
            const ssize_t n = read(open->fd, bytes + transferred, count - transferred);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EIO ? std::uint16_t{kDosReadFault} : CodeFromErrno(errno, kDosReadFault);
            if (n == 0) break;
            transferred += static_cast<std::uint32_t>(n);
        }
        return kDosOk;
    });
    return transferred;
}

std::uint32_t FileWrite(DosFile& file, const void* buffer, std::uint32_t count) {
    OpenFile* open = FileOf(file);
    std::uint32_t written = 0;
    Perform(kOpWrite, open ? open->drive : -1, true, [&]() -> std::uint16_t {
        if (!open) return kDosBadHandle;
        if (open->access == OpenAccess::Read) return kDosAccessDenied;
        return WriteAttempt(*open, buffer, count, written);
    });
    return written;
}

void FileSeek(DosFile& file, std::uint32_t position) {
    OpenFile* open = FileOf(file);
    Perform(kOpSeek, -1, false, [&]() -> std::uint16_t {
        if (!open) return kDosBadHandle;
        return lseek(open->fd, static_cast<off_t>(position), SEEK_SET) < 0 ? kDosAccessDenied : kDosOk;
    });
}

std::uint32_t FileLength(DosFile& file) {
    NoteBusy();
    if (TheMachine().pending != kDosOk) return 0;
    OpenFile* open = FileOf(file);
    struct stat st {};
    if (!open || fstat(open->fd, &st) != 0) {
        Fail(kDosBadHandle);
        return 0;
    }
    return static_cast<std::uint32_t>(st.st_size);
}

void FileClose(DosFile& file) {
    // A close always lets the file go, also with a failure pending, so that no handle is ever
    // lost; an injected failure is reported all the same.
    OpenFile* open = FileOf(file);
    if (open) {
        close(open->fd);
        *open = OpenFile{};
        file.handle = -1;
    }
    NoteBusy();
    std::uint16_t code = InjectedFault(kOpClose);
    if (code == kDosOk && !open) code = kDosBadHandle;
    if (code != kDosOk) Fail(code);
}

void FileDelete(std::string_view name) {
    Perform(kOpDelete, DriveOfName(name), true, [&]() -> std::uint16_t {
        HostName host;
        if (std::uint16_t code = ResolveName(name, host)) return code;
        if (!host.exists) return kDosFileNotFound;
        if (TheMachine().drives[host.drive].writeProtected) return kDosWriteProtected;
        struct stat st {};
        if (std::uint16_t code = StatEntry(host, st)) return code;
        if (S_ISDIR(st.st_mode) || !OwnerMayWrite(st)) return kDosAccessDenied;
        const int dir = OpenBeneath(host.root, host.ParentRelative(), O_PATH | O_DIRECTORY);
        if (dir < 0) return CodeFromErrno(errno, kDosPathNotFound);
        const int result = unlinkat(dir, host.leaf.c_str(), 0);
        const int err = errno;
        close(dir);
        if (result != 0) return CodeFromErrno(err, kDosFileNotFound);
        GiveBackSpace(host.drive, static_cast<std::uint64_t>(st.st_size));
        return kDosOk;
    });
}

void MakeDir(std::string_view name) {
    Perform(kOpMkdir, DriveOfName(name), true, [&]() -> std::uint16_t {
        HostName host;
        if (std::uint16_t code = ResolveName(name, host)) return code;
        if (host.exists) return kDosAccessDenied;
        if (TheMachine().drives[host.drive].writeProtected) return kDosWriteProtected;
        const int dir = OpenBeneath(host.root, host.ParentRelative(), O_PATH | O_DIRECTORY);
        if (dir < 0) return CodeFromErrno(errno, kDosPathNotFound);
        const int result = mkdirat(dir, host.leaf.c_str(), 0755);
        const int err = errno;
        close(dir);
        return result == 0 ? std::uint16_t{kDosOk} : CodeFromErrno(err, kDosPathNotFound);
    });
}

void ChangeDir(std::string_view path) {
    const bool withDrive = path.size() >= 2 && path[1] == ':';
    Perform(kOpChdir, DriveOfName(path), false, [&] { return SetCurrentDirectory(path, withDrive); });
}

int DosGetDrive() { return TheMachine().currentDrive; }

bool SameFile(std::string_view first, std::string_view second) {
    HostName a, b;
    if (ResolveName(first, a) != kDosOk || ResolveName(second, b) != kDosOk) return false;
    if (!a.exists || !b.exists) return false;
    struct stat sa {}, sb {};
    if (StatEntry(a, sa) != kDosOk || StatEntry(b, sb) != kDosOk) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
