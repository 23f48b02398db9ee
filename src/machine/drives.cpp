// Drives: the drive table, the folders and images held for the run, diskette lists, the box of
// diskettes and swaps (one diskette is never in both drives), why a drive is protected, the
// current directory of each drive, DOS names taken apart (drive letter, current directory, `.`
// and `..`) down to the path that the medium in the drive resolves, and the moments the media
// look again at what stands behind them.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "machine/check.h"
#include "machine/core.h"
#include "machine/locks/host_locks.h"
#include "machine/text.h"

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What a drive holds once root names its diskette or folder: a regular file is a diskette
// image (or a hard disk's, of which FILE@N names a partition). Whatever the medium, the room it
// takes is kept around it.
void InsertMedium(Drive& d) {
    d.medium = nullptr;
    d.image = !d.root.empty() && IsRegularFile(HostPathOf(d.root));
    if (d.image) {
        d.medium = CreateImageDrive(d.root, TheMachine().notes);
    } else if (!d.root.empty()) {
        d.medium = CreateLocalDrive(d.root);
    }
    if (d.medium) d.medium = KeepRoom(std::move(d.medium), d.budget);
}

std::string BaseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Commits one drive's medium, after the bytes the files' windows still hold for it; false when
// that failed.
bool CommitDrive(int drive) {
    Drive& d = TheMachine().drives[drive];
    if (!d.medium) return true;
    WriteOutFileBuffers();
    bool written = false;
    const std::string problem = d.medium->Commit(written);
    const std::string image = "image " + DriveLetterName(drive) + " " + BaseName(d.root);
    if (!problem.empty()) {
        TraceLine(image + " not written out: " + problem);
        std::vector<std::string>& notes = TheMachine().notes;
        // A copy kept back is tried again at the next commit, and told once.
        if (std::find(notes.begin(), notes.end(), problem) == notes.end()) notes.push_back(problem);
        if (!written) TheMachine().unwritten[drive] = true;
        return false;
    }
    if (written) {
        TraceLine(image + " written out");
        TheMachine().unwritten[drive] = false;  // what an earlier commit kept back is written now
    }
    return true;
}

bool SameMedium(const std::string& one, const std::string& other) {
    HostIdentity a, b;
    return !one.empty() && !other.empty() && IdentityOfPath(HostPathOf(one), a) &&
           IdentityOfPath(HostPathOf(other), b) && a == b;
}

// Whether a diskette is the one in the other diskette drive, whatever name leads to it.
bool InOtherDrive(int drive, const std::string& diskette) {
    return SameMedium(TheMachine().drives[1 - drive].root, diskette);
}

// The box of diskettes: DOSPC_DISKETTES, then what the lists of A: and B: hold besides, each
// diskette once (whatever name leads to it), in that order; empty without DOSPC_DISKETTES.
std::vector<std::string> BoxOf(const MachineSettings& settings) {
    std::vector<std::string> box;
    if (settings.box.empty()) return box;
    std::vector<std::string> all = settings.box;
    for (int drive = 0; drive < 2; ++drive) all.insert(all.end(), settings.drives[drive].begin(), settings.drives[drive].end());
    for (const std::string& diskette : all) {
        const bool known = std::any_of(box.begin(), box.end(), [&](const std::string& in) { return SameMedium(in, diskette); });
        if (!diskette.empty() && !known) box.push_back(diskette);
    }
    return box;
}

// The place in the box of the diskette a drive holds; kNoPlace for an empty drive.
std::size_t PlaceInBox(const Drive& d) {
    const std::vector<std::string>& box = TheMachine().box;
    for (std::size_t at = 0; at < box.size(); ++at) {
        if (SameMedium(box[at], d.root)) return at;
    }
    return kNoPlace;
}

// Puts the next diskette of the box into a diskette drive: the first after the one it held (or
// held last) that is in no drive. When the box has no other, the drive is left empty, so that a
// diskette can go to the other drive, as out of one drive and into the other by hand.
void InsertNextOfBox(int drive) {
    Drive& d = TheMachine().drives[drive];
    const std::vector<std::string>& box = TheMachine().box;
    const std::size_t from = d.boxPlace;
    const bool holding = !d.root.empty();
    d.root.clear();
    for (std::size_t step = 1; step <= box.size(); ++step) {
        const std::size_t at = from == kNoPlace ? step - 1 : (from + step) % box.size();
        if (holding && at == from) break;  // round to the one that came out
        if (InOtherDrive(drive, box[at])) continue;
        d.root = box[at];
        d.boxPlace = at;
        break;
    }
    InsertMedium(d);
}

