// A drive on a host folder: DOS names found case-insensitively in its directories, every path
// opened beneath the folder (no `..` and no symbolic link leads out of it), only regular files
// opened and only directories entered, host errors told as DOS codes, the read and write loops,
// and a rename that never replaces. The folder's handle and the listings of its directories are
// kept between calls, true to the drive's own changes, until the caller says others may have
// changed them.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "machine/drive.h"
#include "machine/locks/host_locks.h"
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
        default: return kDosAccessDenied;  // EACCES, EPERM, EISDIR, EXDEV, ELOOP, EEXIST, ENXIO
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

// Opens a path relative to the folder's handle without leaving the folder, symbolic links
// included. Returns the descriptor or -1 with errno set (EXDEV for a way out).
int OpenBeneath(int rootFd, const std::string& relative, int flags, unsigned mode = 0) {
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
    return fd;
}

void Describe(const struct stat& st, EntryInfo& info) {
    info.directory = S_ISDIR(st.st_mode);
    info.special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
    // Tests run as root, who may write anything: the owner's write bit is the attribute.
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
    // A folder keeps no hidden, system or archive attribute: a file counts as written since its
    // last backup, as DOS marks every file it writes.
    info.attributes = static_cast<std::uint8_t>((info.readOnly ? kAttrReadOnly : 0) |
                                                (info.directory ? kAttrDirectory : 0) |
                                                (S_ISREG(st.st_mode) ? kAttrArchive : 0));
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Opens a file for its transfers. O_NONBLOCK keeps a special file that takes the place of a
// checked one from blocking the open; on a regular file it changes nothing. The file is looked
// at through its own descriptor, so what is opened is what is described.
std::uint16_t OpenRegular(int rootFd, const std::string& relative, int flags, std::uint16_t missing,
                          int& fd, EntryInfo& info) {
    fd = OpenBeneath(rootFd, relative, flags | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return CodeFromErrno(errno, missing);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
        return kDosAccessDenied;
    }
    Describe(st, info);
    return kDosOk;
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

    std::uint64_t VolumeFree() override {
        struct statvfs volume {};
        if (fstatvfs(fd_, &volume) != 0) return 0;
        return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    }

    Allocation Allocate(std::uint64_t from, std::uint64_t to) override {
        if (to <= from) return Allocation::Done;
        while (fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from)) != 0) {
            if (errno == EINTR) continue;
            // EOPNOTSUPP or ENOSYS is a file system that cannot reserve; any other failure is
            // taken the same way: a full disk then shows when the bytes are written out.
            return errno == ENOSPC ? Allocation::Full : Allocation::Unsupported;
        }
        return Allocation::Done;
    }

    void GiveBackRoom() override {
        // A truncate to the length the file has frees the blocks past its end.
        struct stat st {};
        if (fstat(fd_, &st) != 0) return;
        while (ftruncate(fd_, st.st_size) != 0 && errno == EINTR) {
        }
    }

private:
    int fd_;
};

// What readdir said an entry is (a DT_ value); DT_UNKNOWN when the drive does not know it.
using EntryType = unsigned char;

bool Special(EntryType type) { return type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN; }

struct ListedEntry {
    std::string name;
    EntryType type = DT_UNKNOWN;
};

