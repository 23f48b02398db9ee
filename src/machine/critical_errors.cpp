// Critical errors (write-protected disk, drive not ready, device faults). A program with its own
// handler sees the call fail with 150 + the error number; without one, DOS asks the user.
#include "machine/console.h"
#include "machine/core.h"
#include "machine/keyboard.h"

namespace {

const char* CriticalText(std::uint16_t code) {
    switch (code) {
        case kDosWriteProtected: return "Write protect error";
        case kDosDriveNotReady: return "Not ready";
        case kDosWriteFault: return "Write fault error";
        case kDosReadFault: return "Read fault error";
        default: return "General failure";
    }
}

}  // namespace

void InstallCriticalErrorHandler() { TheMachine().criticalHandler = true; }

bool CriticalError(std::uint16_t code, int drive, bool writing) {
    TraceLine("critical error " + std::to_string(code) + " on " + DriveLetterName(drive));
    if (TheMachine().criticalHandler) return false;
    ConsoleWrite(std::string(CriticalText(code)) + (writing ? " writing drive " : " reading drive ") +
                 static_cast<char>('A' + drive) + "\r\nAbort, Retry, Fail?");
    while (true) {
        const std::uint8_t key = ReadKey();
        const char answer = static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
        if (answer != 'A' && answer != 'R' && answer != 'F') continue;
        ConsoleWrite(std::string(1, static_cast<char>(key)) + "\r\n");
        if (answer == 'A') {
            TheMachine().endKind = EndKind::Abort;
            Halt(kAbortExitCode);
        }
        return answer == 'R';
    }
}
