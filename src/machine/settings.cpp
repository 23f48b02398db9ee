// The DOSPC_ settings: reading them from the environment, checking each one, and booting the
// machine on the host they choose. A bad setting stops the process with exit code 251.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "machine/core.h"
#include "machine/dos_emulator.h"
#include "machine/dosbox_conf.h"
#include "machine/emulator_images.h"
#include "machine/locks/host_locks.h"
#include "machine/machine.h"
#include "machine/scratch_dir.h"
#include "machine/setting_table.h"
#include "machine/text.h"

// Turns the DOSPC_ part of the environment into a MachineSettings and starts the machine on it.
// EnvironmentSettings collects the pairs, ParseSettings checks the names, then the drives, then
// the other values, and StartMachineWith boots the machine and attaches a host. Checking stops at
// the first problem: the functions return false with one message in error, and only
// StartMachineWith prints it and exits. After a failure the settings may be half filled and must
// not be used.
extern char** environ;

namespace {

// Numbers of settings take at most 18 digits, which a 64-bit count holds.
constexpr std::size_t kMaxSettingDigits = 18;

// stat follows symbolic links, so a link to a directory counts as one. A path that is empty or
// cannot be examined gives false.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a drive's path can stand for no medium, in words after its name ("does not exist"); ""
// when it can: a directory, or a file that is an image the machine can mount (FILE@N: partition
// N of one).
std::string MediumProblem(const std::string& path) {
    struct stat st {};
    if (stat(HostPathOf(path).c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return "does not exist";
        return std::string("cannot be looked at (") + std::strerror(err) + ")";
    }
    if (S_ISDIR(st.st_mode)) return "";
    if (!S_ISREG(st.st_mode)) return "is neither a directory nor an image file";
    const std::string problem = ImageProblem(path);
    return problem.empty() ? "" : "is no FAT12 or FAT16 image: " + problem;
}

// A file the machine may write at the end of the run: an existing file that opens for writing
// (it is not emptied here), or a new name in an existing directory.
bool WritableFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        close(fd);
        return true;
    }
    // The directory that would hold the new file: "out.bin" gives ".", "/out.bin" gives "/", and
    // "logs/out.bin" gives "logs". The case of slash 0 stands apart because the part before it
    // would be empty.
    const std::size_t slash = path.rfind('/');
    return IsDirectory(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

bool ParseNumber(std::string_view text, std::uint64_t& value) {
    return ParseDecimal(text, kMaxSettingDigits, value);
}

// Keeps empty parts and returns at least one: "" gives one empty part, "a::b" gives a, an empty
// part and b, and "a:" ends with an empty part. ParseDrives depends on this for drives without a
// diskette.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Day of the week by Zeller's congruence, 0 = Sunday.
std::uint8_t DayOfWeek(int year, int month, int day) {
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the formula's year.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    const int k = year % 100;
    const int j = year / 100;
    // For 2000-01-01 the month is 13 and the year 1999, so k is 99 and j is 19: 1 + 36 + 99 + 24 +
    // 4 + 95 = 259, which leaves 0, a Saturday. Adding 5 * j instead of taking away 2 * j gives
    // the same remainder and keeps the sum from going negative.
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
    // Moves the count from Saturday = 0 to Sunday = 0: the 0 of the example becomes 6.
    return static_cast<std::uint8_t>((h + 6) % 7);
}

bool ValidDate(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked here, before it is used as an index into kDays.
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table gives February 29 days, so only years that are not leap years need this case.
    if (month == 2 && !leap) return day <= 28;
    return day <= kDays[month - 1];
}

bool ParseDate(const std::string& text, DosDate& date) {
    std::uint64_t y = 0, m = 0, d = 0;
    // The fixed length of 10 makes the substr calls below valid and demands leading zeros:
    // "2024-1-05" has 9 characters and is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!ParseNumber(text.substr(0, 4), y) || !ParseNumber(text.substr(5, 2), m) ||
        !ParseNumber(text.substr(8, 2), d)) {
        return false;
    }
    if (!ValidDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d))) return false;
    // The date is written only after all checks, so a refused text leaves the caller's value
    // alone. The narrowing casts lose nothing within the ranges of ValidDate.
    date.year = static_cast<std::uint16_t>(y);
    date.month = static_cast<std::uint8_t>(m);
    date.day = static_cast<std::uint8_t>(d);
    date.dayOfWeek = DayOfWeek(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    return true;
}

