// The texts shown to the user for I/O result codes: DOS errors below 100, the file layer's own
// codes from 100, and the critical errors from 150.
#include "machine/console.h"
#include "screen/screen.h"

namespace {

struct IoErrorText {
    std::uint16_t code;
    const char* text;
};

// The lookup scans the rows in turn, so codes may have gaps and need no order, but a second row
// with the same code would never be reached. Texts from 100 on begin with a blank of their own:
// after the blank ReportFileFailure adds, code 101 stands two blanks from the file name, code 5
// only one.
constexpr IoErrorText kIoErrorTexts[] = {
    {2, "File Not Found......."},
    {3, "Path Not Found......."},
    {4, "Too Many Open Files.."},
    {5, "File Access Denied..."},
    {6, "Invalid File Handle.."},
    {12, "Invalid File Acces Code.."},
    {15, "Invalid Drive Number.."},
    {16, "Cannot Remove Current Directory.."},
    {17, "Cannot Rename Accross Drives.."},
    {100, " Disk Read Error....."},
    {101, " Disk Write Error...."},
    {102, " File Not Assigned..."},
    {103, " File Not Open..."},
    {104, " File Not Open For Input..."},
    {105, " File Not open for Output..."},
    {106, " Invalid Numeric Format... "},
    {150, " Disk is Write-Protected..."},
    {151, " Unknown Unit ..."},
    {152, " Drive Not Ready..."},
    {153, " Unknown Command..."},
    {154, " CRC Error in data..."},
    {155, " Bad drive request structure length..."},
    {156, " Disk Seek Error..."},
    {157, " Unknown Media Type..."},
    {158, " Sector Not Found..."},
    {159, " Printer Out Of Paper..."},
    {160, " Device Write Fault..."},
    {161, " Device Read Fault..."},
    {162, " Hardware Failure..."},
};

constexpr const char* kUnknownIoErrorText = " Unknown I/O Error....";

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and nobody frees it.
std::string_view IOErrorText(std::uint16_t code) {
    for (const IoErrorText& entry : kIoErrorTexts) {
        if (entry.code == code) return entry.text;
    }
    // Gaps such as 18 end here, and so does 0, the code for success: test for failure before
    // asking for a text.
    return kUnknownIoErrorText;
}

// Uses the same lookup as the message ReportFileFailure puts in its StepResult, so the screen and
// that message agree.
void WriteIOErrorText(std::uint16_t code) { ConsoleWrite(IOErrorText(code)); }
