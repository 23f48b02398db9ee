// Reading CONFIG.SYS whole and writing a new one through a scratch file on the same drive.
// Every call takes its result at once, so no failure is left pending for a later call.
#include "khfiles/config_file.h"

#include <array>
#include <cstdint>

#include "machine/dos.h"

namespace {

constexpr std::uint32_t kReadChunk = 4000;

// Closes the file; the result of a close is of no use here.
void CloseQuietly(DosFile& file) {
    FileClose(file);
    IoResult();
}

void DeleteQuietly(const std::string& path) {
    FileDelete(path);
    IoResult();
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
    return ReadConfig(path, stored) == ConfigIo::Ok && stored == text;
}

// Whether path can be opened now. A file that could not be opened earlier (a drive not ready
// then, a passing fault) may be there after all, and must not be emptied for a new one.
bool Opens(const std::string& path) {
    DosFile file;
    FileOpen(file, path, OpenAccess::Read);
    if (IoResult() != 0) return false;
    CloseQuietly(file);
    return true;
}

}  // namespace

std::string ConfigPath(char drive) { return std::string(1, drive) + ":\\config.sys"; }

std::string ScratchPath(char drive) { return std::string(1, drive) + ":\\CONFIG.$$$"; }

ConfigIo ReadConfig(const std::string& path, std::string& text) {
    DosFile file;
    FileOpen(file, path, OpenAccess::Read);
    if (IoResult() != 0) return ConfigIo::Missing;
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

ConfigIo PutConfigInPlace(const std::string& path, const std::string& scratch, std::string_view newText,
                          std::string_view oldText, bool hadOld) {
    ConfigIo result = WriteWhole(scratch, newText);
    if (result == ConfigIo::CreateFailed) return result;
    if (result == ConfigIo::Ok && !Holds(scratch, newText)) result = ConfigIo::WriteFailed;
    if (result == ConfigIo::Ok && !hadOld && Opens(path)) result = ConfigIo::ReadFailed;
    if (result != ConfigIo::Ok) {
        DeleteQuietly(scratch);
        return result;
    }
    result = WriteWhole(path, newText);
    if (result == ConfigIo::CreateFailed) {
        // Nothing was emptied: the file stands as it was.
        DeleteQuietly(scratch);
        return result;
    }
    if (result == ConfigIo::WriteFailed) {
        // The file is damaged. The old text needs only the room it had before, and the scratch
        // copy fitted beside it, so putting it back fits even on a full disk.
        bool restored = false;
        if (hadOld) {
            restored = WriteWhole(path, oldText) == ConfigIo::Ok;
        } else {
            FileDelete(path);
            restored = IoResult() == 0;
        }
        if (!restored) return result;
    }
    DeleteQuietly(scratch);
    return result;
}
