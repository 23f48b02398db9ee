// The image file and its private copy. The image is read whole at mount and never written: the
// first change makes a hidden copy in the same directory, every change is mirrored into it,
// and Commit flushes it and renames it over the image, so that the image file is at every
// moment either the old image or the new one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machine/fat/fat_volume.h"

namespace {

std::string ErrorText(int err) { return std::strerror(err); }

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The private copy of an image is a hidden file beside it: "." + its name + "." + six characters.
std::string CopyPrefix(const std::string& path) { return "." + BaseOf(path) + "."; }
constexpr std::size_t kCopyNameTail = 6;  // what mkostemp puts in place of its XXXXXX

bool WriteAt(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t n = pwrite(fd, data, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

int Probe(const FatVolume& volume, FatCommitStep step) { return volume.probe ? volume.probe(step) : 0; }

HostFileStamp StampOf(const struct stat& st) {
    return HostFileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                         static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Reads the image file into the volume, as at mount: every open file is gone. A file that is no
// image leaves the volume as it was.
bool LoadVolume(FatVolume& volume, std::string& reason) {
    std::vector<std::uint8_t> bytes;
    HostFileStamp stamp;
    FatGeometry geometry;
    if (!LoadImageFile(volume.path, bytes, stamp, reason)) return false;
    if (!ReadGeometry(bytes, geometry, reason)) return false;
    volume.bytes = std::move(bytes);
    volume.stamp = stamp;
    volume.geometry = geometry;
    TakeScan(volume, ScanVolume(volume));
    volume.searchFrom = 2;
    volume.fatDirtyLow = volume.fatDirtyHigh = 0;
    ++volume.chainEpoch;
    volume.open.clear();
    return true;
}

}  // namespace

bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp,
                   std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = "it cannot be opened (" + ErrorText(errno) + ")";
        return false;
    }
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
    close(fd);
    if (ok) {
        bytes = std::move(content);
        stamp = StampOf(st);
    }
    return ok;
}

std::uint16_t PrepareChange(FatVolume& volume) {
    // Which clusters the chains hold is not known for all of them: any change could hit one.
    if (volume.tangled) return kDosWriteFault;
    if (volume.copyFd >= 0) return kDosOk;
    struct stat st {};
    if (stat(volume.path.c_str(), &st) != 0) return kDosWriteFault;
    // An image file its owner may not write is a diskette with its write-protect tab set.
    if ((st.st_mode & S_IWUSR) == 0) return kDosWriteProtected;
    std::string name = volume.directoryPath + "/" + CopyPrefix(volume.path) + std::string(kCopyNameTail, 'X');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno == EROFS ? kDosWriteProtected : kDosWriteFault;
    // The copy becomes the image file: it takes the image's permissions and, where the process
    // may give a file away, its owner (elsewhere the copy stays the process's own).
    bool ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        ok = (fchown(fd, st.st_uid, st.st_gid) == 0 || errno == EPERM) && ok;
    }
    ok = ok && WriteAt(fd, volume.bytes.data(), volume.bytes.size(), 0);
    if (!ok) {
        close(fd);
        unlink(name.c_str());
        return kDosWriteFault;
    }
    volume.copyFd = fd;
    volume.copyPath = std::move(name);
    volume.copyBroken = false;
    return kDosOk;
}

void Mirror(FatVolume& volume, std::uint64_t offset, std::size_t count) {
    if (volume.copyFd < 0 || volume.copyBroken) return;
    if (!WriteAt(volume.copyFd, volume.bytes.data() + offset, count, offset)) volume.copyBroken = true;
}

void StoreBytes(FatVolume& volume, std::uint64_t offset, const void* data, std::size_t count) {
    std::memcpy(volume.bytes.data() + offset, data, count);
    Mirror(volume, offset, count);
}

void StoreZeros(FatVolume& volume, std::uint64_t offset, std::size_t count) {
    std::memset(volume.bytes.data() + offset, 0, count);
    Mirror(volume, offset, count);
}

FatImage::FatImage(std::unique_ptr<FatVolume> volume) : volume_(std::move(volume)) {}