// The NAME of OP@NAME as rules compare it: DOS's upper case, '\' between the parts. A name
// that could end no DOS path is refused: none, one that ends in a separator, one with a colon
// but that of a drive before its root ("C:\...").
bool ParseFaultName(std::string_view text, std::string& name) {
    name = UpperAscii(text);
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos &&
        (colon != 1 || name[0] < 'A' || name[0] > 'Z' || name.size() < 3 || name[2] != '\\')) {
        return false;
    }
    return !name.empty() && name.back() != '\\';
}

bool ParseFaults(const std::string& text, std::vector<FaultRule>& faults) {
    for (const std::string& item : SplitList(text, ',')) {
        // OP or OP@NAME, N and CODE: the last two fields, since a NAME may hold a drive's colon.
        const std::size_t codeAt = item.rfind(':');
        const std::size_t callAt = codeAt == std::string::npos || codeAt == 0 ? std::string::npos
                                                                               : item.rfind(':', codeAt - 1);
        if (callAt == std::string::npos) return false;
        std::string_view head = std::string_view(item).substr(0, callAt);
        const std::string callText = item.substr(callAt + 1, codeAt - callAt - 1);
        const std::string codeText = item.substr(codeAt + 1);
        FaultRule rule;
        if (const std::size_t at = head.find('@'); at != std::string_view::npos) {
            if (!ParseFaultName(head.substr(at + 1), rule.name)) return false;
            head = head.substr(0, at);
        } else if (head.find(':') != std::string_view::npos) {
            return false;
        }
        rule.op = -1;
        for (int op = 0; op < kFaultOpCount; ++op) {
            if (head == kFaultOpNames[op]) rule.op = op;
        }
        std::uint64_t call = 0, code = 0;
        // The calls are counted in an int: a larger number would wrap to another call.
        rule.cut = codeText == "cut";
        if (rule.op < 0 || !ParseNumber(callText, call) || call == 0 || call > INT_MAX ||
            (!rule.cut && (!ParseNumber(codeText, code) || code == 0 || code > 255))) {
            return false;
        }
        rule.call = static_cast<int>(call);
        rule.code = static_cast<std::uint16_t>(code);
        faults.push_back(rule);
    }
    return true;
}

// A host directory or image file named from the root. The finance program starts in a
// directory of its own, so a drive given relative to the working directory would lead it
// elsewhere.
std::string AbsolutePath(const std::string& dir) {
    // An empty name stays empty, because it stands for a drive with no diskette.
    if (dir.empty() || dir[0] == '/') return dir;
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, failed);
    // Dots are resolved in the text alone: with /work/app as working directory, "../disk" becomes
    // "/work/disk". If the working directory cannot be found, the name is kept as given.
    return failed ? dir : absolute.lexically_normal().string();
}

// Undoes SplitList, empty parts included: "/a", an empty part and "/b" become "/a::/b", so the
// positions in a diskette list survive.
std::string JoinList(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? std::string(1, separator) : "") + parts[i];
    return text;
}

// What the settings give each drive: its folders or images as written, or none.
using GivenDrives = std::array<std::optional<std::vector<std::string>>, kDriveCount>;

std::string DriveVariable(int drive) { return std::string("DOSPC_") + static_cast<char>('A' + drive); }

GivenDrives DrivesOfValues(const std::map<std::string, std::string>& values) {
    GivenDrives given;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const auto it = values.find(DriveVariable(drive));
        if (it == values.end()) continue;
        given[drive] = drive < 2 ? SplitList(it->second, ':') : std::vector<std::string>{it->second};
    }
    return given;
}

// The whole of a DOSBox configuration file, at most kLargestDosboxConf bytes; false with the
// words that follow its quoted name.
bool ReadConfFile(const std::string& file, std::string& text, std::string& problem) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
        problem = errno == ENOENT || errno == ENOTDIR ? "does not exist" : std::string("cannot be looked at (") + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = "is no file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kLargestDosboxConf) {
        problem = "is larger than 1 MB: more than a DOSBox configuration holds";
        return false;
    }
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    text.assign(static_cast<std::size_t>(st.st_size), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) problem = "cannot be read";
    return !failed;
}

