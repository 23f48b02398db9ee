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
    kHardDiskImage,  // a partition of a hard-disk image, mounted with the disk's geometry
    kImageOfFiles,   // an image the emulator mounts as no image (a superfloppy, a partition it
                     // would not pick): it gets a folder holding the image's files
};

// The largest image file DOSBox 0.74 mounts as a diskette: 2.88 MB. It takes a file that is
// larger for a hard disk (and a smaller one for a diskette, whatever it is told), reading the
// volume of the first entry of its partition table that has sectors.
inline constexpr std::uint64_t kLargestDisketteImage = 2880 * 1024;

struct EmulatorDrive {
    char letter = 'C';     // A to Y: the emulator keeps Z: for itself
    std::string hostPath;  // absolute path of the folder or image file
    MountKind kind = MountKind::kFolder;
    std::uint64_t imageBytes = 0;  // an image file's size
    // A folder's free space, as the emulator is to report it.
    std::optional<std::uint64_t> freeKilobytes = std::nullopt;
    unsigned partition = 0;  // the partition of a hard-disk image, 0 for a whole image file
    // A hard disk's geometry as the emulator is told it: sectors a track, heads, cylinders.
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t heads = 0;
    std::uint32_t cylinders = 0;
    std::uint64_t fatFrom = 0;  // the bytes of the image file that its FATs take
    std::uint64_t fatTo = 0;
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
