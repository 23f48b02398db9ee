// What one run of the DOS emulator mounts and starts: the drives as the emulator is to mount
// them, and the program. Both the run (dos_emulator.h) and the images handed over to it
// (emulator_images.h) work on it. Internal to the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the emulator mounts one drive.
enum class MountKind {
    kFolder,         // a host directory (A: and B: are mounted as diskette drives)
    kDisketteImage,  // a FAT image of a diskette, at any letter
    kHardDiskImage,  // a FAT image mounted as a hard disk (DOSBox wants a partition table)
};

// The largest image file DOSBox mounts as a diskette: 2.88 MB. It takes a larger one for a
// hard disk, whose partition table an unpartitioned image (a superfloppy) does not have.
inline constexpr std::uint64_t kLargestDisketteImage = 2880 * 1024;

struct EmulatorDrive {
    char letter = 'C';     // A to Y: the emulator keeps Z: for itself
    std::string hostPath;  // absolute path of the folder or image file
    MountKind kind = MountKind::kFolder;
    std::uint64_t imageBytes = 0;  // a diskette image's size, at most kLargestDisketteImage
    // A diskette folder's free space, as the emulator is to report it.
    std::optional<std::uint64_t> freeKilobytes = std::nullopt;
};

// One run: what DOSPC_DOS_EMULATOR says, what is mounted, where the program starts.
struct EmulatorRun {
    std::vector<std::string> command;   // the emulator's words: {"/usr/bin/dosbox", "-machine", "cga"}
    std::vector<EmulatorDrive> drives;  // one entry a letter
    std::string startDirectory;         // e.g. "C:\KHAVEN" or "A:\"
    std::string program;                // DOS name in the start directory, e.g. "kh.exe"
    std::string sections;  // the user's DOSBox configuration without its [autoexec] ([cpu],
                           // [dos], ...), as written, for the program to run as DOSBox is set up
};
