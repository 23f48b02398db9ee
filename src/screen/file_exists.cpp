// Whether a file can be opened. The open asks for reading and writing, as install's opens of
// existing files do, so a read-only file counts as missing. No result is left pending.
#include "installer/install_state.h"
#include "machine/dos.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t kMaxNameLength = 255;

}  // namespace

bool FileExists(std::string_view name) {
    DosFile file;
    FileOpen(file, Cut(std::string(name), kMaxNameLength), OpenAccess::ReadWrite);
    if (IoResult() != kDosOk) return false;
    FileClose(file);
    // A failing close must not surface later as some other operation's failure.
    IoResult();
    return true;
}
