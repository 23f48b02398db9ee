// The image file and its private copy. A diskette image is read whole at mount and never
// written: the first change makes a hidden copy in the same directory, every change is mirrored
// into it, and Commit flushes it and renames it over the image, so that the image file is at
// every moment either the old image or the new one. The copy is locked while it lives, and so
// is the image of a run that keeps it locked: the copy's lock becomes the image's at the rename.
// A hard disk's partition is read in pages as it is used and committed in place through its
// journal (journal.cpp); mounting it, and what it shares with a diskette, is here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machine/fat/fat_volume.h"
#include "machine/locks/host_locks.h"

namespace {

std::string ErrorText(int err) { return std::strerror(err); }

// The private copy of an image is a hidden file beside it: "." + its name + "." + six characters.
std::string CopyPrefix(const std::string& path) { return "." + BaseOf(path) + "."; }
constexpr std::size_t kCopyNameTail = 6;  // what mkostemp puts in place of its XXXXXX

int Probe(const FatVolume& volume, FatCommitStep step) { return volume.probe ? volume.probe(step) : 0; }

HostFileStamp StampOf(const struct stat& st) {
    return HostFileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                         static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Whether the image file is still the one the volume read or committed last: another file
// in its place, another size or time of change means another program has written it. System
// calls alone, for the signal handler too.
bool UnchangedSinceRead(const FatVolume& volume) {
    HostFileStamp now;
    return PathStamp(volume.path, now) && now == volume.stamp;
}

// The copy has become the image file: its descriptor, which holds its lock, becomes the image's
// lock when the volume keeps one (the old image file's lock goes with that file). System calls
// alone, for the signal handler too.
void HandOverCopy(FatVolume& volume) {
    if (volume.keepsLock) {
        const int old = volume.lockFd;
        volume.lockFd = volume.copyFd;
        UnlockAndClose(old);
    } else {
        UnlockAndClose(volume.copyFd);
    }
    volume.copyFd = -1;
}

// What keeps a private copy from being made now. As for the image file, the owner's write bit
// of its folder decides, since root (who runs the tests) may write anything.
FatReadOnly ReadOnlyNow(const FatVolume& volume, const struct stat& image) {
    if ((image.st_mode & S_IWUSR) == 0) return FatReadOnly::ImageFile;
    struct stat folder {};
    if (stat(volume.directoryPath.c_str(), &folder) == 0 && (folder.st_mode & S_IWUSR) == 0) return FatReadOnly::Folder;
    struct statvfs disk {};
    if (statvfs(volume.directoryPath.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) return FatReadOnly::FileSystem;
    return FatReadOnly::No;
}

}  // namespace

FatCode CopyFailed(FatVolume& volume, int err) {
    switch (err) {
        case EROFS: volume.readOnly = FatReadOnly::FileSystem; return FatCode::WriteProtected;
        case EACCES:
        case EPERM: volume.readOnly = FatReadOnly::Folder; return FatCode::WriteProtected;
        case ENOSPC:
        case EDQUOT: volume.hostDiskFull = true; return FatCode::CannotWrite;
        default: return FatCode::CannotWrite;
    }
}

namespace {

// The descriptor to read the image file through. A volume that keeps its image locked reads
// through its lock while the path still leads to the locked file; once another program has put
// a new file there, the new file is locked instead (taken: the caller owns the new lock). -1
// with reason; inUse when another run holds the new file's lock.
int OpenToLoad(const FatVolume& volume, std::string& reason, bool& taken, bool& inUse) {
    taken = false;
    inUse = false;
    HostIdentity locked, now;
    if (volume.keepsLock && volume.lockFd >= 0 && IdentityOfFile(volume.lockFd, locked) &&
        IdentityOfPath(volume.path, now) && locked == now) {
        return volume.lockFd;
    }
    const int fd = volume.keepsLock ? OpenLocked(volume.path) : open(volume.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        taken = volume.keepsLock;
        return fd;
    }
    if (errno == EWOULDBLOCK && IdentityOfPath(volume.path, now)) {
        inUse = true;
        reason = "it is in use by " + LockHolder(now);
    } else {
        reason = "it cannot be opened (" + ErrorText(errno) + ")";
    }
    return -1;
}

// Where the volume of an image file lies (the partition that wanted names, or the whole file)
// and its geometry, from the first sector and the volume's boot sector: false with a reason.
bool ReadPlace(int fd, unsigned wanted, FatDiskPlace& place, FatGeometry& geometry, std::string& reason) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = "it cannot be read (" + ErrorText(errno) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "it is no regular file";
        return false;
    }
    const auto fileBytes = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t head[kSectorBytes] = {};
    if (!ReadFully(fd, head, static_cast<std::size_t>(std::min<std::uint64_t>(fileBytes, kSectorBytes)), 0)) {
        reason = "it cannot be read (" + ErrorText(errno) + ")";
        return false;
    }
    const bool table = fileBytes >= kSectorBytes && HoldsPartitionTable(head);
    place = FatDiskPlace{};
    place.fileBytes = fileBytes;
    std::string name;  // what the reasons of a partition start with
    if (wanted == 0 && (!table || HoldsParameters(head))) {
        if (fileBytes > kLargestImage) {
            reason = "it is larger than 32 MB";
            return false;
        }
        place.bytes = fileBytes;
    } else {
        if (!table) {
            reason = "it has no partition table, so it has no partition " + std::to_string(wanted);
            return false;
        }
        if (!FindPartition(head, fileBytes, wanted, place, reason)) return false;
        name = "partition " + std::to_string(place.partition) + ": ";
    }
    // The boot sector, and the first sector of the FAT for the oldest diskettes.
    std::uint8_t first[2 * kSectorBytes] = {};
    if (!ReadFully(fd, first, static_cast<std::size_t>(std::min<std::uint64_t>(place.bytes, sizeof first)),
                   place.offset)) {
        reason = name + "it cannot be read (" + ErrorText(errno) + ")";
        return false;
    }
    if (!ReadGeometry(first, place.bytes, place.partition != 0 ? kLargestPartition : kLargestImage, geometry, reason)) {
        reason = name + reason;
        return false;
    }
    TellGeometry(head, first, place);
    place.sectorBytes = geometry.bytesPerSector;
    place.fatFrom = place.offset + geometry.fatOffset;
    place.fatTo = place.offset + geometry.rootOffset;
    return true;
}

// What a load has read before it becomes the volume's.
struct Reading {
    HostFileStamp stamp;
    FatDiskPlace place;
    VolumeBytes bytes;
    FatGeometry geometry;
};

// Reads the volume of an image file through fd: a diskette or superfloppy whole, a partition
// as far as its boot sector, FATs and root directory. false with a reason.
bool ReadVolume(int fd, unsigned wanted, Reading& r, std::string& reason) {
    if (!ReadPlace(fd, wanted, r.place, r.geometry, reason)) return false;
    if (r.place.partition == 0) {
        // The whole file as it is read now, and its geometry from those bytes.
        std::vector<std::uint8_t> whole;
        if (!ReadImageFile(fd, whole, r.stamp, reason) ||
            !ReadGeometry(whole.data(), whole.size(), kLargestImage, r.geometry, reason)) {
            return false;
        }
        r.place.fileBytes = r.place.bytes = whole.size();
        r.bytes.Adopt(std::move(whole));
        return true;
    }
    const FatGeometry& g = r.geometry;
    r.bytes.Allocate(std::uint64_t{g.totalSectors} * g.bytesPerSector);
    // The boot sector, the FATs and the root directory, up to the end of their last page.
    const std::uint64_t metadata = std::min(r.bytes.size(), (g.dataOffset + VolumeBytes::kPageBytes - 1) /
                                                                VolumeBytes::kPageBytes * VolumeBytes::kPageBytes);
    if (!ReadFully(fd, r.bytes.data(), static_cast<std::size_t>(metadata), r.place.offset) || !FileStamp(fd, r.stamp)) {
        reason = "partition " + std::to_string(r.place.partition) + ": it cannot be read (" + ErrorText(errno) + ")";
        return false;
    }
    for (std::uint64_t page = 0; page * VolumeBytes::kPageBytes < metadata; ++page) r.bytes.SetLoaded(page);
    return true;
}

// Reads the image file into the volume, as at mount: every open file is gone. A file that is no
// image (or one that another run holds locked, inUse) leaves the volume as it was.
bool LoadVolume(FatVolume& volume, std::string& reason, bool& inUse) {
    bool taken = false;
    const int fd = OpenToLoad(volume, reason, taken, inUse);
    if (fd < 0) return false;
    Reading r;
    struct stat st {};
    const bool ok = ReadVolume(fd, volume.partitionWanted, r, reason) && fstat(fd, &st) == 0;
    const bool paged = ok && !r.bytes.Whole();
    if (ok && taken) {
        UnlockAndClose(volume.lockFd);  // the file it was on is no longer the image
        volume.lockFd = fd;
    } else if (taken) {
        UnlockAndClose(fd);
    } else if (fd != volume.lockFd && !paged) {
        close(fd);
    }
    if (!ok) return false;
    // A partition is read on as it is used, through a descriptor of its own unless the lock's.
    if (volume.readFd >= 0 && volume.readFd != volume.lockFd && volume.readFd != fd) close(volume.readFd);
    volume.readFd = paged ? fd : -1;
    volume.readOnly = ReadOnlyNow(volume, st);
    volume.bytes = std::move(r.bytes);
    volume.stamp = r.stamp;
    volume.geometry = r.geometry;
    volume.place = r.place;
    volume.dirty.assign(paged ? volume.bytes.Pages() : 0, false);
    volume.dirtyPages.clear();
    volume.unreadable = false;
    if (paged && !volume.recordBuffer) volume.recordBuffer = std::make_unique<std::uint8_t[]>(kJournalRecordBytes);
    TakeScan(volume, ScanVolume(volume));
    volume.searchFrom = 2;
    volume.fatDirtyLow = volume.fatDirtyHigh = 0;
    ++volume.chainEpoch;
    volume.open.clear();
    return true;
}

}  // namespace

