// Host-side helpers for the tests: building drive folders and reading them back, as text or as
// bytes, and whether a process the programs started is still there. Every test folder uses
// these; none keeps a twin of its own.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hostfiles {

using Bytes = std::vector<std::uint8_t>;

// Writes a whole file, making the folders on the way and replacing what was there.
inline void Write(const std::string& path, std::string_view bytes) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A whole file; "" (or no bytes) when it is missing.
inline std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline Bytes ReadBytes(const std::string& path) {
    const std::string text = Read(path);
    return Bytes(text.begin(), text.end());
}

// Whether the entry is there (a dangling symbolic link counts).
inline bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// Whether a process is still there: /proc knows it, and it is no zombie waiting to be taken in.
inline bool Running(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t name = stat.rfind(')');
    return pid > 0 && name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

// Whether a process has ended, given up to two seconds for it (a process killed a moment ago
// may still be on its way out).
inline bool EndsSoon(int pid) {
    for (int tries = 0; tries < 100 && Running(pid); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !Running(pid);
}

// The names in a host directory, sorted.
inline std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void MakeReadOnly(const std::string& path) { chmod(path.c_str(), 0444); }

}  // namespace hostfiles
