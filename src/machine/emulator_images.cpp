// The diskette images a DOS emulator was handed, checked after it: read whole before the run,
// checked by the FAT library after it, and an image the emulator left damaged kept as it is,
// with its earlier bytes written beside it and named after the end.
#include "machine/emulator_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "machine/core.h"
#include "machine/fat/fat_image.h"
#include "machine/text.h"

namespace {

constexpr int kMostKeptNames = 99;  // NAME.before-emulator, then -2 ... -99

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// What is wrong with the image file now; "" when it is a consistent volume.
std::string Damage(const std::string& path) {
    std::string reason;
    const std::unique_ptr<FatImage> image = FatImage::Mount(path, reason);
    if (!image) return "it is no FAT image now: " + reason;
    const std::vector<std::string> problems = image->Check();
    return problems.empty() ? "" : problems.front();
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the earlier bytes beside the image under a name nothing has yet: that name, or "" with
// why in problem.
std::string KeepBeside(const ImageBefore& image, std::string& problem) {
    struct stat st {};
    const mode_t mode = stat(image.path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    for (int n = 1; n <= kMostKeptNames; ++n) {
        const std::string name = image.path + ".before-emulator" + (n > 1 ? "-" + std::to_string(n) : "");
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            problem = std::strerror(errno);
            return "";
        }
        const bool written = WriteAll(fd, image.bytes) && fsync(fd) == 0;
        const int err = errno;
        close(fd);
        if (written) return name;
        unlink(name.c_str());
        problem = std::strerror(err);
        return "";
    }
    problem = "every name up to " + Quoted(image.path + ".before-emulator-" + std::to_string(kMostKeptNames)) +
              " is taken";
    return "";
}

}  // namespace

std::vector<ImageBefore> KeepImagesBefore(const std::vector<EmulatorDrive>& drives) {
    std::vector<ImageBefore> images;
    for (const EmulatorDrive& drive : drives) {
        if (drive.kind == MountKind::kFolder) continue;
        ImageBefore image{drive.letter, drive.hostPath, {}};
        if (!ReadWhole(drive.hostPath, image.bytes) || !Damage(drive.hostPath).empty()) continue;
        images.push_back(std::move(image));
    }
    return images;
}

void CheckImagesAfter(const std::vector<ImageBefore>& before) {
    Machine& m = TheMachine();
    for (const ImageBefore& image : before) {
        std::vector<std::uint8_t> now;
        if (ReadWhole(image.path, now) && now == image.bytes) continue;
        const std::string damage = Damage(image.path);
        if (damage.empty()) continue;
        const std::string drive = std::string(1, image.letter) + ":";
        TraceLine("image " + drive + " left damaged by the DOS emulator: " + damage);
        std::string problem;
        const std::string kept = KeepBeside(image, problem);
        std::string note = Quoted(image.path) + " in " + drive + " was left damaged by the DOS emulator (" + damage +
                           "): it is kept as it is; ";
        note += kept.empty() ? "the image as it was before the emulator started could not be kept beside it (" +
                                   problem + ")"
                             : "the image as it was before the emulator started is " + Quoted(kept);
        m.notes.push_back(note);
        m.child.damagedDrives.push_back(drive);
    }
}
