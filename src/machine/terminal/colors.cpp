// How a PC text attribute looks on a terminal: CGA colours as ANSI colours (16 where the
// terminal has them, bold for bright on 8), the monochrome adapter's few looks, the colour
// pairs of curses, the SGR text of a look, and the cursor's two shapes.
#include "machine/terminal/terminal.h"

namespace {

constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBrightBit = 0x08;

// Splits a 0-15 ANSI foreground for the depth: 8-colour terminals show bright as bold.
void SetForeground(CellLook& look, int ansi, ColorDepth depth) {
    if (depth == ColorDepth::Sixteen) {
        look.fg = static_cast<std::uint8_t>(ansi);
    } else {
        look.fg = static_cast<std::uint8_t>(ansi & 7);
        look.bold = look.bold || (ansi & 8) != 0;
    }
}

}  // namespace

int AnsiFromCga(int cga) { return kCgaToAnsi[cga & 7] | (cga & 8); }

CellLook ColorAttributeLook(std::uint8_t attribute, ColorDepth depth) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    CellLook look;
    look.blink = (attribute & kBlinkBit) != 0;
    if (depth == ColorDepth::None) {
        // Attributes only: a coloured background shows reversed, bright shows bold.
        look.fg = 7;
        look.bg = 0;
        look.bold = (fg & 8) != 0;
        look.reverse = bg != 0;
        look.invisible = fg == bg;
        return look;
    }
    SetForeground(look, AnsiFromCga(fg), depth);
    look.bg = static_cast<std::uint8_t>(AnsiFromCga(bg));
    if (depth == ColorDepth::Eight && look.fg == 0 && look.bg == 0) {
        // 8-colour terminals often have only 64 pairs, and pair 0 is the terminal's own
        // default: black on black borrows light grey's pair; dark grey shows light grey.
        look.fg = 7;
        look.invisible = !look.bold;
        look.bold = false;
    }
    return look;
}

CellLook MonoAttributeLook(std::uint8_t attribute, ColorDepth depth) {
    const int fg = attribute & 0x07;
    const int bg = (attribute >> 4) & 0x07;
    const bool bright = (attribute & kBrightBit) != 0;
    CellLook look;
    look.bg = 0;
    if (fg == 0 && bg == 0) {
        // 0x00, 0x08, 0x80, 0x88: nothing shows.
        look.fg = 7;
        look.invisible = true;
        return look;
    }
    look.blink = (attribute & kBlinkBit) != 0;
    if (fg == 0 && bg == 7) {
        look.fg = 7;
        look.reverse = true;
        return look;
    }
    look.underline = fg == 1 && bg == 0;
    if (depth == ColorDepth::None) {
        look.fg = 7;
        look.bold = bright;
    } else {
        SetForeground(look, bright ? 15 : 7, depth);
    }
    return look;
}

int ColorPairNumber(const CellLook& look, ColorDepth depth) {
    switch (depth) {
        case ColorDepth::None: return 0;
        case ColorDepth::Eight: return look.bg * 8 + (look.fg & 7);
        case ColorDepth::Sixteen: return 1 + look.bg * 16 + (look.fg & 15);
    }
    return 0;
}

int ColorPairsNeeded(ColorDepth depth) {
    switch (depth) {
        case ColorDepth::None: return 0;
        case ColorDepth::Eight: return 8 * 8;
        case ColorDepth::Sixteen: return 1 + 8 * 16;
    }
    return 0;
}

std::string LookSgr(const CellLook& look, ColorDepth depth) {
    std::string sgr = "\x1b[0";
    if (look.bold) sgr += ";1";
    if (look.underline) sgr += ";4";
    if (look.blink) sgr += ";5";
    if (look.reverse) sgr += ";7";
    if (depth != ColorDepth::None) {
        const int fg = look.fg;
        sgr += fg < 8 ? ";3" + std::to_string(fg) : ";9" + std::to_string(fg - 8);
        sgr += ";4" + std::to_string(look.bg & 7);
    }
    sgr += 'm';
    return sgr;
}

CursorLook CursorShape(std::uint8_t startLine, std::uint8_t endLine, bool mono) {
    if (startLine & 0x20) return CursorLook::Hidden;
    const int start = startLine & 0x1F;
    const int end = endLine & 0x1F;
    const int cellLines = mono ? 14 : 8;
    // A cursor that wraps round (start below end) or covers more than half the cell is a block;
    // the usual 6-7 and 0x0C-0x0D shapes are underlines.
    if (start > end) return CursorLook::Block;
    return (end - start + 1) * 2 > cellLines ? CursorLook::Block : CursorLook::Underline;
}
