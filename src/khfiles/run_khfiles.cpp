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
#include "machine/machine.h"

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

// A message as the line at the end quotes it: without the blanks and line feeds around it.
std::string QuotedMessage(std::string_view message) {
    const std::size_t first = message.find_first_not_of(" \n");
    const std::size_t last = message.find_last_not_of(" \n");
    return "\"" + std::string(first == std::string_view::npos ? "" : message.substr(first, last - first + 1)) + "\"";
}

// The message, and for the end the call that failed.
[[noreturn]] void Fail(std::string_view message, const ConfigResult& result) {
    WriteLine(message);
    TellLastScreen({QuotedMessage(message), result.file, result.code});
    Halt(1);
}

[[noreturn]] void Finish(std::string_view message) {
    WriteLine(message);
    TellLastScreen({.words = QuotedMessage(message)});
    Halt(0);
}

[[noreturn]] void WriteNewConfig(char drive, std::string_view newText, bool created) {
    const ConfigResult result = WriteConfig(drive, newText, !created);
    switch (result.io) {
        case ConfigIo::Ok: break;
        case ConfigIo::CreateFailed: Fail(kCreateError, result);
        default: Fail(kReadWriteError, result);
    }
    WriteLine(created ? kFileCreated : kFileAdjusted);
    WriteRestartAdvice();
    TellLastScreen({.words = QuotedMessage(created ? kFileCreated : kFileAdjusted)});
    Halt(0);
}

}  // namespace

void RunKhfiles() {
    WriteIntroduction();
    const char drive = ReadDriveLetter();
    if (drive == kEsc) {
        WriteLine("\n");
        TellLastScreen({.words = "Esc at the question for the boot drive, before any drive was looked at"});
        Halt(0);
    }
    WriteText(std::string(1, drive));
    WriteLine("\n\n");

    std::string text;
    const ConfigResult read = ReadConfig(drive, text);
    switch (read.io) {
        case ConfigIo::Ok: break;
        case ConfigIo::Missing: WriteNewConfig(drive, kFilesStatement, true);
        // Nothing can be created where there is no drive.
        case ConfigIo::NoDrive: Fail(kCreateError, read);
        default: Fail(kReadWriteError, read);
    }

    const FilesMatch match = FindFilesStatement(text);
    if (!match.found) WriteNewConfig(drive, AppendStatement(text), false);
    if (ReadFilesValue(text, match.at + match.length) >= kFilesWanted) Finish(kNoChangeNeeded);
    WriteNewConfig(drive, ReplaceStatement(text, match.at), false);
}
