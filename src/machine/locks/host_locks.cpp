// Identities of host files, their advisory locks (flock: one lock for each open file, which a
// file and a folder alike can take, and which ends with the process at the latest), and the
// holder of a lock as /proc/locks names it: flock itself tells no process.
#include "machine/locks/host_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// A lock taken on a file that another program has just put another file in place of is tried
// again on the new one this many times.
constexpr int kLockAttempts = 8;

HostIdentity IdentityOf(const struct stat& st) {
    return HostIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The process's name as the host keeps it ("install"), "" when it is gone.
std::string ProcessName(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return "";
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    if (!read) return "";
    std::string text(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

bool IdentityOfPath(const std::string& path, HostIdentity& identity) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

bool IdentityOfFile(int fd, HostIdentity& identity) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

int LockOpenFile(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system that keeps no locks (some network ones) leaves the file unlocked: what
        // still guards it is the commit's look at the image file before it replaces it.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;
        if (errno != EINTR) return errno;
    }
    return 0;
}

void UnlockAndClose(int fd) {
    if (fd < 0) return;
    flock(fd, LOCK_UN);
    close(fd);
}

bool LockedElsewhere(int fd) {
    int result = 0;
    while ((result = flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) return errno == EWOULDBLOCK;
    flock(fd, LOCK_UN);
    return false;
}

int OpenLocked(const std::string& path) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // O_NONBLOCK: a FIFO put in the file's place does not hold the open up.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return -1;
        if (const int err = LockOpenFile(fd); err != 0) {
            close(fd);
            errno = err;
            return -1;
        }
        HostIdentity locked, now;
        if (IdentityOfFile(fd, locked) && IdentityOfPath(path, now) && locked == now) return fd;
        UnlockAndClose(fd);  // replaced since it was opened: the new file is the one to lock
    }
    errno = EAGAIN;
    return -1;
}

std::string LockHolder(const HostIdentity& identity) {
    // Lines of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF", the device as
    // its major and minor number in hex; a waiter's line has "->" after the number.
    long holder = 0;
    if (std::FILE* table = std::fopen("/proc/locks", "re")) {
        char line[256];
        while (holder == 0 && std::fgets(line, sizeof line, table)) {
            char kind[16] = {}, mode[16] = {}, access[16] = {};
            long pid = 0;
            unsigned major = 0, minor = 0;
            std::uint64_t inode = 0;
            if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%" SCNu64, kind, mode, access, &pid, &major, &minor,
                            &inode) != 7) {
                continue;  // a waiter, or a line of another form
            }
            if (std::strcmp(kind, "FLOCK") == 0 && inode == identity.inode &&
                makedev(major, minor) == static_cast<dev_t>(identity.device) && pid > 0) {
                holder = pid;
            }
        }
        std::fclose(table);
    }
    if (holder == 0) return "another process";
    const std::string name = ProcessName(holder);
    return "process " + std::to_string(holder) + (name.empty() ? "" : " (" + name + ")");
}

HostLock::~HostLock() { UnlockAndClose(fd_); }

HostLock& HostLock::operator=(HostLock&& other) noexcept {
    if (this != &other) {
        UnlockAndClose(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int HostLock::Take(const std::string& path) {
    UnlockAndClose(fd_);
    fd_ = OpenLocked(path);
    return fd_ >= 0 ? 0 : errno;
}
