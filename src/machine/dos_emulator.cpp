// Handing a DOS program to a DOS emulator: the check at the start that a run could; the
// configuration that mounts the drives and the batch file that starts the program and records
// its ERRORLEVEL, both written into a private directory that the emulator mounts as a drive of
// its own; the run itself; reading the code and the emulator's words back.
#include "machine/dos_emulator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "machine/emulator_images.h"
#include "machine/scratch_dir.h"
#include "machine/text.h"

namespace {

constexpr std::uint16_t kDosFileNotFound = 2;
constexpr std::uint16_t kDosBadFormat = 11;
constexpr std::uint8_t kEndedMidRun = 255;  // as a DOS program ended by Ctrl-Break

// What the batch file leaves in the return file besides a number.
constexpr std::string_view kNotFoundMark = "NOSTART";  // the program was not in the directory
constexpr std::string_view kRunningMark = "RUN";       // written before the start, replaced after

// ---- Checked names -----------------------------------------------------------------------------

// Punctuation DOS allows in a name. The percent sign is left out: a batch file would read
// "%...%" as a variable.
bool DosNameCharacter(char ch) {
    constexpr std::string_view kPunctuation = "!#$&'()-@^_`{}~";
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) return true;
    return kPunctuation.find(ch) != std::string_view::npos;
}

// The upper-case form of an 8.3 name; none when it is no such name.
std::optional<std::string> CheckedDosName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && extension.empty()) return std::nullopt;
    std::string upper;
    for (char ch : name) {
        if (ch == '.' && upper.size() == base.size()) {
            upper += ch;
            continue;
        }
        if (!DosNameCharacter(ch)) return std::nullopt;
        upper += ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return upper;
}

// A host path goes into the configuration in double quotes, so it may hold neither a quote nor
// a line end; the emulator's batch reader would expand a percent sign.
bool QuotablePath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    for (unsigned char ch : path) {
        if (ch < 0x20 || ch == 0x7f || ch == '"' || ch == '%') return false;
    }
    return true;
}

std::optional<char> DriveLetter(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Y') return std::nullopt;
    return letter;
}

// Why the emulator cannot be handed a drive, in words that follow "drive L: "; "" when it can.
// An image it mounts as no image goes to it as a folder of its files (emulator_images.h).
std::string DriveProblem(const EmulatorDrive& drive) {
    if (!DriveLetter(drive.letter)) return "cannot be mounted in the emulator";
    if (!QuotablePath(drive.hostPath)) {
        return "cannot be handed to the emulator: its host path holds a double quote, a percent sign or a "
               "control character";
    }
    return "";
}

// The letter of the emulator's own drive: the highest below Z that no drive uses; 0 for none.
char PrivateLetter(const bool (&used)[26]) {
    for (char letter = 'Y'; letter >= 'C'; --letter) {
        if (!used[letter - 'A']) return letter;
    }
    return 0;
}

bool Executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return failed ? path : absolute.lexically_normal().string();
}

// "C:\KHAVEN\DATA" as the drive letter and the checked DOS path "\KHAVEN\DATA".
bool SplitStartDirectory(std::string_view start, char& letter, std::string& path) {
    if (start.size() < 3 || start[1] != ':' || start[2] != '\\') return false;
    const std::optional<char> drive = DriveLetter(start[0]);
    if (!drive) return false;
    letter = *drive;
    path = "\\";
    std::string_view rest = start.substr(3);
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('\\');
        const std::optional<std::string> part = CheckedDosName(rest.substr(0, slash));
        if (!part) return false;
        if (path.size() > 1) path += '\\';
        path += *part;
        rest = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
    }
    return true;
}

// A path as the configuration writes it, checked by QuotablePath first. (Messages quote with
// text.h's Quoted, which escapes what a line cannot hold.)
std::string ConfigQuoted(const std::string& path) { return "\"" + path + "\""; }

