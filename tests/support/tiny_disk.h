// A real file system that is full after a few kilobytes, for the tests of a full host disk: a
// tmpfs of its own, mounted in a child process that has a user and mount namespace of its own,
// so that no root is needed and nothing of it is seen outside the child.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tinydisk {

namespace detail {

constexpr int kNoNamespace = 90;  // the child's exit codes when it could not set up the disk
constexpr int kNoMount = 91;

inline bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A user namespace in which this process is root, and a mount namespace whose mounts nobody
// outside sees. Root may do with the mount namespace alone where user namespaces are off.
inline bool EnterNamespaces() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    } else if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace detail

// Runs body in a child process in which dir (an existing directory) is an empty tmpfs of
// `bytes`. The body's EXPECT and ASSERT failures are reported from the child as they happen and
// fail the test here. "" when the body ran, else why the disk could not be had, for
// GTEST_SKIP.
inline std::string RunOnTinyDisk(const std::string& dir, std::uint64_t bytes, const std::function<void()>& body) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) return "no child process could be started";
    if (pid == 0) {
        if (!detail::EnterNamespaces()) _exit(detail::kNoNamespace);
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) _exit(detail::kNoMount);
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return "the child process was lost";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == detail::kNoNamespace) {
        return "no user and mount namespace may be made here (as unshare -rm would)";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == detail::kNoMount) return "no tmpfs may be mounted here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the part on the tiny disk failed (status "
                                                                << status << ")";
    return "";
}

}  // namespace tinydisk
