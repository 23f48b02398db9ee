// Whether a file can be opened, and whether it is there at all. The open asks for reading and
// writing, as install's opens of existing files do, so a read-only file cannot be opened. No
// result is left pending.
#include "installstate/install_state.h"
#include "machine/dos.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t kMaxNameLength = 255;

}  // namespace

std::uint16_t FileOpenCode(std::string_view name) {
    DosFile file;
    FileOpen(file, Cut(std::string(name), kMaxNameLength), OpenAccess::ReadWrite);
    const std::uint16_t code = IoResult();
    if (code != kDosOk) return code;
    FileClose(file);
    // A failing close must not surface later as some other operation's failure.
    IoResult();
    return kDosOk;
}

bool FileExists(std::string_view name) { return FileOpenCode(name) == kDosOk; }

bool FileIsThere(std::string_view name) {
    switch (FileOpenCode(name)) {
        case kDosFileNotFound:
        case kDosPathNotFound:
        case kDosInvalidDrive: return false;
        default: return true;
    }
}
