// The console: the CRT-style text console of the screen programs (it writes cells into video
// memory at the BIOS cursor) and DOS character I/O for the stream programs.
#pragma once

#include <cstdint>
#include <string_view>

// Screen console. Coordinates are 1-based, column first.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
void TextColor(std::uint8_t color);       // foreground 0..15, +128 blinks
void TextBackground(std::uint8_t color);  // background 0..7
std::uint8_t TextAttribute();             // the current console attribute
void ClrScr();                            // whole screen in the current attribute; cursor to (1, 1)
// Writes at the cursor and moves it; CR, LF (with scrolling at the bottom), BEL and BS act as on
// a DOS console. Every write is checked: a failure would be a run-time error.
void ConsoleWrite(std::string_view text);
void ConsoleWriteChar(char ch);
void ConsoleWriteNumber(long value, int width = 0);  // right-aligned in width columns
void ConsoleWriteLine(std::string_view text = {});   // text, then CR LF

// Stream console (DOS 02h): one byte to standard output, exactly as given.
void StdoutWriteChar(char ch);
