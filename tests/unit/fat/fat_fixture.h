// A test of the FAT library on images made and read back by the FAT tools of the host
// (mkfs.fat, mtools, fsck.fat); skipped where they are missing. Every image a test makes is
// checked by fsck.fat -n when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "machine/fat/fat_image.h"
#include "support/host_files.h"

namespace fattest {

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

inline std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

class FatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tools live in sbin, which an ordinary PATH may leave out; mtools checks a
        // geometry against the image size, which superfloppies do not keep.
        const char* path = std::getenv("PATH");
        setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        std::string out;
        if (RunShell("command -v mkfs.fat && command -v fsck.fat && command -v mcopy && command -v mtype", out) != 0) {
            GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing (dosfstools, mtools)";
        }
        const char* base = std::getenv("TEST_TMPDIR");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '_';
        dir = std::string(base && *base ? base : "/tmp") + "/fat/" + name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        for (const std::string& image : checked) {
            std::string out;
            EXPECT_EQ(RunShell("fsck.fat -n " + Quote(image), out), 0) << image << ":\n" << out;
        }
    }

    // A new image of kilobytes with mkfs.fat's options; checked by fsck.fat at the end.
    std::string MakeImage(const std::string& name, int kilobytes, const std::string& options = "") {
        const std::string image = dir + "/" + name;
        Tool("mkfs.fat -C --invariant " + options + " " + Quote(image) + " " + std::to_string(kilobytes));
        checked.push_back(image);
        return image;
    }

    // Runs a tool that must succeed; its output.
    std::string Tool(const std::string& command) {
        std::string out;
        const int status = RunShell(command, out);
        EXPECT_EQ(status, 0) << command << ":\n" << out;
        return out;
    }

    // Copies bytes onto the image as the DOS path (as in "::/SUB/NAME.TXT") with mcopy.
    void Put(const std::string& image, const std::string& dosPath, const std::string& bytes) {
        const std::string host = dir + "/put.tmp";
        hostfiles::Write(host, bytes);
        Tool("mcopy -o -i " + Quote(image) + " " + Quote(host) + " " + Quote(dosPath));
    }

    std::string Type(const std::string& image, const std::string& dosPath) {
        return Tool("mtype -i " + Quote(image) + " " + Quote(dosPath));
    }

    // The bare listing of mdir -b: one "::/PATH" line each, "." and ".." left out.
    std::string Bare(const std::string& image, const std::string& dosPath = "::/") {
        return Tool("mdir -b -i " + Quote(image) + " " + Quote(dosPath));
    }

    std::unique_ptr<FatImage> Mount(const std::string& image) {
        std::string reason;
        std::unique_ptr<FatImage> mounted = FatImage::Mount(image, reason);
        EXPECT_TRUE(mounted) << image << ": " << reason;
        return mounted;
    }

    std::string dir;
    std::vector<std::string> checked;  // images fsck.fat must find clean when the test ends
};

const FatStamp kStamp = MakeFatStamp(1993, 6, 1, 14, 30, 10);

// Reads a whole file through the library, or "#code" when it cannot be opened or read.
inline std::string Slurp(FatImage& image, const std::string& path) {
    FatFile file;
    if (std::uint16_t code = image.Open(path, OpenAccess::Read, file)) return "#" + std::to_string(code);
    std::uint32_t length = 0;
    image.Length(file, length);
    std::string bytes(length, '\0');
    std::uint32_t done = 0;
    const std::uint16_t code = image.Read(file, 0, bytes.data(), length, done);
    image.Close(file);
    if (code != kDosOk) return "#" + std::to_string(code);
    bytes.resize(done);
    return bytes;
}

// Creates a file through the library holding bytes; the DOS code of the first failure.
inline std::uint16_t Store(FatImage& image, const std::string& path, const std::string& bytes) {
    FatFile file;
    if (std::uint16_t code = image.Create(path, kStamp, file)) return code;
    std::uint32_t done = 0;
    std::uint16_t code = image.Write(file, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStamp, done);
    if (code == kDosOk && done != bytes.size()) code = 0xFFFF;  // short: a test's own mark
    image.Close(file);
    return code;
}

}  // namespace fattest
