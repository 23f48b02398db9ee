// Reading a DOSBox configuration: sections in square brackets, # and % comment lines, and the
// [autoexec] section's commands, of which MOUNT DRIVE PATH [-t dir|floppy|cdrom] [-u] and
// IMGMOUNT DRIVE FILE... [-t floppy|hdd|iso] [-fs fat|iso|none] [-size S,H,C,SECTORS] give
// drives; words are split at blanks, double quotes keep a path with blanks whole.
#include "machine/dosbox_conf.h"

#include <pwd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "machine/text.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The words of a command line: blanks part them, a double-quoted stretch is one word (without
// its quotes; an unclosed one runs to the end of the line).
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// MOUNT, mount.com, Z:\MOUNT.COM: the command's name in lower case without drive and extension.
std::string CommandName(std::string word) {
    word = LowerAscii(word);
    if (word.rfind("z:\\", 0) == 0) word.erase(0, 3);
    if (word.size() > 4 && word.compare(word.size() - 4, 4, ".com") == 0) word.resize(word.size() - 4);
    return word;
}

// "c" or "C:" as 'C'; none for anything else (a BIOS disk number, a second letter).
std::optional<char> DriveLetter(std::string_view word) {
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
    const char letter = UpperAscii(word[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    return letter;
}

// ~ and ~/PATH: the home directory of HOME; ~USER and ~USER/PATH: that user's. Unknown users
// and an unset HOME leave the path as it is.
std::string HomeExpanded(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const std::size_t slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? "" : path.substr(slash);
    if (user.empty()) {
        const char* home = std::getenv("HOME");
        return home && *home ? home + rest : path;
    }
    const struct passwd* entry = getpwnam(user.c_str());
    return entry && entry->pw_dir ? entry->pw_dir + rest : path;
}

// A DOS path below the folder of a drive mounted before: each name found in the folder in any
// case (its own case first); a name not there is taken as written, for the check to say so.
std::string HostPathInFolder(const std::string& folder, std::string_view dosPath) {
    std::filesystem::path host = folder;
    std::size_t at = 0;
    while (at <= dosPath.size()) {
        std::size_t end = dosPath.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = dosPath.size();
        const std::string name(dosPath.substr(at, end - at));
        at = end + 1;
        if (name.empty() || name == ".") continue;
        std::string found = name;
        std::error_code error;
        if (!std::filesystem::exists(host / name, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(host, error)) {
                if (SameIgnoringCase(entry.path().filename().string(), name)) {
                    found = entry.path().filename().string();
                    break;
                }
            }
        }
        host /= found;
    }
    return host.string();
}

class AutoexecReader {
public:
    explicit AutoexecReader(DosboxConf& conf) : conf_(conf) {}

    void Take(int line, std::string_view text) {
        std::string_view command = text;
        if (!command.empty() && command[0] == '@') command.remove_prefix(1);  // @ECHO OFF
        const std::vector<std::string> words = Words(command);
        const std::string name = words.empty() ? "" : CommandName(words[0]);
        ConfDrive drive;
        drive.line = line;
        drive.text = std::string(text);
        std::string why;
        if (name == "mount") {
            why = Mount(words, drive);
        } else if (name == "imgmount") {
            why = ImageMount(words, drive);
        } else {
            conf_.left.push_back({line, std::string(text), ""});
            return;
        }
        if (!why.empty()) {
            conf_.left.push_back({line, std::string(text), why});
            return;
        }
        if (!drive.paths.empty()) conf_.drives.push_back(drive);
    }

private:
    // The words of a command that are no switch, and the switches with their values.
    struct Parts {
        std::vector<std::string> plain;
        std::string type;
        std::string fileSystem;
        bool unmount = false;
    };

    static Parts Split(const std::vector<std::string>& words, bool image) {
        Parts parts;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string word = LowerAscii(words[i]);
            if (word.size() < 2 || word[0] != '-') {
                parts.plain.push_back(words[i]);
                continue;
            }
            // Switches with a value; any other is a flag that changes nothing the machine keeps
            // (-ioctl, -noioctl, -aspi, -ro ...).
            const bool valued = word == "-t" || word == "-size" || word == "-label" || word == "-freesize" ||
                                word == "-usecd" || (image && (word == "-fs" || word == "-ide"));
            const std::string value = valued && i + 1 < words.size() ? LowerAscii(words[++i]) : "";
            if (word == "-t") parts.type = value;
            if (word == "-fs") parts.fileSystem = value;
            if (word == "-u") parts.unmount = true;
        }
        return parts;
    }

    ConfDrive* Mounted(char letter) {
        for (ConfDrive& drive : conf_.drives) {
            if (drive.letter == letter) return &drive;
        }
        return nullptr;
    }

    // What a -u line does: the drive an earlier line mounted is gone again.
    std::string Unmount(const Parts& parts) {
        const std::optional<char> letter = parts.plain.empty() ? std::nullopt : DriveLetter(parts.plain[0]);
        if (!letter) return "no drive letter to unmount";
        for (auto it = conf_.drives.begin(); it != conf_.drives.end(); ++it) {
            if (it->letter == *letter) {
                conf_.drives.erase(it);
                return "";
            }
        }
        return "no drive " + std::string(1, *letter) + ": is mounted";
    }

    // A host path as DOSBox takes it: ~ first; a DOS path on a folder mounted before.
    std::string HostPath(const std::string& written) {
        if (written.size() >= 3 && written[1] == ':' && (written[2] == '\\' || written[2] == '/')) {
            if (const std::optional<char> letter = DriveLetter(written.substr(0, 2))) {
                const ConfDrive* drive = Mounted(*letter);
                if (drive && !drive->image) return HostPathInFolder(drive->paths[0], written.substr(3));
            }
        }
        return HomeExpanded(written);
    }

    std::string Mount(const std::vector<std::string>& words, ConfDrive& drive) {
        const Parts parts = Split(words, false);
        if (parts.unmount) return Unmount(parts);
        if (parts.plain.size() < 2) return "it mounts nothing";
        const std::optional<char> letter = DriveLetter(parts.plain[0]);
        if (!letter) return "no drive letter";
        if (!parts.type.empty() && parts.type != "dir" && parts.type != "floppy" && parts.type != "cdrom") {
            return "a drive of the type " + parts.type + ", which the machine has not";
        }
        if (Mounted(*letter)) return "drive " + std::string(1, *letter) + ": is mounted already";
        drive.letter = *letter;
        drive.cdrom = parts.type == "cdrom";
        drive.paths.push_back(HostPath(parts.plain[1]));
        return "";
    }

    std::string ImageMount(const std::vector<std::string>& words, ConfDrive& drive) {
        const Parts parts = Split(words, true);
        if (parts.unmount) return Unmount(parts);
        if (parts.plain.size() < 2) return "it mounts nothing";
        const std::optional<char> letter = DriveLetter(parts.plain[0]);
        if (!letter) return "no drive letter (a disk mounted by its number has no DOS drive)";
        if (parts.type == "iso" || parts.type == "cdrom" || parts.fileSystem == "iso") {
            return "a CD-ROM image, which the machine does not read";
        }
        if (parts.fileSystem == "none") return "an image mounted without its file system";
        if (!parts.type.empty() && parts.type != "floppy" && parts.type != "hdd") {
            return "an image of the type " + parts.type + ", which the machine has not";
        }
        if (parts.plain.size() > 2 && *letter > 'B') return "several images, and only A: and B: take a list";
        if (Mounted(*letter)) return "drive " + std::string(1, *letter) + ": is mounted already";
        drive.letter = *letter;
        drive.image = true;
        for (std::size_t i = 1; i < parts.plain.size(); ++i) drive.paths.push_back(HostPath(parts.plain[i]));
        return "";
    }

    DosboxConf& conf_;
};

}  // namespace

DosboxConf ReadDosboxConf(std::string_view text) {
    DosboxConf conf;
    AutoexecReader autoexec(conf);
    bool inAutoexec = false;
    bool inSection = false;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        const std::string_view line = Trimmed(raw);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            inSection = true;
            inAutoexec = close != std::string_view::npos && LowerAscii(Trimmed(line.substr(1, close - 1))) == "autoexec";
            if (!inAutoexec) conf.sections += std::string(Trimmed(raw)) + "\n";
            continue;
        }
        if (!inSection) continue;  // DOSBox reads nothing before the first section
        if (!inAutoexec) {
            conf.sections += std::string(raw.substr(0, raw.find_last_not_of('\r') + 1)) + "\n";
            continue;
        }
        if (line.empty() || line.front() == '#' || line.front() == '%') continue;
        autoexec.Take(number, line);
    }
    return conf;
}
