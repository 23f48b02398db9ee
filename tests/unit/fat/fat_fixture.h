// A test of the FAT library on images made and read back by the FAT tools of the host
// (mkfs.fat, mtools, fsck.fat, and sfdisk for hard disks); skipped where they are missing.
// Every image a test makes is checked by fsck.fat -n when the test ends, every formatted
// partition of a hard disk too.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "machine/fat/fat_image.h"
#include "support/fat_tools.h"
#include "support/host_files.h"

// The code's name, for "#Unreadable" and for what a failed check prints.
inline const char* FatCodeName(FatCode code) {
    switch (code) {
        case FatCode::Ok: return "Ok";
        case FatCode::FileMissing: return "FileMissing";
        case FatCode::BadPath: return "BadPath";
        case FatCode::Denied: return "Denied";
        case FatCode::NotOpen: return "NotOpen";
        case FatCode::WriteProtected: return "WriteProtected";
        case FatCode::CannotWrite: return "CannotWrite";
        case FatCode::Unreadable: return "Unreadable";
    }
    return "no FatCode";
}
inline void PrintTo(FatCode code, std::ostream* out) { *out << FatCodeName(code); }

namespace fattest {

using fattools::Quote;
using fattools::RunShell;

inline std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

class FatTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = fattools::PrepareDiskTools(); !missing.empty()) GTEST_SKIP() << missing;
        const char* base = std::getenv("TEST_TMPDIR");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '_';
        dir = std::string(base && *base ? base : "/tmp") + "/fat/" + name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        for (const std::string& image : checked) EXPECT_EQ(fattools::FsckProblems(image), "") << image;
        for (const auto& [image, n] : checkedPartitions) {
            EXPECT_EQ(fattools::FsckPartitionProblems(image, n), "") << image << " partition " << n;
        }
    }

    // A new hard-disk image of megabytes: the partition table sfdisk makes of script, each
    // partition that formats gives mkfs.fat options for formatted and checked by fsck.fat at
    // the end.
    std::string MakeHardDisk(const std::string& name, int megabytes, const std::string& script,
                             const std::vector<std::string>& formats) {
        const std::string image = dir + "/" + name;
        EXPECT_EQ(fattools::MakeHardDisk(image, megabytes, script, formats), "");
        for (std::size_t i = 0; i < formats.size(); ++i) {
            if (!formats[i].empty()) checkedPartitions.emplace_back(image, static_cast<int>(i) + 1);
        }
        return image;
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

    // An image mounted (a hard disk's partition, 0 for its first FAT one); one that fsck.fat is
    // to find clean, the library's own check finds sound.
    std::unique_ptr<FatImage> Mount(const std::string& image, unsigned partition = 0) {
        std::string reason;
        std::unique_ptr<FatImage> mounted = FatImage::Mount(image, reason, partition);
        EXPECT_TRUE(mounted) << image << ": " << reason;
        const bool clean = std::find(checked.begin(), checked.end(), image) != checked.end() ||
                           (mounted && std::find(checkedPartitions.begin(), checkedPartitions.end(),
                                                 std::pair<std::string, int>(image, mounted->Place().partition)) !=
                                           checkedPartitions.end());
        if (mounted && clean) {
            EXPECT_EQ(mounted->Check(), std::vector<std::string>{}) << image;
        }
        return mounted;
    }

    // Changes an image's bytes by hand; fsck.fat is not asked about it any more.
    void Damage(const std::string& image, const std::function<void(std::string&)>& change) {
        std::string bytes = hostfiles::Read(image);
        change(bytes);
        hostfiles::Write(image, bytes);
        std::erase(checked, image);
    }

    std::string dir;
    std::vector<std::string> checked;  // images fsck.fat must find clean when the test ends
    std::vector<std::pair<std::string, int>> checkedPartitions;  // and partitions of hard disks
};

const FatStamp kStamp = MakeFatStamp(1993, 6, 1, 14, 30, 10);

// Reads a whole file through the library, or "#Code" when it cannot be opened or read.
inline std::string Slurp(FatImage& image, const FatNames& path) {
    FatFile file;
    if (const FatCode code = image.Open(path, FatAccess::Read, file); code != FatCode::Ok) {
        return std::string("#") + FatCodeName(code);
    }
    std::uint32_t length = 0;
    image.Length(file, length);
    std::string bytes(length, '\0');
    std::uint32_t done = 0;
    const FatCode code = image.Read(file, 0, bytes.data(), length, done);
    image.Close(file);
    if (code != FatCode::Ok) return std::string("#") + FatCodeName(code);
    bytes.resize(done);
    return bytes;
}

// Creates a file through the library holding bytes; the code of the first failure. A write that
// stores fewer bytes fails the test.
inline FatCode Store(FatImage& image, const FatNames& path, const std::string& bytes) {
    FatFile file;
    if (const FatCode code = image.Create(path, kStamp, file); code != FatCode::Ok) return code;
    std::uint32_t done = 0;
    const FatCode code = image.Write(file, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStamp, done);
    if (code == FatCode::Ok) {
        EXPECT_EQ(done, bytes.size()) << "a short write";
    }
    image.Close(file);
    return code;
}

// A process of the test's own mounts image, makes its changes (change: false when they could not
// be made) and is killed at the step killed of their commit: what a kill there leaves. The child
// must be a fork of the test, which made the image, so the death test style is "fast".
inline void KillDuringCommit(const std::string& image, FatCommitStep killed,
                             const std::function<bool(FatImage&)>& change) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            std::string reason;
            auto fat = FatImage::Mount(image, reason);
            if (!fat || !change(*fat)) _exit(1);
            fat->SetCommitProbe([&](FatCommitStep step) {
                if (step == killed) _exit(9);
                return 0;
            });
            fat->Commit();
            _exit(2);
        },
        ::testing::ExitedWithCode(9), "");
}

}  // namespace fattest