std::string MountLine(const EmulatorDrive& drive, char letter) {
    const std::string target = std::string(1, letter) + " " + ConfigQuoted(drive.hostPath);
    const bool diskette = letter == 'A' || letter == 'B';
    switch (drive.kind) {
        case MountKind::kFolder: {
            // The free space of a diskette in kilobytes, of a hard disk in megabytes.
            if (!diskette) {
                return "MOUNT " + target + (drive.freeKilobytes ? " -freesize " + std::to_string(*drive.freeKilobytes / 1024) : "");
            }
            const std::string free = drive.freeKilobytes ? " -freesize " + std::to_string(*drive.freeKilobytes) : "";
            return "MOUNT " + target + " -t floppy" + free;
        }
        case MountKind::kDisketteImage: return "IMGMOUNT " + target + " -t floppy";
        case MountKind::kHardDiskImage:
            return "IMGMOUNT " + target + " -t hdd -size 512," + std::to_string(drive.sectorsPerTrack) + "," +
                   std::to_string(drive.heads) + "," + std::to_string(drive.cylinders);
        case MountKind::kImageOfFiles: break;  // handed as a folder, or refused before
    }
    return {};
}

// ---- The batch file ----------------------------------------------------------------------------

// DOS has no way to print ERRORLEVEL: "IF ERRORLEVEL N" holds for N and every code above it, so
// the tests go from 255 down and the first that holds jumps to the line that writes its number.
// The blank before ">" keeps a digit from reading as a handle number in shells that have those.
std::string ReturnCodeChain(const std::string& returnFile) {
    std::string chain;
    for (int code = 255; code >= 1; --code) {
        chain += "IF ERRORLEVEL " + std::to_string(code) + " GOTO R" + std::to_string(code) + "\r\n";
    }
    chain += "ECHO 0 >" + returnFile + "\r\nGOTO END\r\n";
    for (int code = 255; code >= 1; --code) {
        chain += ":R" + std::to_string(code) + "\r\nECHO " + std::to_string(code) + " >" + returnFile +
                 "\r\nGOTO END\r\n";
    }
    return chain;
}

// ---- Reading the result back ------------------------------------------------------------------

// The return file's text, found by any case of its name (the emulator picks the host case).
std::optional<std::string> ReadReturnFile(const std::string& privateDir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(privateDir, error)) {
        const std::string name = entry.path().filename().string();
        if (CheckedDosName(name) != std::string(kReturnFile)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        // A DOS ECHO ends its line with CR LF; some shells add a blank or an end-of-file mark.
        constexpr std::string_view kLineEnd = " \t\r\n\x1a";
        while (!text.empty() && kLineEnd.find(text.back()) != std::string_view::npos) text.pop_back();
        return text;
    }
    return std::nullopt;
}

// What the emulator wrote, as much as the trace takes of it, and how much in all.
void ReadOutput(const std::string& path, EmulatorResult& result) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0) result.outputBytes = static_cast<std::uint64_t>(st.st_size);
    result.output.resize(static_cast<std::size_t>(std::min<std::uint64_t>(result.outputBytes, kOutputKept)));
    std::size_t got = 0;
    while (got < result.output.size()) {
        const ssize_t n = read(fd, result.output.data() + got, result.output.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    result.output.resize(got);
    close(fd);
}

std::optional<std::uint8_t> ParseCode(const std::string& text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int code = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        code = code * 10 + (ch - '0');
    }
    if (code > 255) return std::nullopt;
    return static_cast<std::uint8_t>(code);
}

EmulatorResult NotStarted(std::uint16_t code, std::string problem) {
    EmulatorResult result;
    result.startError = code;
    result.problem = std::move(problem);
    return result;
}

