// The diskette images handed to a DOS emulator, checked after it with the FAT library's own
// check: an image the emulator left damaged stays as it is, and the image as it was before the
// emulator started is kept beside it. Internal to the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos_emulator.h"

// One image of a run as it was before the emulator started.
struct ImageBefore {
    char letter = 'A';
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The images among the drives that the FAT library found consistent before the run: only those
// can be told damaged by it after.
std::vector<ImageBefore> KeepImagesBefore(const std::vector<EmulatorDrive>& drives);

// After the run: an image that changed and is no consistent volume now has its earlier bytes
// written beside it (NAME.before-emulator, or with -2 ... at its end when that is taken); a
// line for standard error says so, and the drive goes into the end line.
void CheckImagesAfter(const std::vector<ImageBefore>& before);