FatImage::~FatImage() {
    if (volume_->copyFd >= 0) close(volume_->copyFd);
}

std::unique_ptr<FatImage> FatImage::Mount(const std::string& path, std::string& reason) {
    auto volume = std::make_unique<FatVolume>();
    volume->path = path;
    volume->directoryPath = DirectoryOf(path);
    if (!LoadVolume(*volume, reason)) return nullptr;
    return std::unique_ptr<FatImage>(new FatImage(std::move(volume)));
}

const std::string& FatImage::PrivateCopy() const { return volume_->copyPath; }

std::vector<std::string> FatImage::LeftOverCopies(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    const std::string prefix = CopyPrefix(path);
    std::vector<std::string> copies;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return copies;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kCopyNameTail || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st {};
        const std::string copy = directory + "/" + name;
        if (stat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) copies.push_back(copy);
    }
    closedir(dir);
    std::sort(copies.begin(), copies.end());
    return copies;
}

void FatImage::SetCommitProbe(FatCommitProbe probe) { volume_->probe = std::move(probe); }

std::string FatImage::Commit() {
    FatVolume& v = *volume_;
    if (v.copyFd < 0) return "";
    assert(KeepsConsistent(v));
    const ChangeGuard changing(v);
    const auto kept = [&](const char* step, int err) {
        return "\"" + v.path + "\" is not replaced (" + step + ": " + ErrorText(err) + "); the changes are kept in \"" +
               v.copyPath + "\"";
    };
    if (v.copyBroken) {
        // Some change did not reach the copy: write it whole from memory, which holds them all.
        if (!WriteAt(v.copyFd, v.bytes.data(), v.bytes.size(), 0)) return kept("writing the copy", errno);
        v.copyBroken = false;
    }
    int err = Probe(v, FatCommitStep::Flush);
    if (err == 0 && fsync(v.copyFd) != 0) err = errno;
    if (err != 0) return kept("flushing the copy", err);
    err = Probe(v, FatCommitStep::Rename);
    if (err == 0 && rename(v.copyPath.c_str(), v.path.c_str()) != 0) err = errno;
    if (err != 0) return kept("renaming the copy", err);
    struct stat st {};
    if (fstat(v.copyFd, &st) == 0) v.stamp = StampOf(st);
    close(v.copyFd);
    v.copyFd = -1;
    v.copyPath.clear();
    // The rename lasts through a power cut only once the directory itself is on the disk.
    err = Probe(v, FatCommitStep::FlushDirectory);
    if (err == 0) {
        const int dir = open(v.directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || fsync(dir) != 0) err = errno;
        if (dir >= 0) close(dir);
    }
    if (err != 0) return "\"" + v.path + "\" is replaced, but its directory is not flushed (" + ErrorText(err) + ")";
    return "";
}

std::string FatImage::Discard() {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    if (v.copyFd >= 0) {
        close(v.copyFd);
        unlink(v.copyPath.c_str());
        v.copyFd = -1;
        v.copyPath.clear();
        v.copyBroken = false;
    }
    std::string reason;
    if (!LoadVolume(v, reason)) return "\"" + v.path + "\" cannot be read again: " + reason;
    return "";
}

std::string FatImage::Reload() {
    FatVolume& v = *volume_;
    if (v.copyFd >= 0) return "";
    struct stat st {};
    if (stat(v.path.c_str(), &st) == 0 && StampOf(st) == v.stamp) return "";
    const ChangeGuard changing(v);
    std::string reason;
    if (!LoadVolume(v, reason)) return "\"" + v.path + "\" cannot be read again: " + reason;
    return "";
}

bool FatImage::CommitFromSignal() {
    FatVolume& v = *volume_;
    if (v.changing != 0 || v.copyFd < 0 || v.copyBroken) return false;
    if (fsync(v.copyFd) != 0 || rename(v.copyPath.c_str(), v.path.c_str()) != 0) return false;
    close(v.copyFd);
    v.copyFd = -1;
    v.copyPath.clear();  // keeps its storage: nothing is freed here
    const int dir = open(v.directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
