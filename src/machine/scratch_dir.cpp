// The private directory a child runs from, and its removal at the child's end or at a fatal
// signal. The signal's removal reads the directory's name from a fixed buffer set while the
// directory exists, and lists and removes what it holds with system calls alone.
#include "machine/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The directory a signal removes: its name, set only while armed is 0.
char pending[PATH_MAX];
volatile sig_atomic_t armed = 0;

// Directories gone into and out of at a signal, at most: a tree far larger than a private
// directory holds (a diskette's folder copy).
constexpr int kMostRemovalRounds = 100000;

}  // namespace

std::string ScratchBase() {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) return "/tmp";
    std::error_code failed;
    std::string absolute = std::filesystem::absolute(base, failed).lexically_normal().string();
    if (failed) return base;
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

void MakeTempDirectoryAbsolute() {
    const char* base = std::getenv("TMPDIR");
    if (base && *base && *base != '/') setenv("TMPDIR", ScratchBase().c_str(), 1);
}

std::optional<std::string> MakeScratchDirectory(const char* prefix) {
    std::string pattern = ScratchBase() + "/" + prefix + "XXXXXX";
    if (pattern.size() >= sizeof pending || !mkdtemp(pattern.data())) return std::nullopt;  // 0700
    armed = 0;
    std::memcpy(pending, pattern.c_str(), pattern.size() + 1);
    armed = 1;
    return pattern;
}

void RemoveScratchDirectory(const std::string& directory) {
    if (armed && directory == pending) armed = 0;
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void RemoveScratchFromSignal() {
    if (!armed) return;
    armed = 0;
    // The tree is walked with one path and one listing buffer, no recursion and no memory: a
    // directory is read until it holds a directory, which is gone into; an emptied one is
    // removed and its parent read again. The rounds are bounded, since a directory that cannot
    // be emptied would be gone into again and again.
    const std::size_t top = std::strlen(pending);
    std::size_t length = top;
    for (int round = 0; round < kMostRemovalRounds; ++round) {
        bool deeper = false;
        const int dir = open(pending, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            alignas(dirent64) char entries[4096];
            ssize_t got;
            while (!deeper && (got = getdents64(dir, entries, sizeof entries)) > 0) {
                for (ssize_t at = 0; at < got && !deeper;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                    if (unlinkat(dir, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
                    const std::size_t size = std::strlen(name);
                    if (length + 1 + size >= sizeof pending) continue;  // too deep: it stays
                    pending[length] = '/';
                    std::memcpy(pending + length + 1, name, size + 1);
                    length += 1 + size;
                    deeper = true;
                }
            }
            close(dir);
        }
        if (deeper) continue;
        rmdir(pending);
        if (length == top) return;
        while (pending[length] != '/') --length;  // back to the directory that held it
        pending[length] = '\0';
    }
    pending[top] = '\0';
}
