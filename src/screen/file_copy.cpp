// Byte-for-byte file copy. A source that cannot be opened is reported on row 10 and left in
// installError for the caller to act on; so is a target the disk could not take in full. Any
// other failure once the source is open stops the program with a run-time error.
#include <cstdint>

#include "installer/install_state.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t kMaxNameLength = 64;
constexpr std::uint32_t kCopyBufferBytes = 2048;
constexpr std::uint16_t kDiskWriteError = 101;
constexpr int kReportRow = 10;

// Copies the open source into the open target. False when the target took fewer bytes than
// it was handed, which is how a full disk shows.
bool CopyContents(DosFile& from, DosFile& to) {
    std::uint8_t buffer[kCopyBufferBytes];
    for (;;) {
        const std::uint32_t got = FileRead(from, buffer, kCopyBufferBytes);
        CheckIoResult();
        if (got == 0) return true;
        const std::uint32_t put = FileWrite(to, buffer, got);
        CheckIoResult();
        if (put < got) return false;
    }
}

}  // namespace

// Nothing waits for a key: the caller decides what follows.
void ReportFileFailure(std::string_view name, std::uint16_t code, std::string_view consequence) {
    const std::string shown = Cut(std::string(name), kMaxNameLength);
    ClrScr();
    GotoXY(1, kReportRow);
    ConsoleWrite(shown + " ");
    WriteIOErrorText(code);
    TellLastScreen({"the screen says \"" + shown + " " + std::string(IOErrorText(code)) + "\"", std::string(name), code,
                    std::string(consequence)});
}

void CopyFile(std::string_view source, std::string_view target) {
    const std::string sourceName = Cut(std::string(source), kMaxNameLength);
    const std::string targetName = Cut(std::string(target), kMaxNameLength);

    DosFile from;
    FileOpen(from, sourceName, OpenAccess::ReadWrite);
    state.installError = static_cast<std::int16_t>(IoResult());
    if (state.installError != 0) {
        ReportFileFailure(sourceName, static_cast<std::uint16_t>(state.installError));
        return;
    }

    // Creating the target would empty the source when both are one file; it is already a copy.
    if (SameFile(sourceName, targetName)) {
        FileClose(from);
        CheckIoResult();
        return;
    }

    DosFile to;
    FileCreate(to, targetName);
    CheckIoResult();
    const bool complete = CopyContents(from, to);
    FileClose(from);
    CheckIoResult();
    FileClose(to);
    CheckIoResult();

    if (!complete) {
        state.installError = kDiskWriteError;
        ReportFileFailure(targetName, kDiskWriteError);
    }
}
