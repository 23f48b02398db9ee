// Helpers for the tools' tests: a temporary directory, running the built tools, reading files.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gives each test a private folder and runs the built programs through the shell. TempDir creates
// the folder when constructed and deletes it with its contents when it goes out of scope, so paths
// into it must not outlive the object. RunFixture goes through RunShell, and the file helpers work
// on raw bytes so that CR LF survives.
struct TempDir {
    std::string path;
    TempDir() {
        std::string base = std::filesystem::temp_directory_path().string() + "/khtools-XXXXXX";
        std::vector<char> name(base.begin(), base.end());
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending
        // in a null.
        name.push_back('\0');
        path = mkdtemp(name.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
};

// Runs a shell command line; returns the exit code, or 128 + the signal.
inline int RunShell(const std::string& command) {
    int status = std::system(command.c_str());
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The arguments reach the shell as they are, so callers can add redirections such as 2>/dev/null.
inline int RunFixture(const std::string& args) { return RunShell(std::string(FIXTURE_PROGRAM) + " " + args); }

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, not an error.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Replaces existing contents; the parent folder must already exist.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