// Puts the diskette at entry `from` of a diskette drive's list into it, or the first after it
// that the other drive does not hold: one diskette is never in both drives. No diskette when
// the other drive holds every one.
void InsertFrom(int drive, std::size_t from) {
    Drive& d = TheMachine().drives[drive];
    const std::size_t count = d.diskettes.size();
    d.inserted = from % count;
    d.root.clear();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t at = (from + step) % count;
        if (InOtherDrive(drive, d.diskettes[at])) continue;
        d.inserted = at;
        d.root = d.diskettes[at];
        break;
    }
    InsertMedium(d);
}

// What holds of the diskette drives after every change: no diskette is in both, and with a box
// the place a drive keeps is that of the diskette in it.
bool DisketteDrivesHold() {
    const Machine& m = TheMachine();
    if (SameMedium(m.drives[0].root, m.drives[1].root)) return false;
    for (int drive = 0; drive < 2; ++drive) {
        const Drive& d = m.drives[drive];
        if (m.box.empty() || d.root.empty()) continue;
        if (d.boxPlace >= m.box.size() || !SameMedium(m.box[d.boxPlace], d.root)) return false;
    }
    return true;
}

}  // namespace

std::string DriveLetterName(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

int DriveOfName(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') {
        const char letter = UpperAscii(name[0]);
        return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
    }
    return TheMachine().currentDrive;
}

std::unique_ptr<BackingHold> HoldBacking(const std::string& path, std::string& problem) {
    if (IsRegularFile(HostPathOf(path))) return HoldImage(path, problem, TheMachine().notes);
    return HoldFolder(path, problem);
}

bool SetUpDrives(const MachineSettings& settings, std::string& error) {
    Machine& m = TheMachine();
    // Every folder and image of the run is held first, each once, also a diskette that is in
    // no drive yet: a second run is refused before anything is read or written.
    std::vector<HostIdentity> held;
    const auto hold = [&](const std::string& variable, const std::string& path) {
        HostIdentity identity;
        if (path.empty() || !IdentityOfPath(HostPathOf(path), identity)) return true;
        if (std::find(held.begin(), held.end(), identity) != held.end()) return true;
        std::string problem;
        std::unique_ptr<BackingHold> holding = HoldBacking(path, problem);
        if (!holding) {
            error = SettingLabel(settings, variable) + ": " + Quoted(path) + " " + problem;
            return false;
        }
        held.push_back(identity);
        m.holds.push_back(std::move(holding));
        return true;
    };
    for (int i = 0; i < kDriveCount; ++i) {
        for (const std::string& path : settings.drives[i]) {
            if (!hold("DOSPC_" + std::string(1, static_cast<char>('A' + i)), path)) return false;
        }
    }
    for (const std::string& path : settings.box) {
        if (!hold("DOSPC_DISKETTES", path)) return false;
    }
    m.box = BoxOf(settings);
    for (int i = 0; i < kDriveCount; ++i) {
        Drive& d = m.drives[i];
        d = Drive{};
        if (!settings.mapped[i]) continue;
        d.mapped = true;
        d.diskette = i < 2;
        d.diskettes = settings.drives[i];
        if (settings.freeBytes[i]) d.budget = std::make_shared<ByteBudget>(ByteBudget{*settings.freeBytes[i]});
        if (d.diskette && !d.diskettes.empty()) {
            InsertFrom(i, 0);
        } else {
            d.root = d.diskettes.empty() ? "" : d.diskettes[0];
            InsertMedium(d);
        }
        d.boxPlace = PlaceInBox(d);
        d.protectSetting = settings.protect[i];
    }
    // A PC is started with a diskette in A:: without a setting of its own, the box's first that
    // B: does not hold.
    if (!m.box.empty() && settings.drives[0].empty()) InsertNextOfBox(0);
    MACHINE_CHECK(DisketteDrivesHold());
    return true;
}

Protection DriveProtection(int drive) {
    const Drive& d = TheMachine().drives[drive];
    if (d.protectSetting) return Protection::Setting;
    return d.medium ? d.medium->ReadOnlyReason() : Protection::None;
}

namespace {

// The parts below the root a DOS name (without its drive) leads to from the directory current:
// `.` stays, `..` goes up; false for a name that would leave the root.
bool NameParts(std::string_view name, const std::vector<std::string>& current, std::vector<std::string>& parts) {
    if (name.empty() || (name[0] != '\\' && name[0] != '/')) parts = current;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    return true;
}

}  // namespace

std::uint16_t ResolveName(std::string_view name, ResolvedName& out) {
    Machine& m = TheMachine();
    out = ResolvedName{};
    m.filesTouched = true;  // the medium may keep what it looks up now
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
    if (!d.medium) return kDosDriveNotReady;
    out.drive = drive;
    out.medium = d.medium.get();

    std::vector<std::string> parts;
    if (!NameParts(name, d.currentDir, parts)) return kDosAccessDenied;  // above the root
    return out.medium->Resolve(parts, out.path);
}

