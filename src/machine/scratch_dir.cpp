// The private directory a child runs from, and its removal at the child's end or at a fatal
// signal. The signal's removal reads the directory's name from a fixed buffer set while the
// directory exists, and lists and removes its files with system calls alone.
#include "machine/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The directory a signal removes: its name, set only while armed is 0.
char pending[PATH_MAX];
volatile sig_atomic_t armed = 0;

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
    const int dir = open(pending, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The child wrote its files at the top of the directory; what lies deeper stays.
        alignas(dirent64) char entries[4096];
        ssize_t got;
        while ((got = getdents64(dir, entries, sizeof entries)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                unlinkat(dir, entry->d_name, 0);
            }
        }
        close(dir);
    }
    rmdir(pending);
}
