// Code page 437 on a terminal without UTF-8: the ASCII and line-drawing stand-ins for each
// byte, and plain ASCII for the line-drawing letters where not even line drawing is possible.
#include "machine/terminal/terminal.h"

namespace {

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

