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

std::string ConfigPath(char drive) { return std::string(1, drive) + ":\\config.sys"; }
// The new text while it is written and checked.
std::string ScratchPath(char drive) { return std::string(1, drive) + ":\\CONFIG.$$$"; }
// The old text while the new one takes its name.
std::string BackupPath(char drive) { return std::string(1, drive) + ":\\CONFIG.$$B"; }

// DOS finds no such file, or no directory on its way.
bool NotThere(std::uint16_t code) { return code == kDosFileNotFound || code == kDosPathNotFound; }

// Closes the file; the result of a close is of no use here.
void CloseQuietly(DosFile& file) {
    FileClose(file);
    IoResult();
}

// Opens and reads a whole file.
ConfigIo ReadWhole(const std::string& path, std::string& text) {
    DosFile file;
    FileOpen(file, path, OpenAccess::Read);
    const std::uint16_t code = IoResult();
    if (NotThere(code)) return ConfigIo::Missing;
    if (code == kDosInvalidDrive) return ConfigIo::NoDrive;
    if (code != kDosOk) return ConfigIo::ReadFailed;
    text.clear();
    std::array<char, kReadChunk> chunk{};
    while (true) {
        const std::uint32_t got = FileRead(file, chunk.data(), kReadChunk);
        if (IoResult() != 0) {
            CloseQuietly(file);
            return ConfigIo::ReadFailed;
        }
        if (got == 0) break;
        text.append(chunk.data(), got);
    }
    CloseQuietly(file);
    return ConfigIo::Ok;
}

// Creates (or empties) path and writes text to it whole.
ConfigIo WriteWhole(const std::string& path, std::string_view text) {
    DosFile file;
    FileCreate(file, path);
    if (IoResult() != 0) return ConfigIo::CreateFailed;
    const std::uint32_t written = FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size()));
    const bool complete = IoResult() == 0 && written == text.size();
    CloseQuietly(file);
    return complete ? ConfigIo::Ok : ConfigIo::WriteFailed;
}

// Whether path holds exactly text.
bool Holds(const std::string& path, std::string_view text) {
    std::string stored;
    return ReadWhole(path, stored) == ConfigIo::Ok && stored == text;
}

// Whether the file may be written: one the user made read-only is not replaced either.
bool Writable(const std::string& path) {
    DosFile file;
    FileOpen(file, path, OpenAccess::Write);
    if (IoResult() != 0) return false;
    CloseQuietly(file);
    return true;
}

bool Renamed(const std::string& from, const std::string& to) {
    FileRename(from, to);
    return IoResult() == 0;
}

// Deletes a scratch or backup file; true when it is gone, or was never there.
bool Removed(const std::string& path) {
    FileDelete(path);
    const std::uint16_t code = IoResult();
    return code == kDosOk || NotThere(code);
}

}  // namespace

ConfigIo ReadConfig(char drive, std::string& text) {
    const std::string config = ConfigPath(drive);
    ConfigIo result = ReadWhole(config, text);
    if (result == ConfigIo::Missing) {
        // An earlier run stopped between its renames: its old text comes back first.
        FileRename(BackupPath(drive), config);
        const std::uint16_t code = IoResult();
        if (code == kDosOk) {
            result = ReadWhole(config, text);
        } else if (!NotThere(code)) {
            return ConfigIo::ReadFailed;
        }
    } else if (result == ConfigIo::Ok && !Removed(BackupPath(drive))) {
        // Beside a CONFIG.SYS, a backup is only the text that file replaced.
        return ConfigIo::ReadFailed;
    }
    if (result != ConfigIo::Ok && result != ConfigIo::Missing) return result;
    if (!Removed(ScratchPath(drive))) return ConfigIo::ReadFailed;
    return result;
}

ConfigIo WriteConfig(char drive, std::string_view newText, bool replacing) {
    const std::string config = ConfigPath(drive);
    const std::string scratch = ScratchPath(drive);
    const std::string backup = BackupPath(drive);

    // CONFIG.SYS stays untouched until a complete copy of the new text is on the drive.
    ConfigIo result = WriteWhole(scratch, newText);
    if (result == ConfigIo::Ok && !Holds(scratch, newText)) result = ConfigIo::WriteFailed;
    if (result == ConfigIo::Ok && replacing && !Writable(config)) result = ConfigIo::CreateFailed;
    if (result == ConfigIo::Ok && replacing && !Renamed(config, backup)) result = ConfigIo::WriteFailed;
    if (result != ConfigIo::Ok) {
        Removed(scratch);
        return result;
    }
    // Without replacing, a CONFIG.SYS that turned up meanwhile makes this rename fail, and stays.
    if (!Renamed(scratch, config)) {
        // When the old text cannot go back either, both halves stay for the next run.
        if (replacing && !Renamed(backup, config)) return ConfigIo::WriteFailed;
        Removed(scratch);
        return ConfigIo::WriteFailed;
    }
    if (replacing && !Removed(backup)) return ConfigIo::WriteFailed;
    return ConfigIo::Ok;
}