// Why a path of a mount or imgmount line cannot be the drive, in words after its quoted name;
// "" when it may (the drives' check looks at what it holds).
std::string ConfPathProblem(const std::string& path, bool image) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // DOSBox takes $HOME as a name of its own too, and such a mount fails there as well.
        return std::string("does not exist") +
               (path.find('$') != std::string::npos ? " (DOSBox expands no $ variable; ~ is the home directory)" : "");
    }
    if (image && S_ISDIR(st.st_mode)) return "is a folder: imgmount takes an image file, mount a folder";
    if (!image && S_ISREG(st.st_mode)) return "is a file: mount takes a folder, imgmount an image file";
    return "";
}

// The drives of a DOSBox configuration that no DOSPC_<L> gives, its CD-ROM drives protected,
// its other sections kept for the emulator, and what it gave and left told for the trace.
bool TakeDosboxConf(const std::string& file, GivenDrives& given, MachineSettings& settings, std::string& error) {
    const std::string label = SettingLabel(settings, "DOSPC_DOSBOX_CONF");
    std::string text;
    std::string problem;
    if (!ReadConfFile(file, text, problem)) {
        error = label + ": " + Quoted(file) + " " + problem;
        return false;
    }
    const DosboxConf conf = ReadDosboxConf(text);
    std::vector<std::pair<int, std::string>> notes;  // in the order of the lines
    const auto note = [&](int line, const std::string& written, const std::string& what) {
        notes.emplace_back(line, "dosbox conf line " + std::to_string(line) + ": " + Escaped(written) + " -> " + what);
    };
    std::string protect;
    for (const ConfDrive& drive : conf.drives) {
        const int index = drive.letter - 'A';
        const std::string letter = std::string(1, drive.letter) + ":";
        const std::string variable = DriveVariable(index);
        if (given[index]) {
            note(drive.line, drive.text, letter + " given by " + SettingLabel(settings, variable) + " instead");
            continue;
        }
        const std::string where = label + ": line " + std::to_string(drive.line);
        for (const std::string& path : drive.paths) {
            // DOSPC_A and DOSPC_B hand a list on to the finance program with colons between.
            if (index < 2 && path.find(':') != std::string::npos) {
                error = where + ": " + Quoted(path) + " holds a colon, which a diskette list cannot";
                return false;
            }
            if (const std::string why = ConfPathProblem(path, drive.image); !why.empty()) {
                error = where + ": " + Quoted(path) + " " + why;
                return false;
            }
        }
        given[index] = drive.paths;
        settings.labels[variable] = where;
        if (drive.cdrom) {
            settings.protect[index] = true;
            settings.cdrom[index] = true;
            protect += drive.letter;
        }
        std::string paths;
        for (const std::string& path : drive.paths) paths += " " + Quoted(path);
        note(drive.line, drive.text, letter + paths + (drive.cdrom ? " (a CD-ROM drive: write-protected)" : ""));
    }
    for (const ConfLine& line : conf.left) {
        note(line.line, line.text, line.why.empty() ? "left to DOSBox" : "not taken: " + line.why);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, words] : notes) settings.startNotes.push_back(std::move(words));
    // A finance program started later is handed the same drives, as variables.
    if (!protect.empty()) {
        const auto before = settings.raw.find("DOSPC_PROTECT");
        settings.raw["DOSPC_PROTECT"] = (before == settings.raw.end() ? "" : before->second) + protect;
    }
    settings.raw["DOSPC_DOSBOX_CONF"] = AbsolutePath(file);
    settings.dosboxSections = conf.sections;
    return true;
}

// Each drive's folders and images checked (a diskette list may hold empty entries: an empty
// drive) and named from the root.
bool TakeDrives(GivenDrives& given, MachineSettings& settings, std::string& error) {
    for (int drive = 0; drive < kDriveCount; ++drive) {
        if (!given[drive]) continue;
        std::vector<std::string>& dirs = *given[drive];
        const std::string name = DriveVariable(drive);
        for (std::string& dir : dirs) {
            if (dir.empty() && drive < 2) continue;
            if (const std::string problem = MediumProblem(dir); !problem.empty()) {
                error = SettingLabel(settings, name) + ": " + Quoted(dir) + " " + problem;
                return false;
            }
            dir = AbsolutePath(dir);
        }
        settings.drives[drive] = dirs;
        settings.mapped[drive] = true;
        settings.raw[name] = JoinList(dirs, ':');  // what a started program is handed
    }
    return true;
}

