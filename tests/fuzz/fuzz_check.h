// What the fuzz targets share: a broken expectation stops the run at once, so that libFuzzer
// keeps the input that broke it, and a scratch directory that lives as long as the process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/machine_testing.h"

namespace fuzz {

inline void Require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz expectation broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// A directory made at the first call and removed when the fuzzer ends normally.
class ScratchDirectory {
public:
    explicit ScratchDirectory(std::string_view name) : path_(MakeTestDirectory(name)) {}
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace fuzz
