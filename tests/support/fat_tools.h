// The host's FAT tools (mkfs.fat and fsck.fat of dosfstools, mtools) as the tests use them:
// shell commands with their output, and a check that an image is clean. Tests that need the
// tools skip themselves where PrepareFatTools says they are missing.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fattools {

// text in single quotes for the shell.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command; its exit status, with standard output and error in output.
inline int RunShell(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the tools callable: they live in sbin, which an ordinary PATH may leave out, and mtools
// checks a geometry against the image size, which superfloppies do not keep. "" when they are
// all there, else what is missing.
inline std::string PrepareFatTools() {
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::string out;
    if (RunShell("command -v mkfs.fat && command -v fsck.fat && command -v mcopy && command -v mtype", out) != 0) {
        return "mkfs.fat, fsck.fat or mtools missing (dosfstools, mtools)";
    }
    return "";
}

// What fsck.fat -n finds wrong with an image: "" when it is clean.
inline std::string FsckProblems(const std::string& image) {
    std::string out;
    return RunShell("fsck.fat -n " + Quote(image), out) == 0 ? "" : out;
}

}  // namespace fattools
