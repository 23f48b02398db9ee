// Reading CONFIG.SYS whole and putting a new one in its place: the new text is written and read
// back under a scratch name, then the old file steps aside under a backup name, the scratch file
// takes the name CONFIG.SYS and the backup goes. DOS never lets a rename replace a file, so each
// step either happens whole or not at all. Every call takes its result at once, so no failure
// is left pending for a later call.
#include "khfiles/config_file.h"

#include <array>
#include <cstdint>

#include "machine/dos.h"

namespace {

constexpr std::uint32_t kReadChunk = 4000;
constexpr std::uint16_t kDiskWriteError = 101;  // the drive took only part of the text

std::string ConfigPath(char drive) { return std::string(1, drive) + ":\\config.sys"; }
// The new text while it is written and checked.
std::string ScratchPath(char drive) { return std::string(1, drive) + ":\\CONFIG.$$$"; }
// The old text while the new one takes its name.
std::string BackupPath(char drive) { return std::string(1, drive) + ":\\CONFIG.$$B"; }

// DOS finds no such file, or no directory on its way.
bool NotThere(std::uint16_t code) { return code == kDosFileNotFound || code == kDosPathNotFound; }

const ConfigResult kOk{};

ConfigResult Failed(ConfigIo io, const std::string& path, std::uint16_t code) { return {io, path, code}; }

// Closes the file; the result of a close is of no use here.
void CloseQuietly(DosFile& file) {
    FileClose(file);
    IoResult();
}

// Opens and reads a whole file.
ConfigResult ReadWhole(const std::string& path, std::string& text) {
    DosFile file;
    FileOpen(file, path, OpenAccess::Read);
    const std::uint16_t code = IoResult();
    if (NotThere(code)) return Failed(ConfigIo::Missing, path, code);
    if (code == kDosInvalidDrive) return Failed(ConfigIo::NoDrive, path, code);
    if (code != kDosOk) return Failed(ConfigIo::ReadFailed, path, code);
    text.clear();
    std::array<char, kReadChunk> chunk{};
    while (true) {
        const std::uint32_t got = FileRead(file, chunk.data(), kReadChunk);
        if (const std::uint16_t failed = IoResult()) {
            CloseQuietly(file);
            return Failed(ConfigIo::ReadFailed, path, failed);
        }
        if (got == 0) break;
        text.append(chunk.data(), got);
    }
    CloseQuietly(file);
    return kOk;
}

// Creates (or empties) path and writes text to it whole.
ConfigResult WriteWhole(const std::string& path, std::string_view text) {
    DosFile file;
    FileCreate(file, path);
    if (const std::uint16_t code = IoResult()) return Failed(ConfigIo::CreateFailed, path, code);
    const std::uint32_t written = FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size()));
    std::uint16_t code = IoResult();
    if (code == kDosOk && written != text.size()) code = kDiskWriteError;
    CloseQuietly(file);
    return code == kDosOk ? kOk : Failed(ConfigIo::WriteFailed, path, code);
}

// Whether path holds exactly text; a file read whole that holds something else is a short write.
ConfigResult Holds(const std::string& path, std::string_view text) {
    std::string stored;
    ConfigResult result = ReadWhole(path, stored);
    if (result.io != ConfigIo::Ok) result.io = ConfigIo::WriteFailed;
    if (result.io == ConfigIo::Ok && stored != text) result = Failed(ConfigIo::WriteFailed, path, kDiskWriteError);
    return result;
}

// Whether the file may be written: one the user made read-only is not replaced either.
ConfigResult Writable(const std::string& path) {
    DosFile file;
    FileOpen(file, path, OpenAccess::Write);
    if (const std::uint16_t code = IoResult()) return Failed(ConfigIo::CreateFailed, path, code);
    CloseQuietly(file);
    return kOk;
}

ConfigResult Renamed(const std::string& from, const std::string& to) {
    FileRename(from, to);
    const std::uint16_t code = IoResult();
    return code == kDosOk ? kOk : Failed(ConfigIo::WriteFailed, from, code);
}

// Deletes a scratch or backup file; Ok when it is gone, or was never there.
ConfigResult Removed(const std::string& path, ConfigIo failure) {
    FileDelete(path);
    const std::uint16_t code = IoResult();
    return code == kDosOk || NotThere(code) ? kOk : Failed(failure, path, code);
}

}  // namespace

ConfigResult ReadConfig(char drive, std::string& text) {
    const std::string config = ConfigPath(drive);
    ConfigResult result = ReadWhole(config, text);
    if (result.io == ConfigIo::Missing) {
        // An earlier run stopped between its renames: its old text comes back first.
        FileRename(BackupPath(drive), config);
        const std::uint16_t code = IoResult();
        if (code == kDosOk) {
            result = ReadWhole(config, text);
        } else if (!NotThere(code)) {
            return Failed(ConfigIo::ReadFailed, BackupPath(drive), code);
        }
    } else if (result.io == ConfigIo::Ok) {
        // Beside a CONFIG.SYS, a backup is only the text that file replaced.
        if (ConfigResult removed = Removed(BackupPath(drive), ConfigIo::ReadFailed); removed.io != ConfigIo::Ok) {
            return removed;
        }
    }
    if (result.io != ConfigIo::Ok && result.io != ConfigIo::Missing) return result;
    if (ConfigResult removed = Removed(ScratchPath(drive), ConfigIo::ReadFailed); removed.io != ConfigIo::Ok) {
        return removed;
    }
    return result;
}

ConfigResult WriteConfig(char drive, std::string_view newText, bool replacing) {
    const std::string config = ConfigPath(drive);
    const std::string scratch = ScratchPath(drive);
    const std::string backup = BackupPath(drive);

    // CONFIG.SYS stays untouched until a complete copy of the new text is on the drive.
    ConfigResult result = WriteWhole(scratch, newText);
    if (result.io == ConfigIo::Ok) result = Holds(scratch, newText);
    if (result.io == ConfigIo::Ok && replacing) result = Writable(config);
    if (result.io == ConfigIo::Ok && replacing) result = Renamed(config, backup);
    if (result.io != ConfigIo::Ok) {
        Removed(scratch, ConfigIo::WriteFailed);
        return result;
    }
    // Without replacing, a CONFIG.SYS that turned up meanwhile makes this rename fail, and stays.
    result = Renamed(scratch, config);
    if (result.io != ConfigIo::Ok) {
        // When the old text cannot go back either, both halves stay for the next run.
        if (replacing && Renamed(backup, config).io != ConfigIo::Ok) return result;
        Removed(scratch, ConfigIo::WriteFailed);
        return result;
    }
    if (replacing) return Removed(backup, ConfigIo::WriteFailed);
    return kOk;
}