// The box of diskettes: each entry a folder or an image, named from the root. With a box A: and
// B: are diskette drives, settings of their own or not. An empty value is no box.
bool TakeBox(const std::string& value, MachineSettings& settings, std::string& error) {
    if (value.empty()) return true;
    const std::string label = SettingLabel(settings, "DOSPC_DISKETTES");
    for (const std::string& diskette : SplitList(value, ':')) {
        if (diskette.empty()) {
            error = label + ": " + Quoted(value) + " has an empty entry; the box holds diskettes (an empty entry of " +
                    "DOSPC_A or DOSPC_B is an empty drive)";
            return false;
        }
        if (const std::string problem = MediumProblem(diskette); !problem.empty()) {
            error = label + ": " + Quoted(diskette) + " " + problem;
            return false;
        }
        settings.box.push_back(AbsolutePath(diskette));
    }
    settings.mapped[0] = settings.mapped[1] = true;
    settings.raw["DOSPC_DISKETTES"] = JoinList(settings.box, ':');
    return true;
}

// One folder or image behind one drive letter, told apart by what the host file is, not by its
// name: one medium in two drives lets a copy onto itself delete the only copy. The diskette
// named in the lists of both A and B goes from drive to drive and is never in both at once;
// only an image named there under two names (hard links) is refused, since the first commit
// would make the two names two diskettes.
bool CheckOneDriveEach(const MachineSettings& settings, std::string& error) {
    struct Named {
        int drive = 0;
        std::string path;
        HostIdentity identity;
        bool image = false;
        std::string canonical;  // the name with every link followed
    };
    std::vector<Named> seen;
    // The box counts as a diskette drive of its own, drive -1.
    const auto setting = [&settings](int drive) {
        return SettingLabel(settings, drive < 0 ? "DOSPC_DISKETTES" : std::string("DOSPC_") + static_cast<char>('A' + drive));
    };
    for (int drive = -1; drive < kDriveCount; ++drive) {
        for (const std::string& path : drive < 0 ? settings.box : settings.drives[drive]) {
            Named here;
            here.drive = drive;
            here.path = path;
            if (path.empty() || !IdentityOfPath(HostPathOf(path), here.identity)) continue;
            here.image = !IsDirectory(path);  // else an image file, as ParseDrives found
            std::error_code failed;
            here.canonical = std::filesystem::canonical(HostPathOf(path), failed).string();
            for (const Named& earlier : seen) {
                if (earlier.identity != here.identity) continue;
                const bool sameName = !here.image || earlier.canonical == here.canonical;
                if (earlier.drive < 2 && here.drive < 2 && sameName) continue;
                if (earlier.drive < 2 && here.drive < 2) {
                    error = setting(drive) + ": " + Quoted(path) + " is the image file " + Quoted(earlier.path) + " of " +
                            setting(earlier.drive) + " under another name (a hard link), which the first commit "
                            "would part from it; name the diskette the same way in every list";
                } else {
                    error = setting(drive) + ": " + Quoted(path) + " is the same " +
                            (here.image ? "image file" : "folder") + " as " +
                            setting(earlier.drive) + " (" + Quoted(earlier.path) +
                            "): one disk or diskette cannot be in two drives at once";
                }
                return false;
            }
            seen.push_back(here);
        }
    }
    return true;
}

// Every setting the machine reads, as the settings table names them; a DOSPC_ name outside
// these is a mistake worth a stop (a misspelt DOSPC_FREE_c would otherwise leave the drive
// unlimited without a word). name begins with DOSPC_.
bool KnownSetting(const std::string& name) {
    for (const SettingInfo& row : kSettingTable) {
        const std::string_view prefix = row.variable;
        if (row.family == SettingFamily::kOne && name == prefix) return true;
        if (row.family != SettingFamily::kOne && name.size() == prefix.size() + 1 && name.rfind(prefix, 0) == 0 &&
            name.back() >= 'A' && name.back() <= 'Z') {
            return true;
        }
    }
    return false;
}

