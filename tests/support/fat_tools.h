// The host's FAT tools (mkfs.fat and fsck.fat of dosfstools, mtools) as the tests use them:
// shell commands with their output, and a check that an image is clean. Tests that need the
// tools skip themselves where PrepareFatTools says they are missing.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// PrepareFatTools, and sfdisk (fdisk), which lays out the partition tables of hard-disk images.
inline std::string PrepareDiskTools() {
    if (std::string missing = PrepareFatTools(); !missing.empty()) return missing;
    std::string out;
    return RunShell("command -v sfdisk", out) == 0 ? "" : "sfdisk missing (fdisk)";
}

// A partition of a hard-disk image as its partition table gives it, in sectors of 512 bytes.
struct Partition {
    std::uint64_t start = 0;
    std::uint64_t sectors = 0;
};

// Entry n (1 to 4) of an image's partition table, read from its first sector.
inline Partition PartitionOf(const std::string& image, int n) {
    unsigned char entry[16] = {};
    if (FILE* file = std::fopen(image.c_str(), "rb")) {
        if (std::fseek(file, 446 + 16 * (n - 1), SEEK_SET) != 0 || std::fread(entry, 1, sizeof entry, file) != sizeof entry) {
            entry[0] = 0;
        }
        std::fclose(file);
    }
    const auto get32 = [&](int at) {
        return std::uint64_t{entry[at]} | std::uint64_t{entry[at + 1]} << 8 | std::uint64_t{entry[at + 2]} << 16 |
               std::uint64_t{entry[at + 3]} << 24;
    };
    return Partition{get32(8), get32(12)};
}

// How mtools names partition n of an image: FILE@@OFFSET.
inline std::string InPartition(const std::string& image, int n) {
    return image + "@@" + std::to_string(PartitionOf(image, n).start * 512);
}

// A new sparse hard-disk image of megabytes with the partition table sfdisk makes of script (a
// line a partition: "start=2048, size=8192, type=06"), and mkfs.fat --offset run on each
// partition whose options formats names ("" leaves it unformatted). "" when done, else what
// failed.
inline std::string MakeHardDisk(const std::string& image, int megabytes, const std::string& script,
                                const std::vector<std::string>& formats) {
    std::string out;
    const std::string made = "{ rm -f " + Quote(image) + " && truncate -s " + std::to_string(megabytes) + "M " +
                             Quote(image) + " && printf '%s\n' " + Quote(script) + " | sfdisk -q " + Quote(image) + "; }";
    if (RunShell(made, out) != 0) return made + ":\n" + out;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i].empty()) continue;
        const Partition p = PartitionOf(image, static_cast<int>(i) + 1);
        const std::string mkfs = "mkfs.fat --invariant --offset " + std::to_string(p.start) + " " + formats[i] + " " +
                                 Quote(image) + " " + std::to_string(p.sectors / 2);
        if (RunShell(mkfs, out) != 0) return mkfs + ":\n" + out;
    }
    return "";
}

// What fsck.fat -n finds wrong with partition n of a hard-disk image (copied out into a
// temporary file, as fsck.fat reads a volume from the start of its file): "" when it is clean.
inline std::string FsckPartitionProblems(const std::string& image, int n = 1) {
    const Partition p = PartitionOf(image, n);
    std::string out;
    const std::string command = "{ copy=$(mktemp) && dd if=" + Quote(image) + " of=\"$copy\" bs=512 skip=" +
                                std::to_string(p.start) + " count=" + std::to_string(p.sectors) +
                                " status=none && fsck.fat -n \"$copy\"; status=$?; rm -f \"$copy\"; exit $status; }";
    const int status = RunShell(command, out);
    return status == 0 ? "" : "fsck.fat of partition " + std::to_string(n) + " (status " + std::to_string(status) + "):\n" + out;
}

// What fsck.fat -n finds wrong with an image: "" when it is clean.
inline std::string FsckProblems(const std::string& image) {
    std::string out;
    return RunShell("fsck.fat -n " + Quote(image), out) == 0 ? "" : out;
}

}  // namespace fattools
