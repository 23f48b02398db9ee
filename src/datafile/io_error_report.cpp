// The full-screen report of a failed data-file operation: what failed, on which file and
// record; then install ends with exit code 1, leaving the report on the screen.
#include <string>

#include "datafile/datafile.h"
#include "installstate/install_state.h"
#include "machine/console.h"
#include "machine/heap.h"
#include "machine/machine.h"
#include "screen/screen.h"

namespace {

// What the report names, for the line at the end: "C:\KHAVEN\DATA\SAV0.DTA, record 0, and DOS
// error 5 ("File Access Denied...")". Codes from 100 are the file layer's own, no DOS errors.
std::string ReportWords(const DataFile& file, std::int16_t recordNo, std::uint16_t code) {
    std::string_view text = IOErrorText(code);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return "it names " + file.fileName + ", record " + std::to_string(recordNo) + ", and " +
           (code < 100 ? "DOS error " : "error ") + std::to_string(code) + " (\"" + std::string(text) + "\")";
}

}  // namespace

void DataFileCheck(DataFile& file, std::int16_t recordNo) {
    if (dataFileStatus == 0) return;
    Beep(880, 150, 1);
    SetConsoleAttr(0x0F);
    ClrScr();
    GotoXY(10, 10);
    SetConsoleAttr(0x4F);
    ConsoleWrite("Coinhaven I/O error ...");
    SetConsoleAttr(0x70);
    WriteIOErrorText(static_cast<std::uint16_t>(dataFileStatus));
    SetConsoleAttr(0x0A);
    GotoXY(10, 11);
    ConsoleWrite("File : " + file.fileName);
    SetConsoleAttr(0x0E);
    GotoXY(10, 12);
    ConsoleWrite("Record: " + std::to_string(recordNo));
    SetConsoleAttr(0x0F);
    GotoXY(10, 13);
    ConsoleWriteLine("Program aborted.....");
    const auto code = static_cast<std::uint16_t>(dataFileStatus);
    TellLastScreen({ReportWords(file, recordNo, code), file.fileName, code});
    ShowCursor();
    HeapRelease(state.heapMark);
    Halt(1);
}