bool ReadFully(int fd, void* data, std::size_t count, std::uint64_t offset) {
    auto* at = static_cast<std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = pread(fd, at, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the file ends before the bytes it should hold
            return false;
        }
        at += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* data, std::size_t count, std::uint64_t offset) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = pwrite(fd, at, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // what a write that moves nothing is taken for
            return false;
        }
        at += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool FileStamp(int fd, HostFileStamp& stamp) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    stamp = StampOf(st);
    return true;
}

bool PathStamp(const std::string& path, HostFileStamp& stamp) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    stamp = StampOf(st);
    return true;
}

bool FlushDirectory(const std::string& directory) {
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && fsync(dir) == 0;
    const int err = errno;
    if (dir >= 0) close(dir);
    errno = err;
    return flushed;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FatImageName SplitImageName(const std::string& name) {
    struct stat st {};
    const std::size_t at = name.rfind('@');
    if (stat(name.c_str(), &st) == 0 || at == std::string::npos || name.size() != at + 2 || name[at + 1] < '1' ||
        name[at + 1] > '4') {
        return FatImageName{name, 0};
    }
    const std::string file = name.substr(0, at);
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FatImageName{name, 0};
    return FatImageName{file, static_cast<unsigned>(name[at + 1] - '0')};
}

bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp,
                   std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = "it cannot be opened (" + ErrorText(errno) + ")";
        return false;
    }
    const bool ok = ReadImageFile(fd, bytes, stamp, reason);
    close(fd);
    return ok;
}

