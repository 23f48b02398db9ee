// Byte-for-byte file copy, and the report of a failed file operation on row 10. A source that
// cannot be opened is reported and fails the copy, which the caller acts on; so is a target the
// disk could not take in full. Any other failure once the source is open stops the program with
// a run-time error.
#include <cstdint>

#include "installstate/install_state.h"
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
StepResult ReportFileFailure(std::string_view name, std::uint16_t code, std::string_view consequence) {
    const std::string shown = Cut(std::string(name), kMaxNameLength);
    ClrScr();
    GotoXY(1, kReportRow);
    ConsoleWrite(shown + " ");
    WriteIOErrorText(code);
    return {StepEnd::Failed,
            {"the screen says \"" + shown + " " + std::string(IOErrorText(code)) + "\"", std::string(name), code,
             std::string(consequence)}};
}

StepResult CopyFile(std::string_view source, std::string_view target) {
    const std::string sourceName = Cut(std::string(source), kMaxNameLength);
    const std::string targetName = Cut(std::string(target), kMaxNameLength);

    DosFile from;
    FileOpen(from, sourceName, OpenAccess::ReadWrite);
    if (const std::uint16_t code = IoResult(); code != 0) return ReportFileFailure(sourceName, code);

    // Creating the target would empty the source when both are one file; it is already a copy.
    if (SameFile(sourceName, targetName)) {
        FileClose(from);
        CheckIoResult();
        return {};
    }

    DosFile to;
    FileCreate(to, targetName);
    CheckIoResult();
    const bool complete = CopyContents(from, to);
    FileClose(from);
    CheckIoResult();
    FileClose(to);
    CheckIoResult();

    if (!complete) return ReportFileFailure(targetName, kDiskWriteError);
    return {};
}
