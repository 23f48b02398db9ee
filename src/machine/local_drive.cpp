// A drive on a host folder: DOS names found case-insensitively in its directories, every path
// opened beneath the folder (no `..` and no symbolic link leads out of it), host errors told as
// DOS codes, the read and write loops, and a rename that never replaces.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "machine/drive.h"
#include "machine/text.h"

namespace {

// The DOS code of a failed host call; missing is what a name that is not there means to it.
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

// The DOS code of a directory on the way that cannot be opened.
std::uint16_t WayError(int err) {
    if (err == EXDEV || err == ELOOP || err == EACCES || err == EPERM) return kDosAccessDenied;
    if (err == EMFILE || err == ENFILE) return kDosTooManyFiles;
    return kDosPathNotFound;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

// Host paths relative to the folder; "." is the folder itself.
std::string Relative(const std::vector<std::string>& parts) { return parts.empty() ? "." : Join(parts); }

std::string Relative(const MediumPath& path) {
    std::vector<std::string> parts = path.parents;
    if (!path.leaf.empty()) parts.push_back(path.leaf);
    return Relative(parts);
}

constexpr int kBeneathAttempts = 64;  // a look-up that races with host renames, tried again

// Opens a path relative to the folder without leaving it, symbolic links included. Returns
// the descriptor or -1 with errno set (EXDEV for a way out).
int OpenBeneath(const std::string& root, const std::string& relative, int flags, unsigned mode = 0) {
    const int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH;
    // While a rename or mount happens anywhere on the host, the kernel cannot prove that a ".."
    // met on the way stays beneath the root; it refuses with EAGAIN and asks to be tried again.
    int fd = -1;
    for (int attempt = 0; attempt < kBeneathAttempts; ++attempt) {
        fd = static_cast<int>(syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
        if (fd >= 0 || errno != EAGAIN) break;
    }
    const int err = errno;
    close(rootFd);
    errno = err;
    return fd;
}

class LocalFile final : public MediumFile {
public:
    explicit LocalFile(int fd) : fd_(fd) {}
    ~LocalFile() override { close(fd_); }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    std::uint16_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count,
                         std::uint32_t& done) override {
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        done = 0;
        while (done < count) {
            const ssize_t n = pread(fd_, bytes + done, count - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EIO ? std::uint16_t{kDosReadFault} : CodeFromErrno(errno, kDosReadFault);
            if (n == 0) break;
            done += static_cast<std::uint32_t>(n);
        }
        return kDosOk;
    }

    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        done = 0;
        while (done < count) {
            const ssize_t n = pwrite(fd_, bytes + done, count - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == ENOSPC) break;
            if (n < 0) return errno == EIO ? std::uint16_t{kDosWriteFault} : CodeFromErrno(errno, kDosWriteFault);
            if (n == 0) break;
            done += static_cast<std::uint32_t>(n);
        }
        return kDosOk;
    }

    bool Length(std::uint64_t& length) override {
        struct stat st {};
        if (fstat(fd_, &st) != 0) return false;
        length = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

private:
    int fd_;
};

class LocalDrive final : public DriveMedium {
public:
    explicit LocalDrive(std::string root) : root_(std::move(root)) {}

    std::uint16_t Resolve(const std::vector<std::string>& names, MediumPath& path) override {
        path = MediumPath{};
        if (names.empty()) {
            path.exists = true;  // the root itself
            return kDosOk;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string found;
            bool exists = false;
            const std::uint16_t code = FindEntry(path.parents, names[i], found, exists);
            if (code != kDosOk) return code;
            if (i + 1 == names.size()) {
                // What DOS creates is named in upper case.
                path.leaf = exists ? found : UpperAscii(names[i]);
                path.exists = exists;
            } else {
                if (!exists) return kDosPathNotFound;
                path.parents.push_back(found);
            }
        }
        return kDosOk;
    }

    std::uint16_t Entry(const MediumPath& path, EntryInfo& info) override {
        struct stat st {};
        if (std::uint16_t code = Stat(path, st)) return code;
        info.directory = S_ISDIR(st.st_mode);
        // Tests run as root, who may write anything: the owner's write bit is the attribute.
        info.readOnly = (st.st_mode & S_IWUSR) == 0;
        info.size = static_cast<std::uint64_t>(st.st_size);
        info.identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        return kDosOk;
    }

    std::uint16_t Open(const MediumPath& path, OpenAccess access, std::unique_ptr<MediumFile>& file) override {
        const int flags = access == OpenAccess::Read ? O_RDONLY : access == OpenAccess::Write ? O_WRONLY : O_RDWR;
        const int fd = OpenBeneath(root_, Relative(path), flags);
        if (fd < 0) return CodeFromErrno(errno, kDosFileNotFound);
        file = std::make_unique<LocalFile>(fd);
        return kDosOk;
    }

    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file) override {
        const int fd = OpenBeneath(root_, Relative(path), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return CodeFromErrno(errno, kDosPathNotFound);
        file = std::make_unique<LocalFile>(fd);
        return kDosOk;
    }

    std::uint16_t Delete(const MediumPath& path) override {
        return InDirectory(path, kDosFileNotFound,
                           [](int dir, const char* name) { return unlinkat(dir, name, 0); });
    }

    std::uint16_t Rename(const MediumPath& from, const MediumPath& to) override {
        // Both directories are opened beneath the folder; RENAME_NOREPLACE keeps an entry that
        // took the new name since it was looked up.
        const int fromDir = OpenBeneath(root_, Relative(from.parents), O_PATH | O_DIRECTORY);
        if (fromDir < 0) return CodeFromErrno(errno, kDosPathNotFound);
        const int toDir = OpenBeneath(root_, Relative(to.parents), O_PATH | O_DIRECTORY);
        if (toDir < 0) {
            const int err = errno;
            close(fromDir);
            return CodeFromErrno(err, kDosPathNotFound);
        }
        const int result = renameat2(fromDir, from.leaf.c_str(), toDir, to.leaf.c_str(), RENAME_NOREPLACE);
        const int err = errno;
        close(fromDir);
        close(toDir);
        if (result == 0) return kDosOk;
        return err == EXDEV ? std::uint16_t{kDosNotSameDevice} : CodeFromErrno(err, kDosFileNotFound);
    }

    std::uint16_t MakeDirectory(const MediumPath& path) override {
        return InDirectory(path, kDosPathNotFound,
                           [](int dir, const char* name) { return mkdirat(dir, name, 0755); });
    }

    std::uint16_t CheckDirectory(const MediumPath& path) override {
        const int fd = OpenBeneath(root_, Relative(path), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return errno == ENOTDIR || errno == ENOENT ? std::uint16_t{kDosPathNotFound} : WayError(errno);
        close(fd);
        return kDosOk;
    }

    std::string RunnableHostPath(const MediumPath& path) override {
        struct stat st {};
        if (Stat(path, st) != kDosOk || (st.st_mode & S_IXUSR) == 0) return "";
        return root_ + "/" + Relative(path);
    }

private:
    // Looks for a DOS name in a directory: an exact match first, then the first entry, in
    // sorted order, that matches without regard to case.
    std::uint16_t FindEntry(const std::vector<std::string>& dirParts, const std::string& dosName,
                            std::string& found, bool& exists) {
        const int fd = OpenBeneath(root_, Relative(dirParts), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return WayError(errno);
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return kDosPathNotFound;
        }
        std::vector<std::string> matches;
        exists = false;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            if (name == dosName) {
                found = std::string(name);
                exists = true;
                break;
            }
            if (SameIgnoringCase(name, dosName)) matches.emplace_back(name);
        }
        closedir(dir);
        if (!exists && !matches.empty()) {
            found = *std::min_element(matches.begin(), matches.end());
            exists = true;
        }
        return kDosOk;
    }

    // Runs a host call on the entry's name in its directory, which is opened beneath the folder;
    // missing is the code for a failure of the call with ENOENT.
    std::uint16_t InDirectory(const MediumPath& path, std::uint16_t missing,
                              int (*call)(int dir, const char* name)) {
        const int dir = OpenBeneath(root_, Relative(path.parents), O_PATH | O_DIRECTORY);
        if (dir < 0) return CodeFromErrno(errno, kDosPathNotFound);
        const int result = call(dir, path.leaf.c_str());
        const int err = errno;
        close(dir);
        return result == 0 ? std::uint16_t{kDosOk} : CodeFromErrno(err, missing);
    }

    // Type and size of an existing entry, looked at beneath the folder.
    std::uint16_t Stat(const MediumPath& path, struct stat& st) const {
        const int fd = OpenBeneath(root_, Relative(path), O_PATH);
        if (fd < 0) return CodeFromErrno(errno, kDosFileNotFound);
        const int result = fstat(fd, &st);
        close(fd);
        return result == 0 ? kDosOk : kDosAccessDenied;
    }

    std::string root_;  // the host folder
};

}  // namespace

std::unique_ptr<DriveMedium> CreateLocalDrive(const std::string& hostDirectory) {
    return std::make_unique<LocalDrive>(hostDirectory);
}