bool ReadImageFile(int fd, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp, std::string& reason) {
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        reason = "it cannot be read (" + ErrorText(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        reason = "it is no regular file";
        ok = false;
    } else if (static_cast<std::uint64_t>(st.st_size) > kLargestImage) {
        reason = "it is larger than 32 MB";
        ok = false;
    }
    std::vector<std::uint8_t> content(ok ? static_cast<std::size_t>(st.st_size) : 0);
    std::size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? "it cannot be read (" + ErrorText(errno) + ")" : "it became shorter while it was read";
            ok = false;
        }
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (ok) {
        bytes = std::move(content);
        stamp = StampOf(st);
    }
    return ok;
}

FatCode PrepareChange(FatVolume& volume, std::uint64_t bytes) {
    // Which clusters the chains hold is not known for all of them: any change could hit one.
    if (volume.tangled) return FatCode::CannotWrite;
    if (volume.copyFd >= 0) return FatCode::Ok;
    // A partition whose pages no longer match the image, or whose commit was cut half-way
    // with its journal kept, takes no more changes.
    const bool paged = !volume.bytes.Whole();
    if (paged && (volume.unreadable || volume.halfWritten)) return FatCode::CannotWrite;
    struct stat st {};
    if (stat(volume.path.c_str(), &st) != 0) return FatCode::CannotWrite;
    // An image file its owner may not write is a diskette with its write-protect tab set; a
    // folder that takes no copy, or a read-only file system, leaves it as unchangeable.
    volume.readOnly = ReadOnlyNow(volume, st);
    if (volume.readOnly != FatReadOnly::No) return FatCode::WriteProtected;
    if (paged) return PrepareJournal(volume, bytes);
    std::string name = volume.directoryPath + "/" + CopyPrefix(volume.path) + std::string(kCopyNameTail, 'X');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return CopyFailed(volume, errno);
    // Locked before it holds a whole image, so that no run sees it unlocked as a copy left over.
    if (LockOpenFile(fd) != 0) {
        unlink(name.c_str());
        close(fd);
        return FatCode::CannotWrite;
    }
    // The copy becomes the image file: it takes the image's permissions and, where the process
    // may give a file away, its owner (elsewhere the copy stays the process's own).
    int err = fchmod(fd, st.st_mode & 07777) == 0 ? 0 : EIO;
    if (err == 0 && (st.st_uid != geteuid() || st.st_gid != getegid()) &&
        fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
        err = EIO;
    }
    errno = EIO;  // what a write that moves nothing is taken for
    if (err == 0 && !WriteFully(fd, volume.bytes.data(), volume.bytes.size(), 0)) err = errno;
    if (err != 0) {
        unlink(name.c_str());
        UnlockAndClose(fd);
        return CopyFailed(volume, err);
    }
    volume.hostDiskFull = false;
    volume.copyFd = fd;
    volume.copyPath = std::move(name);
    volume.copyBroken = false;
    return FatCode::Ok;
}