EmulatorResult ResultOfRun(const std::optional<std::string>& recorded, int status,
                           const std::string& command) {
    EmulatorResult result;
    if (recorded && *recorded == kNotFoundMark) {
        return NotStarted(kDosFileNotFound, "the emulator found no program to start");
    }
    if (recorded && *recorded == kRunningMark) {
        result.started = true;
        result.returnCode = kEndedMidRun;
        return result;
    }
    if (const std::optional<std::uint8_t> code = recorded ? ParseCode(*recorded) : std::nullopt) {
        result.started = true;
        result.returnCode = *code;
        return result;
    }
    if (status < 0) return NotStarted(kDosBadFormat, "cannot start " + command);
    return NotStarted(kDosBadFormat, command + " ended with status " + std::to_string(status) +
                                         " without running the program");
}

// ---- The private directory ----------------------------------------------------------------------

bool WriteNewFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

}  // namespace

ProgramKind KindOfProgram(std::string_view firstBytes) {
    if (firstBytes.empty()) return ProgramKind::kNone;
    if (firstBytes.substr(0, 4) == "\x7f" "ELF" || firstBytes.substr(0, 2) == "#!") return ProgramKind::kHost;
    return ProgramKind::kDos;
}

bool MakeEmulatorScripts(const EmulatorRun& run, const std::string& privateDir,
                         EmulatorScripts& scripts, std::string& problem) {
    bool used[26] = {};
    for (const EmulatorDrive& drive : run.drives) {
        if (const std::string why = DriveProblem(drive); !why.empty()) {
            problem = std::string("drive ") + drive.letter + ": " + why;
            return false;
        }
        if (drive.kind == MountKind::kImageOfFiles) {
            problem = std::string("drive ") + drive.letter + ": is an image the emulator mounts only as a folder of its "
                      "files, and they could not be copied out";
            return false;
        }
        const char letter = *DriveLetter(drive.letter);
        if (used[letter - 'A']) {
            problem = std::string("drive ") + letter + ": is given twice";
            return false;
        }
        used[letter - 'A'] = true;
    }
    char startDrive = 0;
    std::string startPath;
    if (!SplitStartDirectory(run.startDirectory, startDrive, startPath)) {
        problem = "the start directory is no DOS path of 8.3 names";
        return false;
    }
    if (!used[startDrive - 'A']) {
        problem = std::string("the start drive ") + startDrive + ": is not mounted";
        return false;
    }
    const std::optional<std::string> program = CheckedDosName(run.program);
    if (!program) {
        problem = "the program's name is no 8.3 DOS name";
        return false;
    }
    if (!QuotablePath(privateDir)) {
        problem = "the temporary directory cannot be handed to the emulator";
        return false;
    }
    const char privateDrive = PrivateLetter(used);
    if (privateDrive == 0) {
        problem = "every drive letter is taken: none is left for the emulator's own files";
        return false;
    }

    const std::string privateRoot = std::string(1, privateDrive) + ":\\";
    std::string config = "# One run of a DOS program; the machine removes this directory after it.\n";
    // The user's sections first; the [autoexec] is the run's alone.
    config += run.sections;
    if (!config.empty() && config.back() != '\n') config += '\n';
    config += "[autoexec]\n@ECHO OFF\n";
    for (const EmulatorDrive& drive : run.drives) config += MountLine(drive, *DriveLetter(drive.letter)) + "\n";
    config += MountLine({privateDrive, privateDir, MountKind::kFolder}, privateDrive) + "\n";
    config += "CALL " + privateRoot + std::string(kBatchFile) + "\nEXIT\n";

    const std::string returnFile = privateRoot + std::string(kReturnFile);
    std::string batch = "@ECHO OFF\r\n";
    batch += std::string(1, startDrive) + ":\r\nCD " + startPath + "\r\n";
    batch += "IF NOT EXIST " + *program + " GOTO NOSTART\r\n";
    batch += "ECHO " + std::string(kRunningMark) + " >" + returnFile + "\r\n";
    batch += *program + "\r\n";
    batch += ReturnCodeChain(returnFile);
    batch += ":NOSTART\r\nECHO " + std::string(kNotFoundMark) + " >" + returnFile + "\r\n:END\r\n";

    scripts.privateDrive = privateDrive;
    scripts.config = std::move(config);
    scripts.batch = std::move(batch);
    return true;
}

