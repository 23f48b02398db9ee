// khfiles's texts: the introduction with its drive prompt, the restart advice, and the output
// of a text byte for byte on standard output.
#include "khfiles/console_text.h"

#include "machine/console.h"

namespace {

constexpr std::string_view kBanner = "         KHFILES  CONFIG.SYS FILES= fixer   (c) Coinhaven Software";

constexpr std::string_view kExplanation[] = {
    "    In order to run Coinhaven properly you must have a CONFIG.SYS file  ",
    "    which contains the statement FILES=20.  This program, KHFILES, will",
    "    check the CONFIG.SYS file on the drive that you start (boot) your",
    "    computer from for the proper FILES= statement.  For most users that",
    "    have a hard disk, this drive will be C.\n",
    "    If there is no CONFIG.SYS file, one will be created for you.  If you",
    "    do have a CONFIG.SYS file and the FILES=20 statement is missing or if",
    "    fewer than 20 files are specified,  your CONFIG.SYS will be modified",
    "    and the number of files will be set to 20.  If the FILES= statement is",
    "    already set to 20 or more files, the file will not be changed and you",
    "    will be returned to the DOS prompt.\n",
    "    If you start your computer from a floppy drive, insert your DOS disk",
    "    in that drive now.",
};

constexpr std::string_view kDrivePrompt = "    Press the letter of the drive your computer is started from: ";

constexpr std::string_view kRestartAdvice[] = {
    "    You should now restart (reboot) your computer.  This will allow the",
    "    new CONFIG.SYS file to take effect.  To do this, press and hold the",
    "    Ctrl, Alt, and Del keys.\n",
};

}  // namespace

void WriteText(std::string_view text) {
    for (char ch : text) StdoutWriteChar(ch);
}

void WriteLine(std::string_view text) {
    WriteText(text);
    WriteText("\r\n");
}

void WriteIntroduction() {
    // The bare line feeds push the banner down from wherever the DOS prompt left the cursor.
    WriteLine("\n\n\n\n\n\n");
    WriteLine(kBanner);
    WriteLine("\n");
    for (std::string_view line : kExplanation) WriteLine(line);
    WriteLine();
    WriteText(kDrivePrompt);
}

void WriteRestartAdvice() {
    for (std::string_view line : kRestartAdvice) WriteLine(line);
}