std::string DosPathOfName(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    const int drive = DriveOfName(name);
    if (drive < 0) return "";
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    std::vector<std::string> parts;
    if (!NameParts(name, TheMachine().drives[drive].currentDir, parts)) return "";
    std::string path = DriveLetterName(drive);
    if (parts.empty()) return path + "\\";
    for (const std::string& part : parts) path += "\\" + UpperAscii(part);
    return path;
}

std::uint16_t SetCurrentDirectory(std::string_view path, bool makeCurrent) {
    ResolvedName target;
    std::uint16_t code = ResolveName(path, target);
    if (code == kDosFileNotFound) code = kDosPathNotFound;
    if (code != kDosOk) return code;
    if (!target.path.exists) return kDosPathNotFound;
    return EnterDirectory(target, makeCurrent);
}

std::uint16_t EnterDirectory(const ResolvedName& target, bool makeCurrent) {
    Machine& m = TheMachine();
    if (std::uint16_t notThere = target.medium->CheckDirectory(target.path)) return notThere;
    std::vector<std::string> parts = target.path.parents;
    if (!target.path.leaf.empty()) parts.push_back(target.path.leaf);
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
        if (!d.mapped || d.root.empty() || d.image) continue;  // no directory lies in an image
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
        path += UpperAscii(d.currentDir[i]);
    }
    return path;
}

std::vector<DriveView> DriveViews() {
    const Machine& m = TheMachine();
    std::vector<DriveView> views;
    for (int i = 0; i < kDriveCount; ++i) {
        const Drive& d = m.drives[i];
        if (!d.mapped) continue;
        DriveView view;
        view.letter = static_cast<char>('A' + i);
        view.diskette = d.diskette;
        view.folder = d.root.empty() ? "" : BaseName(d.root);
        view.name = d.diskette ? view.folder : d.root;
        view.inserted = static_cast<int>(d.inserted) + 1;
        view.count = static_cast<int>(d.diskettes.size());
        if (d.diskette && !m.box.empty()) {
            view.inserted = d.root.empty() ? 0 : static_cast<int>(d.boxPlace) + 1;
            view.count = d.root.empty() ? 0 : static_cast<int>(m.box.size());
        }
        view.writeProtected = WriteProtected(i);
        views.push_back(view);
    }
    return views;
}

std::vector<BoxView> BoxViews() {
    const Machine& m = TheMachine();
    std::vector<BoxView> views;
    for (std::size_t at = 0; at < m.box.size(); ++at) {
        BoxView view;
        view.name = BaseName(m.box[at]);
        for (int drive = 0; drive < 2; ++drive) {
            const Drive& d = m.drives[drive];
            if (!d.root.empty() && d.boxPlace == at) view.drive = static_cast<char>('A' + drive);
        }
        views.push_back(view);
    }
    return views;
}

std::string DosPathLabel(int drive, const std::vector<std::string>& parts) {
    std::string path = "\\";
    for (std::size_t i = 0; i < parts.size(); ++i) path += (i > 0 ? "\\" : "") + UpperAscii(parts[i]);
    // A diskette is the same diskette in either drive: it is named by its folder.
    const Drive& d = TheMachine().drives[drive];
    if (d.diskette && !d.root.empty()) return path + " on " + BaseName(d.root);
    return DriveLetterName(drive) + path;
}

bool SwapDiskette(char drive) {
    const int index = UpperAscii(drive) - 'A';
    if (index < 0 || index > 1) return false;
    Drive& d = TheMachine().drives[index];
    const bool boxed = !TheMachine().box.empty();
    if (!d.mapped || !d.diskette || (d.diskettes.empty() && !boxed)) return false;
    CommitDrive(index);
    d.medium = nullptr;  // let go of the diskette before the next goes in, which may be the same
    if (boxed) {
        InsertNextOfBox(index);
    } else {
        InsertFrom(index, d.inserted + 1);
    }
    d.currentDir.clear();  // a new diskette: back at its root
    MACHINE_CHECK(DisketteDrivesHold());
    TraceLine("swap " + DriveLetterName(index) + " " + (d.root.empty() ? "(empty)" : BaseName(d.root)));
    return true;
}

bool CommitDrives() {
    bool all = true;
    for (int drive = 0; drive < kDriveCount; ++drive) all = CommitDrive(drive) && all;
    return all;
}

void LookAgainAtDrives() {
    Machine& m = TheMachine();
    if (!m.filesTouched) return;
    m.filesTouched = false;
    LookAgainAtFiles();
    for (Drive& drive : m.drives) {
        if (drive.medium) drive.medium->Forget();
    }
}

void ReloadDrives() {
    Machine& m = TheMachine();
    for (int drive = 0; drive < kDriveCount; ++drive) {
        Drive& d = m.drives[drive];
        if (!d.medium) continue;
        const std::string problem = d.medium->Reload();
        if (problem.empty()) continue;
        TraceLine("image " + DriveLetterName(drive) + " " + BaseName(d.root) + " not read again: " + problem);
        m.notes.push_back(problem);
    }
}
