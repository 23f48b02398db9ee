// The diskette images handed to a DOS emulator: which go as folders, the images read whole before
// the run and checked by the FAT library after it, and what is kept beside an image when the
// emulator left it damaged or its folder's changes could not be written back.
#include "machine/emulator_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "machine/core.h"
#include "machine/fat/fat_image.h"
#include "machine/text.h"

namespace {

constexpr int kMostKeptNames = 99;  // NAME.before-emulator, then -2 ... -99

// What is wrong with the image file now; "" when it is a consistent volume.
std::string Damage(const std::string& path) {
    std::string reason;
    const std::unique_ptr<FatImage> image = FatImage::Mount(path, reason);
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
    const std::string problem = WriteFolderIntoImage(folder.folder, folder.image);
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
    if (ReadHostFile(image.path, now) && now == image.bytes) return;
    const std::string damage = Damage(image.path);
    if (damage.empty()) return;
    const std::string drive = DriveName(image.letter);
    TraceLine("image " + drive + " left damaged by the DOS emulator: " + damage);
    std::string problem;
    const std::string kept = KeepBytesBeside(image, problem);
    std::string note = Quoted(image.path) + " in " + drive + " was left damaged by the DOS emulator (" + damage +
                       "): it is kept as it is; ";
    note += kept.empty() ? "the image as it was before the emulator started could not be kept beside it (" + problem +
                               ")"
                         : "the image as it was before the emulator started is " + Quoted(kept);
    m.notes.push_back(note);
    m.child.damagedDrives.push_back(drive);
}

}  // namespace

HandedImages HandOverImages(EmulatorRun& run, const std::string& privateDir) {
    HandedImages handed;
    const char start = run.startDirectory.empty() ? 0 : UpperAscii(run.startDirectory[0]);
    // A larger image is no diskette the emulator mounts: the script maker refuses it.
    const auto diskette = [](const EmulatorDrive& drive) {
        return drive.kind == MountKind::kDisketteImage && drive.imageBytes <= kLargestDisketteImage;
    };
    EmulatorDrive* kept = nullptr;  // the one diskette image that stays an image
    int images = 0;
    for (EmulatorDrive& drive : run.drives) {
        if (!diskette(drive)) continue;
        ++images;
        if (!kept || UpperAscii(drive.letter) == start) kept = &drive;
    }
    for (EmulatorDrive& drive : run.drives) {
        if (drive.kind == MountKind::kFolder) continue;
        if (images > 1 && diskette(drive) && &drive != kept) {
            const std::string folder = privateDir + "/DRIVE-" + DriveName(drive.letter).substr(0, 1);
            std::uint64_t freeBytes = 0;
            if (CopyImageToFolder(drive.hostPath, folder, freeBytes)) {
                TraceLine("image " + DriveName(drive.letter) + " handed to the DOS emulator as a folder");
                handed.folders.push_back({drive.letter, drive.hostPath, folder});
                drive = EmulatorDrive{drive.letter, folder, MountKind::kFolder};
                drive.freeKilobytes = freeBytes / 1024;
                continue;
            }
        }
        HandedImages::Before before{drive.letter, drive.hostPath, {}};
        if (ReadHostFile(drive.hostPath, before.bytes) && Damage(drive.hostPath).empty()) {
            handed.before.push_back(std::move(before));
        }
    }
    return handed;
}

void TakeBackImages(const HandedImages& images) {
    for (const HandedImages::Folder& folder : images.folders) WriteBack(folder);
    for (const HandedImages::Before& image : images.before) CheckAfter(image);
}