// "DOSPC_A .. DOSPC_Z, DOSPC_DISKETTES, ...", in the table's order.
std::string KnownSettings() {
    std::string names;
    for (const SettingInfo& row : kSettingTable) {
        if (!names.empty()) names += ", ";
        names += row.family == SettingFamily::kOne ? std::string(row.variable)
                                                   : SettingVariable(row, 'A') + " .. " + SettingVariable(row, 'Z');
    }
    return names;
}

bool CheckNames(const std::map<std::string, std::string>& values, std::string& error) {
    for (const auto& [name, value] : values) {
        if (name.rfind("DOSPC_", 0) != 0 || KnownSetting(name)) continue;  // only DOSPC_ names are ours
        const std::string upper = UpperAscii(name);
        const std::string hint = KnownSetting(upper) ? " (did you mean " + upper + "?)" : "";
        error = Escaped(name) + ": no such setting" + hint + "; the settings are " + KnownSettings();
        return false;
    }
    return true;
}

// A run that could not hand a DOS program over to the emulator stops now, before anything is
// written: the emulator's program must be there, and every drive mountable in it.
bool CheckEmulator(MachineSettings& settings, std::string& error) {
    std::vector<std::string> command = SplitEmulatorCommand(settings.dosEmulator);
    std::string problem;
    const std::string program = FindEmulatorProgram(command[0], problem);
    const std::string label = SettingLabel(settings, "DOSPC_DOS_EMULATOR");
    if (program.empty()) {
        error = label + ": " + Quoted(command[0]) + " " + problem;
        return false;
    }
    command[0] = program;
    std::vector<EmulatorDrive> drives;
    // Any diskette of the box may come into A:.
    for (const std::string& path : settings.box) drives.push_back(EmulatorDriveOf('A', path, !IsDirectory(path)));
    for (int drive = 0; drive < kDriveCount; ++drive) {
        for (const std::string& path : settings.drives[drive]) {
            // A drive that is no folder is an image: the drives' check took nothing else.
            if (!path.empty()) drives.push_back(EmulatorDriveOf(static_cast<char>('A' + drive), path, !IsDirectory(path)));
        }
    }
    error = EmulatorStartProblem(drives);
    if (!error.empty()) {
        // The check names the variable; an option given in its place is named as written.
        constexpr std::string_view kVariable = "DOSPC_DOS_EMULATOR";
        if (error.rfind(kVariable, 0) == 0) error.replace(0, kVariable.size(), label);
        return false;
    }
    settings.dosEmulatorCommand = std::move(command);
    return true;
}

}  // namespace

std::map<std::string, std::string> EnvironmentSettings() {
    std::map<std::string, std::string> values;
    // The array ends with a null pointer, and environ itself may be null when the environment has
    // been cleared.
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        if (text.substr(0, 6) != "DOSPC_") continue;
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        // The first equals sign separates name and value, so a value may hold more of them. If a
        // name occurs twice, the later entry wins.
        values[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
    }
    return values;
}

std::string SettingLabel(const MachineSettings& settings, const std::string& variable) {
    const auto label = settings.labels.find(variable);
    return label == settings.labels.end() ? variable : label->second;
}

