// Host files told apart by what they are, not by the names that lead to them, and the locks
// that keep a second run off a file or folder: refused while held, their holder named, free
// again once let go.
#include "machine/locks/host_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

HostIdentity Identity(const std::string& path) {
    HostIdentity identity;
    EXPECT_TRUE(IdentityOfPath(path, identity)) << path;
    return identity;
}

TEST(HostLocks, EveryNameOfAFileHasItsIdentity) {
    const std::string dir = MakeTestDirectory("identity");
    hostfiles::Write(dir + "/disk.img", "image");
    hostfiles::Write(dir + "/other.img", "image");
    ASSERT_EQ(link((dir + "/disk.img").c_str(), (dir + "/hard.img").c_str()), 0);
    ASSERT_EQ(symlink("disk.img", (dir + "/soft.img").c_str()), 0);
    ASSERT_EQ(symlink(dir.c_str(), (dir + "/folder").c_str()), 0);
    EXPECT_EQ(Identity(dir + "/hard.img"), Identity(dir + "/disk.img"));
    EXPECT_EQ(Identity(dir + "/soft.img"), Identity(dir + "/disk.img"));
    EXPECT_EQ(Identity(dir + "/folder"), Identity(dir));
    EXPECT_NE(Identity(dir + "/other.img"), Identity(dir + "/disk.img"));
    HostIdentity none;
    EXPECT_FALSE(IdentityOfPath(dir + "/missing", none));
}

// A file and a folder alike: a second lock is refused while the first is held, whoever holds
// it is named, and once it is let go the file can be locked again.
TEST(HostLocks, ALockIsRefusedWhileHeldAndItsHolderNamed) {
    const std::string dir = MakeTestDirectory("locks");
    hostfiles::Write(dir + "/disk.img", "image");
    std::string self;
    std::getline(std::ifstream("/proc/self/comm"), self);  // the name the host keeps of this program
    for (const std::string& path : {dir + "/disk.img", dir}) {
        SCOPED_TRACE(path);
        HostLock first, second;
        ASSERT_EQ(first.Take(path), 0);
        EXPECT_EQ(second.Take(path), EWOULDBLOCK);
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(LockHolder(Identity(path)),
                  "process " + std::to_string(getpid()) + " (" + self + ")");
        const int look = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_TRUE(LockedElsewhere(look));
        first = HostLock();
        EXPECT_FALSE(LockedElsewhere(look));  // and it leaves no lock behind
        close(look);
        EXPECT_EQ(LockHolder(Identity(path)), "another process");
        EXPECT_EQ(second.Take(path), 0);
    }
}

TEST(HostLocks, TheHolderIsTheProcessThatTookTheLock) {
    const std::string dir = MakeTestDirectory("holder");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool locked = OpenLocked(dir) >= 0;
        if (write(ready[1], locked ? "y" : "n", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    HostLock mine;
    EXPECT_EQ(mine.Take(dir), EWOULDBLOCK);
    EXPECT_EQ(LockHolder(Identity(dir)).substr(0, 8 + std::to_string(child).size()), "process " + std::to_string(child));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(mine.Take(dir), 0);  // a run that is killed lets go
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