std::vector<std::string> SplitEmulatorCommand(std::string_view command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < command.size()) {
        const std::size_t start = command.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = command.find_first_of(" \t", start);
        words.emplace_back(command.substr(start, end == std::string_view::npos ? end : end - start));
        at = end == std::string_view::npos ? command.size() : end;
    }
    return words;
}

std::string FindEmulatorProgram(const std::string& name, std::string& problem) {
    if (name.find('/') != std::string::npos) {
        const std::string path = AbsolutePath(name);
        struct stat st {};
        if (Executable(path)) return path;
        problem = stat(path.c_str(), &st) != 0  ? "names no file"
                  : S_ISDIR(st.st_mode)         ? "is a directory, not a program"
                                                : "is not executable";
        return "";
    }
    // As the exec of a command looks it up: an empty entry of PATH is the working directory.
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/bin:/usr/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (Executable(candidate)) return AbsolutePath(candidate);
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    problem = "is found in no directory of PATH; install it, or name its program by its path";
    return "";
}

std::string EmulatorStartProblem(const std::vector<EmulatorDrive>& drives) {
    bool used[26] = {};
    for (const EmulatorDrive& drive : drives) {
        if (const std::string why = DriveProblem(drive); !why.empty()) {
            return std::string("DOSPC_DOS_EMULATOR: drive ") + drive.letter + ": " + why + " (" +
                   Quoted(drive.hostPath) + ")";
        }
        used[*DriveLetter(drive.letter) - 'A'] = true;
    }
    if (PrivateLetter(used) == 0) {
        return "DOSPC_DOS_EMULATOR: every drive letter from C: to Y: is mapped; none is left for the "
               "emulator's own files";
    }
    const std::optional<std::string> privateDir = MakeScratchDirectory("dospc-dos-");
    if (!privateDir) {
        return "DOSPC_DOS_EMULATOR: the emulator's private directory cannot be made in TMPDIR " + Quoted(ScratchBase());
    }
    RemoveScratchDirectory(*privateDir);
    if (!QuotablePath(*privateDir)) {
        return "DOSPC_DOS_EMULATOR: TMPDIR " + Quoted(ScratchBase()) +
               " cannot be handed to the emulator: it holds a double quote, a percent sign or a control character";
    }
    return "";
}

EmulatorResult RunInDosEmulator(const EmulatorRun& run, const EmulatorLauncher& launch) {
    std::vector<std::string> argv = run.command;
    if (argv.empty()) return NotStarted(kDosBadFormat, "no emulator command");
    const std::optional<std::string> privateDir = MakeScratchDirectory("dospc-dos-");
    if (!privateDir) return NotStarted(kDosBadFormat, "cannot make a temporary directory");

    EmulatorResult result;
    EmulatorScripts scripts;
    std::string problem;
    const std::string configPath = *privateDir + "/" + std::string(kConfigFile);
    EmulatorRun handed = run;
    const HandedImages images = HandOverImages(handed, *privateDir);
    if (!MakeEmulatorScripts(handed, *privateDir, scripts, problem)) {
        result = NotStarted(kDosBadFormat, problem);
    } else if (!WriteNewFile(configPath, scripts.config) ||
               !WriteNewFile(*privateDir + "/" + std::string(kBatchFile), scripts.batch)) {
        result = NotStarted(kDosBadFormat, "cannot write the emulator's files");
    } else {
        argv.push_back("-conf");
        argv.push_back(configPath);
        const std::string outputPath = *privateDir + "/" + std::string(kOutputFile);
        const int status = launch(argv, *privateDir, outputPath);
        TakeBackImages(images);
        result = ResultOfRun(ReadReturnFile(*privateDir), status, argv[0]);
        ReadOutput(outputPath, result);
    }
    RemoveScratchDirectory(*privateDir);
    return result;
}
