// The console: cells written at the BIOS cursor in the current attribute, the control
// characters of a DOS console, scrolling, numbers, and the stream console of khfiles.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "support/machine_testing.h"

namespace {

std::uint8_t* Screen() { return VideoMemory(kColorSegment); }
char CharAt(int x, int y) { return static_cast<char>(Screen()[((y - 1) * 80 + (x - 1)) * 2]); }
std::uint8_t AttrAt(int x, int y) { return Screen()[((y - 1) * 80 + (x - 1)) * 2 + 1]; }
std::string RowText(int y, int from, int length) {
    std::string text;
    for (int x = from; x < from + length; ++x) text += CharAt(x, y);
    return text;
}

TEST(Console, WritesAtTheCursorInTheCurrentColours) {
    StartMachineForTest();
    EXPECT_EQ(TextAttribute(), 0x07);
    TextColor(14);
    TextBackground(1);
    EXPECT_EQ(TextAttribute(), 0x1E);
    TextColor(15 + 128);  // blink rides on the foreground
    EXPECT_EQ(TextAttribute(), 0x9F);
    TextBackground(4);
    EXPECT_EQ(TextAttribute(), 0xCF);
    GotoXY(10, 5);
    ConsoleWrite("Hi");
    EXPECT_EQ(RowText(5, 10, 2), "Hi");
    EXPECT_EQ(AttrAt(10, 5), 0xCF);
    EXPECT_EQ(WhereX(), 12);
    EXPECT_EQ(WhereY(), 5);
    std::uint8_t row = 0, column = 0;
    BiosGetCursorPos(row, column);  // one cursor: the BIOS cursor
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 11);
    GotoXY(81, 1);  // off the screen: ignored
    GotoXY(1, 0);
    EXPECT_EQ(WhereX(), 12);
}

TEST(Console, ControlCharactersActAsOnADosConsole) {
    StartMachineForTest();
    GotoXY(5, 3);
    ConsoleWrite("abc\bX\rY\nZ");
    EXPECT_EQ(RowText(3, 1, 7), "Y   abX");
    EXPECT_EQ(CharAt(2, 4), 'Z');  // a bare line feed keeps the column
    GotoXY(79, 6);
    ConsoleWrite("123");  // wraps at the right edge
    EXPECT_EQ(RowText(6, 79, 2), "12");
    EXPECT_EQ(CharAt(1, 7), '3');
    GotoXY(1, 1);
    ConsoleWrite("\b");  // nothing left of column 1
    EXPECT_EQ(WhereX(), 1);
    BiosSetCursorPos(30, 90);  // below and right of the screen
    ConsoleWrite("x");
    EXPECT_EQ(CharAt(80, 24), 'x');  // written in the last cell, which then scrolled up
}

TEST(Console, ALineFeedOnTheLastRowScrollsInTheCurrentAttribute) {
    StartMachineForTest();
    GotoXY(1, 1);
    ConsoleWrite("top");
    GotoXY(1, 25);
    ConsoleWrite("bottom");
    TextBackground(2);
    ConsoleWriteLine();
    EXPECT_EQ(WhereY(), 25);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(RowText(24, 1, 6), "bottom");
    EXPECT_EQ(RowText(1, 1, 3), "   ");
    EXPECT_EQ(AttrAt(40, 25), 0x27);
    EXPECT_EQ(AttrAt(40, 24), 0x07);
}

TEST(Console, NumbersAndClearScreen) {
    StartMachineForTest();
    GotoXY(1, 2);
    ConsoleWriteNumber(42, 5);
    ConsoleWriteNumber(-7);
    ConsoleWriteNumber(123456, 3);
    EXPECT_EQ(RowText(2, 1, 13), "   42-7123456");
    TextColor(15);
    TextBackground(1);
    ClrScr();
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    EXPECT_EQ(CharAt(1, 2), ' ');
    EXPECT_EQ(AttrAt(80, 25), 0x1F);
}

TEST(Console, TheStreamConsoleWritesBytesToStandardOutput) {
    StartMachineForTest({}, ConsoleKind::Stream);
    ::testing::internal::CaptureStdout();
    ConsoleWrite("files=20\n\r\n");
    StdoutWriteChar('\x1a');
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "files=20\n\r\n\x1a");
    EXPECT_EQ(CharAt(1, 1), ' ');  // nothing reaches the screen
}

}  // namespace