// One directory's entries as read, by upper-case name, since a DOS name matches every entry
// that differs from it only in case; and the open directory, to tell whether it has changed.
struct Listing {
    std::unique_ptr<DIR, int (*)(DIR*)> dir{nullptr, closedir};
    timespec modified{};  // the directory's modification time the entries are true to
    std::unordered_map<std::string, std::vector<ListedEntry>> entries;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Reads the entries of an open directory from its start; false when it cannot be looked at.
bool ReadListing(Listing& listing) {
    struct stat st {};
    if (fstat(dirfd(listing.dir.get()), &st) != 0) return false;
    listing.modified = st.st_mtim;
    listing.entries.clear();
    rewinddir(listing.dir.get());
    while (const dirent* entry = readdir(listing.dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        listing.entries[UpperAscii(name)].push_back(ListedEntry{std::string(name), entry->d_type});
    }
    return true;
}

class LocalDrive final : public DriveMedium {
public:
    explicit LocalDrive(std::string root) : root_(std::move(root)) {}
    ~LocalDrive() override { Forget(); }
    LocalDrive(const LocalDrive&) = delete;
    LocalDrive& operator=(const LocalDrive&) = delete;

    std::uint16_t Resolve(const std::vector<std::string>& names, MediumPath& path) override {
        path = MediumPath{};
        if (names.empty()) {
            path.exists = true;  // the root itself
            return kDosOk;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            const ListedEntry* found = nullptr;
            if (std::uint16_t code = FindEntry(path.parents, names[i], found)) return code;
            if (i + 1 == names.size()) {
                // What DOS creates is named in upper case.
                path.leaf = found ? found->name : UpperAscii(names[i]);
                path.exists = found != nullptr;
            } else {
                // Only a directory, or a link that may lead to one, is a way on.
                if (!found || found->type == DT_REG || Special(found->type)) return kDosPathNotFound;
                path.parents.push_back(found->name);
            }
        }
        return kDosOk;
    }

    std::uint16_t Entry(const MediumPath& path, EntryInfo& info) override {
        struct stat st {};
        if (std::uint16_t code = Stat(path, st)) return code;
        Describe(st, info);
        return kDosOk;
    }

    std::uint16_t Open(const MediumPath& path, OpenAccess access, std::unique_ptr<MediumFile>& file,
                       EntryInfo& info) override {
        if (std::uint16_t code = CheckRegular(path, info)) return code;
        const int flags = access == OpenAccess::Read ? O_RDONLY : access == OpenAccess::Write ? O_WRONLY : O_RDWR;
        int fd = -1;
        if (std::uint16_t code = OpenRegular(RootFd(), Relative(path), flags, kDosFileNotFound, fd, info)) {
            return code;
        }
        file = std::make_unique<LocalFile>(fd);
        return kDosOk;
    }

    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file, EntryInfo& info) override {
        if (path.exists) {
            // An entry gone since it was found is simply made anew.
            const std::uint16_t code = CheckRegular(path, info);
            if (code != kDosOk && code != kDosFileNotFound) return code;
        }
        int fd = -1;
        if (std::uint16_t code =
                OpenRegular(RootFd(), Relative(path), O_RDWR | O_CREAT | O_TRUNC, kDosPathNotFound, fd, info)) {
            return code;
        }
        if (!path.exists) Listed(path, DT_REG);
        file = std::make_unique<LocalFile>(fd);
        return kDosOk;
    }

    std::uint16_t Delete(const MediumPath& path) override {
        const std::uint16_t code =
            InDirectory(path, kDosFileNotFound, [](int dir, const char* name) { return unlinkat(dir, name, 0); });
        if (code == kDosOk) {
            Unlisted(path);
            givenUp_[NameKey(path)] = path.leaf;
        }
        return code;
    }

    std::uint16_t Rename(const MediumPath& from, const MediumPath& to) override {
        // A file that takes the place of one this drive deleted or renamed away (a file replaced
        // by renames) takes that one's host spelling too, not the upper case of a new name.
        MediumPath target = to;
        const auto spelling = givenUp_.find(NameKey(to));
        if (!to.exists && spelling != givenUp_.end()) target.leaf = spelling->second;
        // Both directories are opened beneath the folder; RENAME_NOREPLACE keeps an entry that
        // took the new name since it was looked up.
        const int fromDir = OpenBeneath(RootFd(), Relative(from.parents), O_PATH | O_DIRECTORY);
        if (fromDir < 0) return CodeFromErrno(errno, kDosPathNotFound);
        const int toDir = OpenBeneath(RootFd(), Relative(target.parents), O_PATH | O_DIRECTORY);
        if (toDir < 0) {
            const int err = errno;
            close(fromDir);
            return CodeFromErrno(err, kDosPathNotFound);
        }
        const int result = renameat2(fromDir, from.leaf.c_str(), toDir, target.leaf.c_str(), RENAME_NOREPLACE);
        const int err = errno;
        close(fromDir);
        close(toDir);
        if (result == 0) {
            const EntryType type = ListedType(from);
            Unlisted(from);
            Listed(target, type);
            givenUp_.erase(NameKey(target));
            givenUp_[NameKey(from)] = from.leaf;
            return kDosOk;
        }
        return err == EXDEV ? std::uint16_t{kDosNotSameDevice} : CodeFromErrno(err, kDosFileNotFound);
    }

    std::uint16_t MakeDirectory(const MediumPath& path) override {
        const std::uint16_t code =
            InDirectory(path, kDosPathNotFound, [](int dir, const char* name) { return mkdirat(dir, name, 0755); });
        if (code == kDosOk) Listed(path, DT_DIR);
        return code;
    }

    // Only the read-only attribute has a place on the host: the owner's write bit, as Describe
    // reads it.
    std::uint16_t SetAttributes(const MediumPath& path, std::uint8_t attributes) override {
        const EntryType type = ListedType(path);
        if (Special(type)) return kDosAccessDenied;
        // The entry itself is changed, through a descriptor of its own, so that a link cannot
        // lead the change out of the folder.
        const int flags = type == DT_DIR ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY;
        const int fd = OpenBeneath(RootFd(), Relative(path), flags);
        if (fd < 0) return CodeFromErrno(errno, kDosFileNotFound);
        struct stat st {};
        std::uint16_t code = kDosOk;
        if (fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
            code = kDosAccessDenied;
        } else {
            const mode_t mode = (attributes & kAttrReadOnly) ? st.st_mode & ~S_IWUSR : st.st_mode | S_IWUSR;
            if ((mode & 07777) != (st.st_mode & 07777) && fchmod(fd, mode & 07777) != 0) {
                code = CodeFromErrno(errno, kDosFileNotFound);
            }
        }
        close(fd);
        return code;
    }

    std::uint16_t CheckDirectory(const MediumPath& path) override {
        const EntryType type = path.leaf.empty() ? EntryType{DT_DIR} : ListedType(path);
        if (type == DT_REG || Special(type)) return kDosPathNotFound;
        const int fd = OpenBeneath(RootFd(), Relative(path), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return errno == ENOTDIR || errno == ENOENT ? std::uint16_t{kDosPathNotFound} : WayError(errno);
        close(fd);
        return kDosOk;
    }

    std::string RunnableHostPath(const MediumPath& path) override {
        struct stat st {};
        if (Stat(path, st) != kDosOk || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0) return "";
        return root_ + "/" + Relative(path);
    }

    void Forget() override {
        listings_.clear();
        if (rootFd_ >= 0) close(rootFd_);
        rootFd_ = -1;
    }

    // A folder holds nothing back: every call has reached the host when it returns (the file
    // layer's windows are written out before a commit is asked for).
    std::string Commit(bool& written) override {
        written = false;
        return "";
    }
    std::string Reload() override { return ""; }

private:
    // The folder's handle, which every path is opened beneath; -1 with errno set when the
    // folder cannot be opened.
    int RootFd() {
        if (rootFd_ < 0) rootFd_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return rootFd_;
    }

    // The listing of a directory, read once; when recheck, read again if the directory has
    // changed since. Null with the DOS code when it cannot be read.
    const Listing* ListingOf(const std::vector<std::string>& dirParts, bool recheck, std::uint16_t& code) {
        const std::string key = Relative(dirParts);
        if (const auto known = listings_.find(key); known != listings_.end()) {
            Listing& listing = known->second;
            struct stat st {};
            if (!recheck || (fstat(dirfd(listing.dir.get()), &st) == 0 && SameTime(st.st_mtim, listing.modified))) {
                return &listing;
            }
            if (ReadListing(listing)) return &listing;
            listings_.erase(known);
        }
        const int fd = OpenBeneath(RootFd(), key, O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            code = WayError(errno);
            return nullptr;
        }
        Listing listing;
        listing.dir.reset(fdopendir(fd));
        if (!listing.dir) {
            close(fd);
            code = kDosPathNotFound;
            return nullptr;
        }
        if (!ReadListing(listing)) {
            code = kDosPathNotFound;
            return nullptr;
        }
        return &listings_.emplace(key, std::move(listing)).first->second;
    }

    // Looks for a DOS name in a directory: an exact match first, then the first entry, in
    // sorted order, that matches without regard to case. found stays null when there is none.
    // A name a kept listing lacks is looked for once more if the directory has changed since,
    // so that a file put there from outside is found at once.
    std::uint16_t FindEntry(const std::vector<std::string>& dirParts, const std::string& dosName,
                            const ListedEntry*& found) {
        const std::string upper = UpperAscii(dosName);
        const bool kept = listings_.contains(Relative(dirParts));
        for (const bool recheck : {false, true}) {
            if (recheck && !kept) break;
            std::uint16_t code = kDosOk;
            const Listing* listing = ListingOf(dirParts, recheck, code);
            if (!listing) return code;
            found = nullptr;
            const auto matches = listing->entries.find(upper);
            if (matches == listing->entries.end()) continue;
            for (const ListedEntry& entry : matches->second) {
                if (entry.name == dosName) {
                    found = &entry;
                    return kDosOk;
                }
                if (!found || entry.name < found->name) found = &entry;
            }
            return kDosOk;
        }
        return kDosOk;
    }

    // A directory or a special file answers as DOS answers a directory opened as a file, and is
    // not opened: opening a device or a FIFO can block or act on its own. An entry the listing
    // cannot tell is looked at without opening it.
    std::uint16_t CheckRegular(const MediumPath& path, EntryInfo& info) {
        const EntryType type = ListedType(path);
        if (type == DT_DIR || Special(type)) return kDosAccessDenied;
        if (type == DT_REG) return kDosOk;
        if (std::uint16_t code = Entry(path, info)) return code;
        return info.directory || info.special ? std::uint16_t{kDosAccessDenied} : std::uint16_t{kDosOk};
    }

    // What the listing says the entry is; DT_UNKNOWN when its directory is not listed or the
    // name is not in it, so the host is asked.
    EntryType ListedType(const MediumPath& path) {
        const auto dir = listings_.find(Relative(path.parents));
        if (dir == listings_.end()) return DT_UNKNOWN;
        const auto matches = dir->second.entries.find(UpperAscii(path.leaf));
        if (matches == dir->second.entries.end()) return DT_UNKNOWN;
        for (const ListedEntry& entry : matches->second) {
            if (entry.name == path.leaf) return entry.type;
        }
        return DT_UNKNOWN;
    }

    // Keeps a listed directory true to an entry the drive made or removed.
    void Listed(const MediumPath& path, EntryType type) {
        Listing* listing = ChangedByUs(path);
        if (!listing) return;
        std::vector<ListedEntry>& matches = listing->entries[UpperAscii(path.leaf)];
        const bool known = std::any_of(matches.begin(), matches.end(),
                                       [&](const ListedEntry& entry) { return entry.name == path.leaf; });
        if (!known) matches.push_back(ListedEntry{path.leaf, type});
    }

    void Unlisted(const MediumPath& path) {
        Listing* listing = ChangedByUs(path);
        if (!listing) return;
        const auto matches = listing->entries.find(UpperAscii(path.leaf));
        if (matches == listing->entries.end()) return;
        std::erase_if(matches->second, [&](const ListedEntry& entry) { return entry.name == path.leaf; });
        if (matches->second.empty()) listing->entries.erase(matches);
    }

    // The listing of the entry's directory, which this drive has just changed, with the
    // directory's new modification time; null when it is not kept.
    Listing* ChangedByUs(const MediumPath& path) {
        const auto dir = listings_.find(Relative(path.parents));
        if (dir == listings_.end()) return nullptr;
        struct stat st {};
        if (fstat(dirfd(dir->second.dir.get()), &st) != 0) {
            listings_.erase(dir);
            return nullptr;
        }
        dir->second.modified = st.st_mtim;
        return &dir->second;
    }

    // Runs a host call on the entry's name in its directory, which is opened beneath the folder;
    // missing is the code for a failure of the call with ENOENT.
    std::uint16_t InDirectory(const MediumPath& path, std::uint16_t missing,
                              int (*call)(int dir, const char* name)) {
        const int dir = OpenBeneath(RootFd(), Relative(path.parents), O_PATH | O_DIRECTORY);
        if (dir < 0) return CodeFromErrno(errno, kDosPathNotFound);
        const int result = call(dir, path.leaf.c_str());
        const int err = errno;
        close(dir);
        return result == 0 ? std::uint16_t{kDosOk} : CodeFromErrno(err, missing);
    }

    // Type and size of an existing entry, looked at beneath the folder without opening it.
    std::uint16_t Stat(const MediumPath& path, struct stat& st) {
        const int fd = OpenBeneath(RootFd(), Relative(path), O_PATH);
        if (fd < 0) return CodeFromErrno(errno, kDosFileNotFound);
        const int result = fstat(fd, &st);
        close(fd);
        return result == 0 ? kDosOk : kDosAccessDenied;
    }

    // A name as the drive remembers it: its directory and its upper case.
    static std::string NameKey(const MediumPath& path) {
        return Relative(path.parents) + "/" + UpperAscii(path.leaf);
    }

    std::string root_;  // the host folder
    int rootFd_ = -1;   // its handle once opened
    std::unordered_map<std::string, Listing> listings_;  // by the directory's relative path
    // The host spelling of each name this drive deleted or renamed away, by NameKey, for the
    // file that takes its place by a rename.
    std::unordered_map<std::string, std::string> givenUp_;
};

}  // namespace

std::unique_ptr<DriveMedium> CreateLocalDrive(const std::string& hostDirectory) {
    return std::make_unique<LocalDrive>(hostDirectory);
}

namespace {

// A folder held for the run: its lock.
struct FolderHold final : BackingHold {
    HostLock lock;
};

}  // namespace

std::unique_ptr<BackingHold> HoldFolder(const std::string& hostDirectory, std::string& problem) {
    auto hold = std::make_unique<FolderHold>();
    const int err = hold->lock.Take(hostDirectory);
    if (err == 0) return hold;
    HostIdentity identity;
    if (err == EWOULDBLOCK && IdentityOfPath(hostDirectory, identity)) {
        problem = "is in use by " + LockHolder(identity);
    } else {
        problem = "cannot be opened (" + std::string(std::strerror(err)) + ")";
    }
    return nullptr;
}
