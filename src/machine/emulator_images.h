// The images handed to a DOS emulator. DOSBox 0.74 mixes up the FATs of two images it mounts at
// once when they lie at the same sectors of their files (docs/running.md), and mounts some
// images as no image at all, so such an image goes to it as a folder holding a copy of the
// image's files, and what the program left there is written back into the image after the run.
// Each image handed as an image is checked after the run with the FAT library's own check: one
// the emulator left damaged stays as it is, its state from before kept beside it. Internal to
// the machine.
#pragma once

#include <string>
#include <vector>

#include "machine/emulator_run.h"

struct HandedImages {
    struct Before {  // an image as it was before the emulator started
        char letter;
        std::string path;
        unsigned partition;
        bool copied;        // bytes holds the whole file (not for a hard disk larger than 32 MB)
        std::string bytes;
    };
    struct Folder {  // an image handed as a folder
        char letter;
        std::string image;
        unsigned partition;
        std::string folder;
    };
    std::vector<Before> before;  // only images the check found consistent: only those can be
                                 // told damaged by it after
    std::vector<Folder> folders;
};

// Before the run: an image the emulator mounts as no image, and one whose FATs lie at the sectors
// of an image's handed before it (the start drive's first, then the rest by letter: of two
// diskettes only the first), becomes a folder below privateDir that holds its files, mounted
// with the image's free space; an image that cannot be copied out (or is no consistent volume)
// stays an image. The images still handed as images are read whole, up to 32 MB.
HandedImages HandOverImages(EmulatorRun& run, const std::string& privateDir);

// After the run: each folder written back into its image, all of it or nothing (when nothing, the
// folder is kept beside the image as NAME.from-emulator); each image that changed and is no
// consistent volume now gets its earlier bytes written beside it (NAME.before-emulator), when
// they were read. Either way a line for standard error names both, and the drive goes into the
// end line. A taken name gets -2, -3 ... at its end.
void TakeBackImages(const HandedImages& images);

// How the emulator mounts a drive's folder or image file (image; partition N of one as FILE@N),
// with what the image's partition table and boot sector tell.
EmulatorDrive EmulatorDriveOf(char letter, const std::string& hostPath, bool image);

// ---- image_folders.cpp ----------------------------------------------------------------------

// Copies every directory and file of a consistent image (a hard disk's partition, 0 for a whole
// file or the first FAT partition) into folder, made new, with their times; false when the image
// is none or cannot be read whole.
bool CopyImageToFolder(const std::string& image, unsigned partition, const std::string& folder,
                       std::uint64_t& freeBytes);
// Makes the image hold what the folder holds: what went is deleted, what came or changed is
// written, in one commit. "" when done, else why nothing was written.
std::string WriteFolderIntoImage(const std::string& folder, const std::string& image, unsigned partition);
// A host file's bytes; false when it cannot be read whole.
bool ReadHostFile(const std::string& path, std::string& bytes);
