// Code page 437, the PC's character set, as Unicode glyphs, and the UTF-8 they are written in.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character a PC shows for a code page 437 byte (0x00 and 0xFF show blank).
char32_t Cp437Glyph(std::uint8_t code);
// The code page 437 byte whose glyph is ch, or -1 when the code page has none.
int Cp437FromGlyph(char32_t ch);

// Appends ch to out in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);