bool ParseSettings(const std::map<std::string, std::string>& values, MachineSettings& settings,
                   std::string& error, const std::map<std::string, std::string>& labels) {
    settings = MachineSettings{};
    settings.raw = values;
    settings.labels = labels;
    if (!CheckNames(values, error)) return false;
    auto get = [&](const char* name) -> const std::string* {
        auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    };
    // The setting's name in a message: "DOSPC_DATE: ", or its option's, "--date: ".
    auto named = [&](const std::string& name) { return SettingLabel(settings, name) + ": "; };
    GivenDrives given = DrivesOfValues(values);
    if (const std::string* conf = get("DOSPC_DOSBOX_CONF"); conf && !TakeDosboxConf(*conf, given, settings, error)) {
        return false;
    }
    if (!TakeDrives(given, settings, error)) return false;
    if (const std::string* box = get("DOSPC_DISKETTES"); box && !TakeBox(*box, settings, error)) return false;
    if (!CheckOneDriveEach(settings, error)) return false;
    if (const std::string* start = get("DOSPC_START")) settings.start = *start;
    if (const std::string* display = get("DOSPC_DISPLAY")) {
        if (*display == "mono") {
            settings.mono = true;
        } else if (*display != "color") {
            error = named("DOSPC_DISPLAY") + Quoted(*display) + " is neither color nor mono";
            return false;
        }
    }
    if (const std::string* date = get("DOSPC_DATE")) {
        DosDate parsed{};
        if (!ParseDate(*date, parsed)) {
            error = named("DOSPC_DATE") + Quoted(*date) + " is no date YYYY-MM-DD between 1980 and 2099";
            return false;
        }
        settings.date = parsed;
    }
    if (const std::string* protect = get("DOSPC_PROTECT")) {
        for (char c : *protect) {
            const char letter = static_cast<char>(c & ~0x20);
            if (letter < 'A' || letter > 'Z') {
                error = named("DOSPC_PROTECT") + Quoted(*protect) + " is not a list of drive letters";
                return false;
            }
            settings.protect[letter - 'A'] = true;
        }
    }
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const std::string name = std::string("DOSPC_FREE_") + static_cast<char>('A' + drive);
        if (const std::string* free = get(name.c_str())) {
            std::uint64_t bytes = 0;
            if (!ParseNumber(*free, bytes)) {
                error = named(name) + Quoted(*free) + " is not a number of bytes (at most " +
                        std::to_string(kMaxSettingDigits) + " digits)";
                return false;
            }
            settings.freeBytes[drive] = bytes;
        }
    }
    if (const std::string* faults = get("DOSPC_FAULT")) {
        if (!faults->empty() && !ParseFaults(*faults, settings.faults)) {
            std::string ops;
            for (const char* op : kFaultOpNames) ops += std::string(ops.empty() ? "" : " ") + op;
            error = named("DOSPC_FAULT") + Quoted(*faults) + " is not a list of OP:N:CODE or OP@NAME:N:CODE (OP one of " +
                    ops + "; NAME the end of a DOS path, e.g. KHAVEN\\KH.EXE; N a call from 1; CODE 1 to 255, or cut)";
            return false;
        }
    }
    if (const std::string* emulator = get("DOSPC_DOS_EMULATOR")) {
        if (SplitEmulatorCommand(*emulator).empty()) {
            error = named("DOSPC_DOS_EMULATOR") + Quoted(*emulator) + " names no command, e.g. dosbox";
            return false;
        }
        settings.dosEmulator = *emulator;
        if (!CheckEmulator(settings, error)) return false;
    }
    if (const std::string* keys = get("DOSPC_KEYS")) {
        settings.scripted = true;
        std::string scriptError;
        if (!ParseKeyScript(*keys, settings.keySteps, scriptError)) {
            error = named("DOSPC_KEYS") + scriptError;
            return false;
        }
    }
    if (const std::string* summary = get("DOSPC_SUMMARY")) {
        if (*summary == "off") {
            settings.summary = false;
        } else if (*summary != "on") {
            error = named("DOSPC_SUMMARY") + Quoted(*summary) + " is neither on nor off";
            return false;
        }
    }
    const struct {
        const char* name;
        std::string& target;
    } outputs[] = {{"DOSPC_SCREEN", settings.screenFile}, {"DOSPC_TRACE", settings.traceFile}};
    for (const auto& output : outputs) {
        const std::string* file = get(output.name);
        if (!file || file->empty()) continue;
        if (!WritableFile(*file)) {
            error = named(output.name) + Quoted(*file) + " cannot be written";
            return false;
        }
        output.target = *file;
    }
    return true;
}

void StartMachineWith(ConsoleKind kind, int argc, char** argv, const ProgramAbout& about,
                      TerminalHostMaker makeTerminalHost) {
    SetProgram(about);
    const CommandLine line = AnswerArguments(kind, argc, argv);
    MakeTempDirectoryAbsolute();
    // An option takes the place of the same setting in the environment.
    std::map<std::string, std::string> values = EnvironmentSettings();
    for (const auto& [name, value] : line.values) values[name] = value;
    MachineSettings settings;
    std::string error;
    const StartRule rule = about.namesItsDrives ? StartRule::FirstDrive : StartRule::Required;
    if (!ParseSettings(values, settings, error, line.labels) || !BootMachine(settings, kind, rule, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(kSettingsExitCode);
    }
    std::unique_ptr<Host> host;
    if (settings.scripted) {
        host = CreateScriptedHost(settings.keySteps);
    } else {
        host = makeTerminalHost(kind, error);
        if (!host) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(kSettingsExitCode);
        }
    }
    AttachHost(std::move(host));
}
