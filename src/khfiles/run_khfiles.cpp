// The fixer's run: the introduction, the boot drive's letter, the read, the decision (no
// change, a replaced or an appended statement, a new file), the messages and the exit code.
#include <cstdint>
#include <string>

#include "khfiles/config_file.h"
#include "khfiles/config_text.h"
#include "khfiles/console_text.h"
#include "khfiles/khfiles.h"
#include "machine/dos.h"
#include "machine/keyboard.h"

namespace {

constexpr std::uint8_t kEsc = 27;

// The upper-case letter typed, or Esc. Other keys do nothing; an extended key (0 and its scan
// code) is passed over whole, so that a scan code never counts as a letter.
char ReadDriveLetter() {
    while (true) {
        const std::uint8_t key = ReadKey();
        if (key == 0) {
            ReadKey();
            continue;
        }
        if (key == kEsc || (key >= 'A' && key <= 'Z')) return static_cast<char>(key);
        if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 'A');
    }
}

[[noreturn]] void Fail(std::string_view message) {
    WriteLine(message);
    Halt(1);
}

[[noreturn]] void WriteNewConfig(char drive, std::string_view newText, bool created) {
    switch (WriteConfig(drive, newText, !created)) {
        case ConfigIo::Ok: break;
        case ConfigIo::CreateFailed: Fail(kCreateError);
        default: Fail(kReadWriteError);
    }
    WriteLine(created ? kFileCreated : kFileAdjusted);
    WriteRestartAdvice();
    Halt(0);
}

}  // namespace

void RunKhfiles() {
    WriteIntroduction();
    const char drive = ReadDriveLetter();
    if (drive == kEsc) {
        WriteLine("\n");
        Halt(0);
    }
    WriteText(std::string(1, drive));
    WriteLine("\n\n");

    std::string text;
    switch (ReadConfig(drive, text)) {
        case ConfigIo::Ok: break;
        case ConfigIo::Missing: WriteNewConfig(drive, kFilesStatement, true);
        // Nothing can be created where there is no drive.
        case ConfigIo::NoDrive: Fail(kCreateError);
        default: Fail(kReadWriteError);
    }

    const FilesMatch match = FindFilesStatement(text);
    if (!match.found) WriteNewConfig(drive, AppendStatement(text), false);
    if (ReadFilesValue(text, match.at + match.length) >= kFilesWanted) {
        WriteLine(kNoChangeNeeded);
        Halt(0);
    }
    WriteNewConfig(drive, ReplaceStatement(text, match.at), false);
}
