// Code page 437 on the terminal: the Unicode glyph of each of the 256 bytes (control codes
// included, since a PC draws them as pictures), the way back for typed characters, and the
// ASCII and line-drawing stand-ins for a terminal without UTF-8.
#include <array>

#include "machine/terminal_host.h"

namespace {

// Every byte as the PC's character generator draws it. 0x00 and 0xFF draw nothing.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Stand-ins for a terminal without UTF-8, 16 bytes a line. Where the mark line says A the
// character is a VT100 line-drawing letter (q horizontal, x vertical, l k m j corners, t u w v
// tees, n cross, 0 block, a shade, o and s top and bottom scan lines, ` diamond, ~ bullet,
// - . + , arrows, { pi, } pound, f degree, g plus-minus, y z less and greater or equal).
constexpr char kFallbackAscii[] =
    " oo*`**~#o#><dd*" "><|!PS_|-.+,L-^v"                                    // 00 10
    " !\"#$%&'()*+,-./" "0123456789:;<=>?" "@ABCDEFGHIJKLMNO" "PQRSTUVWXYZ[\\]^_"  // 20-50
    "`abcdefghijklmno" "pqrstuvwxyz{|}~^"                                    // 60 70
    "CueaaaaceeeiiiAA" "EaAooouuyOUc}YPf" "aiounNao?--24!<>"                 // 80 90 A0
    "aaaxuuukkuxkjjjk" "mvwtqnttmlvwtqnv" "vwwmmllnnjl0s00o"                 // B0 C0 D0
    "aBG{SsutFTOd8fen" "=gzy()/~f..vn2# ";                                   // E0 F0
constexpr char kFallbackMarks[] =
    "....A..A........" "........AAAA...."
    "................" "................" "................" "................"
    "................" "................"
    "................" "............A..." "................"
    "AAAAAAAAAAAAAAAA" "AAAAAAAAAAAAAAAA" "AAAAAAAAAAAAAAAA"
    "...A............" ".AAA....A.......";
static_assert(sizeof(kFallbackAscii) == 257 && sizeof(kFallbackMarks) == 257);

}  // namespace

char32_t Cp437Glyph(std::uint8_t code) { return kCp437[code]; }

int Cp437FromGlyph(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
    for (int code = 0; code < 256; ++code) {
        if (kCp437[code] == ch) return code;
    }
    return -1;
}

GlyphFallback Cp437Fallback(std::uint8_t code) {
    return GlyphFallback{kFallbackAscii[code], kFallbackMarks[code] == 'A'};
}

char AcsAsAscii(char acsLetter) {
    switch (acsLetter) {
        case 'q': return '-';
        case 'x': return '|';
        case 'l': case 'k': case 'm': case 'j':
        case 't': case 'u': case 'w': case 'v': case 'n': return '+';
        case '0': case 'a': return '#';
        case 'o': return '"';
        case 's': return '_';
        case '`': return '*';
        case '~': return 'o';
        case '-': return '^';
        case '.': return 'v';
        case '+': return '>';
        case ',': return '<';
        case '{': return 'p';
        case '}': return 'L';
        case 'f': return 'o';
        case 'g': return '+';
        case 'y': return '<';
        case 'z': return '>';
        default: return '?';
    }
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}
