// Drives: the drive table, diskette lists and swaps, and the resolution of DOS names to host
// names beneath a drive's root, case-insensitively, never leaving the root.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "machine/core.h"

namespace {

constexpr int kBeneathAttempts = 64;  // a lookup that races with host renames, tried again

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

std::uint16_t WayError(int err) {
    if (err == EXDEV || err == ELOOP || err == EACCES || err == EPERM) return kDosAccessDenied;
    if (err == EMFILE || err == ENFILE) return kDosTooManyFiles;
    return kDosPathNotFound;
}

// Looks for a DOS name in a host directory: an exact match first, then the first entry, in
// sorted order, that matches without regard to case.
std::uint16_t FindEntry(const std::string& root, const std::vector<std::string>& dirParts,
                        std::string_view dosName, std::string& found, bool& exists) {
    const std::string rel = dirParts.empty() ? "." : Join(dirParts);
    const int fd = OpenBeneath(root, rel, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return WayError(errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return kDosPathNotFound;
    }
    std::vector<std::string> matches;
    exists = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (name == dosName) {
            found = std::string(name);
            exists = true;
            break;
        }
        if (SameIgnoringCase(name, dosName)) matches.emplace_back(name);
    }
    closedir(dir);
    if (!exists && !matches.empty()) {
        found = *std::min_element(matches.begin(), matches.end());
        exists = true;
    }
    return kDosOk;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}

std::string BaseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string HostName::Relative() const {
    std::vector<std::string> parts = parentParts;
    if (!leaf.empty()) parts.push_back(leaf);
    return parts.empty() ? "." : Join(parts);
}

std::string HostName::ParentRelative() const { return parentParts.empty() ? "." : Join(parentParts); }

int OpenBeneath(const std::string& root, const std::string& relative, int flags, unsigned mode) {
    const int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH;
    // While a rename or mount happens anywhere on the host, the kernel cannot prove that a ".."
    // met on the way stays beneath the root; it refuses with EAGAIN and asks to be tried again.
    int fd = -1;
    for (int attempt = 0; attempt < kBeneathAttempts; ++attempt) {
        fd = static_cast<int>(syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
        if (fd >= 0 || errno != EAGAIN) break;
    }
    const int err = errno;
    close(rootFd);
    errno = err;
    return fd;
}

std::string DriveLetterName(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

void SetUpDrives(const MachineSettings& settings) {
    Machine& m = TheMachine();
    for (int i = 0; i < kDriveCount; ++i) {
        Drive& d = m.drives[i];
        d = Drive{};
        if (!settings.mapped[i]) continue;
        d.mapped = true;
        d.diskette = i < 2;
        d.diskettes = settings.drives[i];
        d.root = d.diskettes.empty() ? "" : d.diskettes[0];
        d.writeProtected = settings.protect[i];
        d.limited = settings.freeBytes[i].has_value();
        d.freeBytes = settings.freeBytes[i].value_or(0);
    }
}

std::uint16_t ResolveName(std::string_view name, HostName& out) {
    Machine& m = TheMachine();
    out = HostName{};
    // DOS takes a name as an ASCIIZ string: it ends at its first NUL. Without this cut a part
    // would be compared whole but opened only up to the NUL, so that a new name could empty an
    // existing file past its checks.
    name = name.substr(0, name.find('\0'));
    int drive = m.currentDrive;
    if (name.size() >= 2 && name[1] == ':') {
        const char letter = UpperAscii(name[0]);
        if (letter < 'A' || letter > 'Z') return kDosInvalidDrive;
        drive = letter - 'A';
        name.remove_prefix(2);
    }
    if (drive < 0 || !m.drives[drive].mapped) return kDosInvalidDrive;
    const Drive& d = m.drives[drive];
    if (d.root.empty()) return kDosDriveNotReady;
    out.drive = drive;
    out.root = d.root;

    std::vector<std::string> parts;
    if (name.empty() || (name[0] != '\\' && name[0] != '/')) parts = d.currentDir;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return kDosAccessDenied;  // above the root
            parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    if (parts.empty()) {
        out.exists = true;  // the root itself
        return kDosOk;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string found;
        bool exists = false;
        const std::uint16_t code = FindEntry(d.root, out.parentParts, parts[i], found, exists);
        if (code != kDosOk) return code;
        if (i + 1 == parts.size()) {
            out.leaf = exists ? found : Upper(parts[i]);
            out.exists = exists;
        } else {
            if (!exists) return kDosPathNotFound;
            out.parentParts.push_back(found);
        }
    }
    return kDosOk;
}

std::uint16_t SetCurrentDirectory(std::string_view path, bool makeCurrent) {
    Machine& m = TheMachine();
    HostName target;
    std::uint16_t code = ResolveName(path, target);
    if (code == kDosFileNotFound) code = kDosPathNotFound;
    if (code != kDosOk) return code;
    if (!target.exists) return kDosPathNotFound;
    const int fd = OpenBeneath(target.root, target.Relative(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return errno == ENOTDIR || errno == ENOENT ? std::uint16_t{kDosPathNotFound} : WayError(errno);
    close(fd);
    std::vector<std::string> parts = target.parentParts;
    if (!target.leaf.empty()) parts.push_back(target.leaf);
    m.drives[target.drive].currentDir = parts;
    if (makeCurrent) m.currentDrive = target.drive;
    return kDosOk;
}

bool FindHostDirectory(const std::string& hostDir, int& drive, std::vector<std::string>& parts) {
    const Machine& m = TheMachine();
    char resolved[PATH_MAX];
    if (!realpath(hostDir.c_str(), resolved)) return false;
    const std::string dir(resolved);
    std::size_t best = 0;
    drive = -1;
    for (int i = 0; i < kDriveCount; ++i) {
        const Drive& d = m.drives[i];
        if (!d.mapped || d.root.empty()) continue;
        char rootBuf[PATH_MAX];
        if (!realpath(d.root.c_str(), rootBuf)) continue;
        std::string root(rootBuf);
        if (root != "/") root += '/';
        const bool inside = dir + '/' == root || dir.compare(0, root.size(), root) == 0;
        if (inside && root.size() > best) {
            best = root.size();
            drive = i;
        }
    }
    if (drive < 0) return false;
    parts.clear();
    std::string rest = dir.size() >= best ? dir.substr(best) : "";
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) parts.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

std::string HostDirectory(int drive) {
    const Drive& d = TheMachine().drives[drive];
    std::string path = d.root;
    for (const std::string& part : d.currentDir) path += "/" + part;
    return path;
}

std::string DosDirectory(int drive) {
    std::string path = DriveLetterName(drive) + "\\";
    const Drive& d = TheMachine().drives[drive];
    for (std::size_t i = 0; i < d.currentDir.size(); ++i) {
        if (i > 0) path += '\\';
        path += Upper(d.currentDir[i]);
    }
    return path;
}

std::string DriveStatusLine() {
    const Machine& m = TheMachine();
    std::string line;
    for (int i = 0; i < kDriveCount; ++i) {
        const Drive& d = m.drives[i];
        if (!d.mapped) continue;
        if (!line.empty()) line += "  ";
        line += DriveLetterName(i) + " ";
        if (d.diskette) {
            line += d.root.empty() ? "(empty)" : BaseName(d.root);
        } else {
            line += d.root;
        }
        if (d.writeProtected) line += " (protected)";
    }
    return line;
}

bool SwapDiskette(char drive) {
    const int index = UpperAscii(drive) - 'A';
    if (index < 0 || index > 1) return false;
    Drive& d = TheMachine().drives[index];
    if (!d.mapped || !d.diskette || d.diskettes.empty()) return false;
    d.inserted = (d.inserted + 1) % d.diskettes.size();
    d.root = d.diskettes[d.inserted];
    d.currentDir.clear();  // a new diskette: back at its root
    TraceLine("swap " + DriveLetterName(index) + " " + (d.root.empty() ? "(empty)" : BaseName(d.root)));
    return true;
}