void Mirror(FatVolume& volume, std::uint64_t offset, std::size_t count) {
    if (!volume.bytes.Whole()) {
        MarkChanged(volume, offset, count);
        return;
    }
    if (volume.copyFd < 0 || volume.copyBroken) return;
    if (!WriteFully(volume.copyFd, volume.bytes.data() + offset, count, offset)) volume.copyBroken = true;
}

void StoreBytes(FatVolume& volume, std::uint64_t offset, const void* data, std::size_t count) {
    if (!PrepareStore(volume, offset, count)) {
        volume.unreadable = true;
        return;
    }
    std::memcpy(volume.bytes.data() + offset, data, count);
    Mirror(volume, offset, count);
}

void StoreZeros(FatVolume& volume, std::uint64_t offset, std::size_t count) {
    if (!PrepareStore(volume, offset, count)) {
        volume.unreadable = true;
        return;
    }
    std::memset(volume.bytes.data() + offset, 0, count);
    Mirror(volume, offset, count);
}

FatImage::FatImage(std::unique_ptr<FatVolume> volume) : volume_(std::move(volume)) {}

FatImage::~FatImage() {
    FatVolume& v = *volume_;
    UnlockAndClose(v.copyFd);
    DropJournal(v);
    if (v.readFd >= 0 && v.readFd != v.lockFd) close(v.readFd);
    UnlockAndClose(v.lockFd);
}

