// The images handed to a DOS emulator: how it mounts each (a diskette, a hard disk with its
// geometry, or a folder of its files), which go as folders, the images read whole before the run
// and checked by the FAT library after it, and what is kept beside an image when the emulator
// left it damaged or its folder's changes could not be written back.
#include "machine/emulator_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "machine/core.h"
#include "machine/fat/fat_image.h"
#include "machine/text.h"

namespace {

constexpr int kMostKeptNames = 99;  // NAME.before-emulator, then -2 ... -99
// The largest image read whole before the run, so that its state from before can be kept: a
// hard disk larger than this is checked after the run all the same.
constexpr std::uint64_t kLargestKeptBefore = 32ull * 1024 * 1024;

// What is wrong with the image file (its partition) now; "" when it is a consistent volume.
std::string Damage(const std::string& path, unsigned partition) {
    std::string reason;
    const std::unique_ptr<FatImage> image = FatImage::Mount(path, reason, partition);
    if (!image) return "it is no FAT image now: " + reason;
    const std::vector<std::string> problems = image->Check();
    return problems.empty() ? "" : problems.front();
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes something new beside the image under the first of NAME<suffix>, NAME<suffix>-2 ... that
// nothing has: make(name) gives 0, EEXIST to try the next name, or another errno. The name
// made, or "" with why in problem.
template <typename Make>
std::string MakeBeside(const std::string& image, const std::string& suffix, std::string& problem, Make make) {
    for (int n = 1; n <= kMostKeptNames; ++n) {
        const std::string name = image + suffix + (n > 1 ? "-" + std::to_string(n) : "");
        const int err = make(name);
        if (err == 0) return name;
        if (err == EEXIST) continue;
        problem = std::strerror(err);
        return "";
    }
    problem = "every name up to " + Quoted(image + suffix + "-" + std::to_string(kMostKeptNames)) + " is taken";
    return "";
}

std::string KeepBytesBeside(const HandedImages::Before& image, std::string& problem) {
    struct stat st {};
    const mode_t mode = stat(image.path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    return MakeBeside(image.path, ".before-emulator", problem, [&](const std::string& name) {
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return errno;
        const bool written = WriteAll(fd, image.bytes) && fsync(fd) == 0;
        const int err = errno;
        close(fd);
        if (written) return 0;
        unlink(name.c_str());
        return err != 0 && err != EEXIST ? err : EIO;
    });
}

std::string KeepFolderBeside(const HandedImages::Folder& folder, std::string& problem) {
    return MakeBeside(folder.image, ".from-emulator", problem, [&](const std::string& name) {
        std::error_code error;
        if (!std::filesystem::create_directory(name, error)) return error ? error.value() : EEXIST;
        std::filesystem::copy(folder.folder, name, std::filesystem::copy_options::recursive, error);
        return error.value();
    });
}

std::string DriveName(char letter) { return std::string(1, letter) + ":"; }

void WriteBack(const HandedImages::Folder& folder) {
    Machine& m = TheMachine();
    const std::string drive = DriveName(folder.letter);
    const std::string problem = WriteFolderIntoImage(folder.folder, folder.image, folder.partition);
    if (problem.empty()) {
        TraceLine("image " + drive + " written back from the folder the DOS emulator had");
        return;
    }
    TraceLine("image " + drive + " not written back from its folder: " + problem);
    std::string why;
    const std::string kept = KeepFolderBeside(folder, why);
    std::string note = "what the DOS program left in " + drive + " could not be written into " + Quoted(folder.image) +
                       " (" + problem + "): the image is as it was before the emulator started; ";
    note += kept.empty() ? "the folder that holds it could not be kept beside it (" + why + ")"
                         : "the folder that holds it is " + Quoted(kept);
    m.notes.push_back(note);
    m.child.unwrittenDrives.push_back(drive);
}

void CheckAfter(const HandedImages::Before& image) {
    Machine& m = TheMachine();
    std::string now;
    if (image.copied && ReadHostFile(image.path, now) && now == image.bytes) return;
    const std::string damage = Damage(image.path, image.partition);
    if (damage.empty()) return;
    const std::string drive = DriveName(image.letter);
    TraceLine("image " + drive + " left damaged by the DOS emulator: " + damage);
    std::string problem;
    const std::string kept = image.copied ? KeepBytesBeside(image, problem) : "";
    std::string note = Quoted(image.path) + " in " + drive + " was left damaged by the DOS emulator (" + damage +
                       "): it is kept as it is; ";
    if (!image.copied) {
        note += "a hard disk larger than 32 MB is not copied before the emulator starts, so nothing of it from "
                "before is kept";
    } else if (kept.empty()) {
        note += "the image as it was before the emulator started could not be kept beside it (" + problem + ")";
    } else {
        note += "the image as it was before the emulator started is " + Quoted(kept);
    }
    m.notes.push_back(note);
    m.child.damagedDrives.push_back(drive);
}

}  // namespace

EmulatorDrive EmulatorDriveOf(char letter, const std::string& hostPath, bool image) {
    if (!image) return EmulatorDrive{letter, hostPath, MountKind::kFolder};
    const FatImageName name = SplitImageName(hostPath);
    EmulatorDrive drive{letter, name.file, MountKind::kImageOfFiles};
    drive.partition = name.partition;
    FatDiskPlace place;
    std::string reason;
    if (!FatImage::Locate(name.file, name.partition, place, reason)) return drive;  // a folder it cannot be either
    drive.imageBytes = place.fileBytes;
    drive.fatFrom = place.fatFrom;
    drive.fatTo = place.fatTo;
    if (place.partition == 0) {
        if (place.fileBytes <= kLargestDisketteImage) drive.kind = MountKind::kDisketteImage;
    } else if (place.fileBytes > kLargestDisketteImage && place.firstInTable && place.sectorBytes == 512) {
        drive.kind = MountKind::kHardDiskImage;
        drive.sectorsPerTrack = place.sectorsPerTrack;
        drive.heads = place.heads;
        drive.cylinders = place.cylinders;
    }
    return drive;
}

HandedImages HandOverImages(EmulatorRun& run, const std::string& privateDir) {
    HandedImages handed;
    const char start = run.startDirectory.empty() ? 0 : UpperAscii(run.startDirectory[0]);
    // DOSBox 0.74 keeps one FAT sector for all its image drives, known by its number in the image
    // file: two images whose FATs lie at the same sectors of their files mix up each other's FAT.
    // The start drive's image goes as an image first, then every other whose FATs lie elsewhere.
    std::vector<EmulatorDrive*> order;
    for (EmulatorDrive& drive : run.drives) {
        if (drive.kind == MountKind::kFolder) continue;
        if (UpperAscii(drive.letter) == start) {
            order.insert(order.begin(), &drive);
        } else {
            order.push_back(&drive);
        }
    }
    std::vector<const EmulatorDrive*> images;
    for (EmulatorDrive* drive : order) {
        const bool mounts = drive->kind != MountKind::kImageOfFiles;
        const bool apart = std::none_of(images.begin(), images.end(), [&](const EmulatorDrive* other) {
            return drive->fatFrom < other->fatTo && other->fatFrom < drive->fatTo;
        });
        if (!mounts || !apart) {
            const std::string folder = privateDir + "/DRIVE-" + DriveName(drive->letter).substr(0, 1);
            std::uint64_t freeBytes = 0;
            if (CopyImageToFolder(drive->hostPath, drive->partition, folder, freeBytes)) {
                TraceLine("image " + DriveName(drive->letter) + " handed to the DOS emulator as a folder");
                handed.folders.push_back({drive->letter, drive->hostPath, drive->partition, folder});
                *drive = EmulatorDrive{drive->letter, folder, MountKind::kFolder};
                drive->freeKilobytes = freeBytes / 1024;
                continue;
            }
            if (!mounts) continue;  // no form the emulator mounts: the scripts refuse it
        }
        images.push_back(drive);
        // Only an image consistent before can be told damaged after.
        if (!Damage(drive->hostPath, drive->partition).empty()) continue;
        HandedImages::Before before{drive->letter, drive->hostPath, drive->partition, false, {}};
        if (drive->imageBytes <= kLargestKeptBefore) {
            if (!ReadHostFile(drive->hostPath, before.bytes)) continue;
            before.copied = true;
        }
        handed.before.push_back(std::move(before));
    }
    return handed;
}

void TakeBackImages(const HandedImages& images) {
    for (const HandedImages::Folder& folder : images.folders) WriteBack(folder);
    for (const HandedImages::Before& image : images.before) CheckAfter(image);
}
