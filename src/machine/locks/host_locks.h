// The host files and folders behind the drives, told apart and locked: which file a path leads
// to (its device and inode, whatever name or link leads there), the advisory lock a run keeps on
// each of them so that a second run stays off, and who holds a lock found taken. A library of
// its own, on Linux alone, which the FAT library and the machine both stand on.
#pragma once

#include <cstdint>
#include <string>

// A host file or folder as the host tells it apart: every name, hard link or symbolic link
// that leads to it has the same identity.
struct HostIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const HostIdentity&) const = default;
};

// The file or folder a path leads to now, symbolic links followed; false when there is none.
bool IdentityOfPath(const std::string& path, HostIdentity& identity);
bool IdentityOfFile(int fd, HostIdentity& identity);

// Locks an open file or folder for this open file alone, without waiting: 0, EWOULDBLOCK when
// another open file (of any process, this one included) holds it, else the errno of the failure.
// The lock lasts until UnlockAndClose, or until the last descriptor of the open file is closed.
// On a file system that keeps no locks the file stays unlocked, and that is no failure.
int LockOpenFile(int fd);
// Lets go of the lock and closes fd. A process forked from this one shares the open file and so
// the lock; letting go explicitly lets such a copy (a death test's child) take the file afresh.
void UnlockAndClose(int fd);
// Whether another open file holds a lock on the open file fd (asked for a shared lock, let go at
// once).
bool LockedElsewhere(int fd);
// Opens a file or folder for reading and locks it: the descriptor, or -1 with errno set
// (EWOULDBLOCK when another holds the lock). The lock is on the file the path leads to when it
// returns, also when another program has put a new file in the path's place meanwhile.
int OpenLocked(const std::string& path);
// Who holds the lock of a file, as the host's lock table tells it: "process 1234 (install)", or
// "another process" when the table does not say.
std::string LockHolder(const HostIdentity& identity);

// A lock held on a host file or folder, let go when it is destroyed.
class HostLock {
public:
    HostLock() = default;
    ~HostLock();
    HostLock(HostLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostLock& operator=(HostLock&& other) noexcept;
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

    // Takes the lock of the file or folder at path (OpenLocked): 0, EWOULDBLOCK, or an errno.
    int Take(const std::string& path);
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