std::unique_ptr<FatImage> FatImage::MountWith(const std::string& path, unsigned partition, bool lock,
                                              std::string& reason, bool& inUse) {
    auto volume = std::make_unique<FatVolume>();
    volume->path = path;
    volume->directoryPath = DirectoryOf(path);
    volume->keepsLock = lock;
    volume->partitionWanted = partition;
    inUse = false;
    // The lock comes first, so that no other run reads or rolls back the image meanwhile.
    if (lock) {
        volume->lockFd = OpenLocked(path);
        if (volume->lockFd < 0) {
            const int err = errno;
            HostIdentity identity;
            inUse = err == EWOULDBLOCK && IdentityOfPath(path, identity);
            reason = inUse ? "it is in use by " + LockHolder(identity) : "it cannot be opened (" + ErrorText(err) + ")";
            return nullptr;
        }
    }
    if (!RollBackJournals(path, lock, volume->recovered, reason, inUse) || !LoadVolume(*volume, reason, inUse)) {
        UnlockAndClose(volume->lockFd);
        return nullptr;
    }
    return std::unique_ptr<FatImage>(new FatImage(std::move(volume)));
}

std::unique_ptr<FatImage> FatImage::Mount(const std::string& path, std::string& reason, unsigned partition) {
    bool inUse = false;
    return MountWith(path, partition, false, reason, inUse);
}

std::unique_ptr<FatImage> FatImage::MountLocked(const std::string& path, std::string& reason, bool& inUse,
                                                unsigned partition) {
    return MountWith(path, partition, true, reason, inUse);
}

bool FatImage::Changed() const { return volume_->bytes.Whole() ? volume_->copyFd >= 0 : !volume_->dirtyPages.empty(); }

const std::string& FatImage::PrivateCopy() const { return volume_->copyPath; }

const std::string& FatImage::Journal() const { return volume_->journalPath; }

const std::string& FatImage::Recovered() const { return volume_->recovered; }

const FatDiskPlace& FatImage::Place() const { return volume_->place; }

bool FatImage::Locate(const std::string& path, unsigned partition, FatDiskPlace& place, std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = "it cannot be opened (" + ErrorText(errno) + ")";
        return false;
    }
    FatGeometry geometry;
    const bool found = ReadPlace(fd, partition, place, geometry, reason);
    close(fd);
    return found;
}

FatReadOnly FatImage::ReadOnly() const { return volume_->readOnly; }

bool FatImage::HostDiskFull() const { return volume_->hostDiskFull; }

namespace {

// Whether a file beside an image is a whole private copy that no running run holds: a regular
// file itself (a link is never followed), of the image's size, that mounts as a FAT image.
bool LeftOver(const std::string& copy, std::uint64_t imageSize) {
    const int fd = open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool left = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == imageSize &&
                !LockedElsewhere(fd);
    if (left) {
        std::vector<std::uint8_t> bytes;
        HostFileStamp stamp;
        FatGeometry geometry;
        std::string reason;
        left = ReadImageFile(fd, bytes, stamp, reason) &&
               ReadGeometry(bytes.data(), bytes.size(), kLargestImage, geometry, reason);
    }
    close(fd);
    return left;
}

}  // namespace

std::vector<std::string> FatImage::LeftOverCopies(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    const std::string prefix = CopyPrefix(path);
    std::vector<std::string> copies;
    struct stat image {};
    if (stat(path.c_str(), &image) != 0) return copies;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return copies;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kCopyNameTail || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string copy = directory + "/" + name;
        if (LeftOver(copy, static_cast<std::uint64_t>(image.st_size))) copies.push_back(copy);
    }
    closedir(dir);
    std::sort(copies.begin(), copies.end());
    return copies;
}

void FatImage::SetCommitProbe(FatCommitProbe probe) { volume_->probe = std::move(probe); }

