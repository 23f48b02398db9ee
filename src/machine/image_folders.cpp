// An image handed to the DOS emulator as a folder: its files copied out before the run,
// and what the program left in the folder written back into the image after it, all or nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

#include "machine/drive.h"
#include "machine/emulator_images.h"
#include "machine/fat/fat_image.h"
#include "machine/text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDeepest = 32;  // a DOS path of 64 characters has no more levels

struct TreeEntry {
    bool directory = false;
    FatEntry entry;    // on the image
    std::string host;  // in the folder
};
// By DOS path, in name order: a directory comes before what it holds.
using Tree = std::map<FatNames, TreeEntry>;

// "\SUB\NAME.TXT", for the words of a failure.
std::string DosPath(const FatNames& path) {
    std::string text;
    for (const std::string& part : path) text += "\\" + part;
    return text;
}

// " (DOS error 5)", as the words of a failure end.
std::string DosError(FatCode code) { return " (DOS error " + std::to_string(DosCodeOf(code)) + ")"; }

FatNames Joined(FatNames directory, const std::string& name) {
    directory.push_back(name);
    return directory;
}

std::string HostPath(const std::string& folder, const FatNames& path) {
    std::string host = folder;
    for (const std::string& part : path) host += "/" + part;
    return host;
}

FatStamp StampOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    if (local.tm_year < 80) return MakeFatStamp(1980, 1, 1, 0, 0, 0);  // DOS has no earlier date
    return MakeFatStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

std::time_t HostTime(FatStamp stamp) {
    std::tm local{};
    local.tm_year = (stamp.date >> 9) + 80;
    local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
    local.tm_mday = stamp.date & 0x1F;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 0x3F;
    local.tm_sec = (stamp.time & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool ReadImageFile(FatImage& image, const FatNames& path, std::string& bytes) {
    FatFile file;
    if (image.Open(path, FatAccess::Read, file) != FatCode::Ok) return false;
    std::uint32_t length = 0, done = 0;
    image.Length(file, length);
    bytes.assign(length, '\0');
    const bool read = image.Read(file, 0, bytes.data(), length, done) == FatCode::Ok && done == length;
    image.Close(file);
    return read;
}

bool WriteHostFile(const std::string& path, const std::string& bytes, FatStamp stamp) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const timespec times[2] = {{HostTime(stamp), 0}, {HostTime(stamp), 0}};
    ok = futimens(fd, times) == 0 && ok;
    return close(fd) == 0 && ok;
}

// Every directory and file of the image beneath directory; false where one cannot be read.
bool ImageTree(FatImage& image, const FatNames& directory, Tree& tree) {
    std::vector<FatEntry> entries;
    if (image.List(directory, entries) != FatCode::Ok || directory.size() >= kDeepest) return false;
    for (const FatEntry& entry : entries) {
        const FatNames path = Joined(directory, entry.name);
        const bool isDirectory = (entry.attributes & kFatDirectory) != 0;
        tree[path] = TreeEntry{isDirectory, entry, ""};
        if (isDirectory && !ImageTree(image, path, tree)) return false;
    }
    return true;
}

// Every directory and file beneath the folder, by their names in upper case, as DOS names them.
bool HostTree(const std::string& folder, Tree& tree) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        FatNames path;
        for (const fs::path& part : fs::relative(it->path(), folder)) path.push_back(UpperAscii(part.string()));
        TreeEntry entry;
        entry.directory = it->is_directory(error);
        entry.host = it->path().string();
        tree[path] = entry;
    }
    return !error;
}

// The name the image gives a new entry is its own: a host name it would cut or refuse is none.
bool SameName(FatImage& image, const FatNames& path) {
    FatPath found;
    if (image.Resolve(path, found) != FatCode::Ok || found.stored.size() != path.size()) return false;
    return found.stored.back() == path.back();
}

// Writes one file of the folder into the image, as new or in place of the one there.
std::string WriteFile(FatImage& image, const FatNames& path, const TreeEntry& entry) {
    std::string bytes;
    if (!ReadHostFile(entry.host, bytes)) return DosPath(path) + " cannot be read from the folder";
    struct stat st {};
    stat(entry.host.c_str(), &st);
    FatFile file;
    FatCode code = image.Create(path, StampOf(st.st_mtime), file);
    std::uint32_t done = 0;
    if (code == FatCode::Ok) {
        code = image.Write(file, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()), StampOf(st.st_mtime), done);
        image.Close(file);
    }
    if (code != FatCode::Ok) return DosPath(path) + " cannot be written" + DosError(code);
    if (done != bytes.size()) return DosPath(path) + " does not fit on the diskette";
    return "";
}

std::string Apply(FatImage& image, const Tree& before, const Tree& after) {
    // What went goes first, deepest first, so that what came finds the room.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        const auto now = after.find(it->first);
        if (now != after.end() && now->second.directory == it->second.directory) continue;
        const FatCode code = it->second.directory ? image.RemoveDir(it->first) : image.Delete(it->first);
        if (code != FatCode::Ok) return DosPath(it->first) + " cannot be removed" + DosError(code);
    }
    for (const auto& [path, entry] : after) {
        const auto old = before.find(path);
        const bool there = old != before.end() && old->second.directory == entry.directory;
        if (!there && !SameName(image, path)) return DosPath(path) + " has a name the diskette cannot hold";
        if (entry.directory) {
            if (there) continue;
            struct stat st {};
            stat(entry.host.c_str(), &st);
            if (const FatCode code = image.MakeDir(path, StampOf(st.st_mtime)); code != FatCode::Ok) {
                return DosPath(path) + " cannot be made" + DosError(code);
            }
            continue;
        }
        std::string now, was;
        if (there && ReadHostFile(entry.host, now) && ReadImageFile(image, path, was) && now == was) continue;
        if (std::string problem = WriteFile(image, path, entry); !problem.empty()) return problem;
    }
    return "";
}

}  // namespace

bool CopyImageToFolder(const std::string& imagePath, unsigned partition, const std::string& folder,
                       std::uint64_t& freeBytes) {
    std::string reason;
    const std::unique_ptr<FatImage> image = FatImage::Mount(imagePath, reason, partition);
    Tree tree;
    if (!image || !image->Check().empty() || !ImageTree(*image, {}, tree)) return false;
    if (mkdir(folder.c_str(), 0700) != 0) return false;
    for (const auto& [path, entry] : tree) {
        const std::string host = HostPath(folder, path);
        if (entry.directory) {
            if (mkdir(host.c_str(), 0700) != 0) return false;
            continue;
        }
        std::string bytes;
        if (!ReadImageFile(*image, path, bytes) || !WriteHostFile(host, bytes, entry.entry.stamp)) return false;
    }
    freeBytes = image->FreeBytes();
    return true;
}

std::string WriteFolderIntoImage(const std::string& folder, const std::string& imagePath, unsigned partition) {
    std::string reason;
    const std::unique_ptr<FatImage> image = FatImage::Mount(imagePath, reason, partition);
    if (!image) return Quoted(imagePath) + " cannot be read again: " + reason;
    Tree before, after;
    if (!ImageTree(*image, {}, before)) return Quoted(imagePath) + " cannot be read again";
    if (!HostTree(folder, after)) return "the folder cannot be read";
    if (std::string problem = Apply(*image, before, after); !problem.empty()) {
        image->Discard();
        return problem;
    }
    return image->Commit();
}

bool ReadHostFile(const std::string& path, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return n == 0;
}
