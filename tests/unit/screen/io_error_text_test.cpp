// The texts of the I/O result codes, written at the console cursor.
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

// The text the console shows for a code, written from (1, 1) with nothing after it.
std::string TextOf(std::uint16_t code) {
    // Clearing also homes the cursor, so each code's text starts at (1, 1) with nothing left over
    // from the code before it.
    ClrScr();
    WriteIOErrorText(code);
    std::string text;
    // WhereX() stands one past the last character written, so it marks the end of the text and
    // trailing blanks are kept, as the text of code 106 needs. A 21-character text leaves the
    // cursor in column 22 and the loop reads columns 1 to 21. Only row 1 is read.
    for (int x = 1; x < WhereX(); ++x) text += static_cast<char>(ScreenChar(x, 1));
    return text;
}

TEST(WriteIOErrorText, EveryCodeHasItsText) {
    BootColor();
    struct Case {
        std::uint16_t code;
        const char* text;
    };
    // The texts are compared character by character, so spelling, the number of dots and the
    // leading blank of the codes from 100 up all count. A change to a text in the program has to
    // be repeated here.
    const Case cases[] = {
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
        // codes outside the table
        {0, " Unknown I/O Error...."},
        {1, " Unknown I/O Error...."},
        {7, " Unknown I/O Error...."},
        {107, " Unknown I/O Error...."},
        {163, " Unknown I/O Error...."},
        {65535, " Unknown I/O Error...."},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.code), c.text) << c.code;
}

TEST(WriteIOErrorText, WritesAtTheCursorInTheConsoleColoursAndStaysOnTheLine) {
    BootColor();
    TextColor(14);
    TextBackground(1);
    GotoXY(10, 7);
    WriteIOErrorText(2);
    EXPECT_EQ(ScreenChar(10, 7), 'F');
    // The attribute holds the background in its high four bits and the foreground in the low four:
    // 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(ScreenAttr(10, 7), 0x1E);
    // The text for code 2 is 14 letters and blanks plus 7 dots, so the cursor moves 21 columns.
    EXPECT_EQ(WhereX(), 10 + 21);
    EXPECT_EQ(WhereY(), 7);
}

}  // namespace