std::string FatImage::Commit() {
    FatVolume& v = *volume_;
    if (!v.bytes.Whole()) {
        if (v.dirtyPages.empty()) {
            DropJournal(v);  // made for a change that changed nothing in the end
            return "";
        }
        FAT_CHECK(KeepsConsistent(v));
        const ChangeGuard changing(v);
        return CommitJournal(v);
    }
    if (v.copyFd < 0) return "";
    FAT_CHECK(KeepsConsistent(v));
    const ChangeGuard changing(v);
    const auto kept = [&](const char* step, int err) {
        return "\"" + v.path + "\" is not replaced (" + step + ": " + ErrorText(err) + "); the changes are kept in \"" +
               v.copyPath + "\"";
    };
    if (v.copyBroken) {
        // Some change did not reach the copy: write it whole from memory, which holds them all.
        if (!WriteFully(v.copyFd, v.bytes.data(), v.bytes.size(), 0)) return kept("writing the copy", errno);
        v.copyBroken = false;
    }
    int err = Probe(v, FatCommitStep::Flush);
    if (err == 0 && fsync(v.copyFd) != 0) err = errno;
    if (err != 0) return kept("flushing the copy", err);
    if (!UnchangedSinceRead(v)) {
        return "\"" + v.path + "\" is not replaced (another program has changed it since it was read, and its "
               "changes would be lost); the changes are kept in \"" + v.copyPath + "\"";
    }
    err = Probe(v, FatCommitStep::Rename);
    if (err == 0 && rename(v.copyPath.c_str(), v.path.c_str()) != 0) err = errno;
    if (err != 0) return kept("renaming the copy", err);
    struct stat st {};
    if (fstat(v.copyFd, &st) == 0) v.stamp = StampOf(st);
    HandOverCopy(v);
    v.copyPath.clear();
    // The rename lasts through a power cut only once the directory itself is on the disk.
    err = Probe(v, FatCommitStep::FlushDirectory);
    if (err == 0 && !FlushDirectory(v.directoryPath)) err = errno;
    if (err != 0) return "\"" + v.path + "\" is replaced, but its directory is not flushed (" + ErrorText(err) + ")";
    return "";
}

std::string FatImage::Discard() {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    // A hard disk whose commit failed half-way is put back from the journal it kept first.
    const bool halfWritten = v.halfWritten;
    DropJournal(v);
    v.halfWritten = false;
    if (v.copyFd >= 0) {
        unlink(v.copyPath.c_str());
        UnlockAndClose(v.copyFd);
        v.copyFd = -1;
        v.copyPath.clear();
        v.copyBroken = false;
    }
    std::string reason;
    bool inUse = false;
    std::string recovered;
    if ((halfWritten && !RollBackJournals(v.path, v.keepsLock, recovered, reason, inUse)) ||
        !LoadVolume(v, reason, inUse)) {
        return "\"" + v.path + "\" cannot be read again: " + reason;
    }
    return "";
}

std::string FatImage::Reload() {
    FatVolume& v = *volume_;
    if (Changed()) return "";
    if (UnchangedSinceRead(v)) return "";
    const ChangeGuard changing(v);
    std::string reason;
    bool inUse = false;
    if (!LoadVolume(v, reason, inUse)) return "\"" + v.path + "\" cannot be read again: " + reason;
    return "";
}

bool FatImage::CommitFromSignal() {
    FatVolume& v = *volume_;
    if (v.changing != 0) return false;
    if (!v.bytes.Whole()) return CommitJournalFromSignal(v);
    if (v.copyFd < 0 || v.copyBroken) return false;
    if (fsync(v.copyFd) != 0 || !UnchangedSinceRead(v) || rename(v.copyPath.c_str(), v.path.c_str()) != 0) {
        return false;
    }
    HandOverCopy(v);
    v.copyPath.clear();  // keeps its storage: nothing is freed here
    FlushDirectory(v.directoryPath);
    return true;
}
