// The picture a text adapter makes of the 80x25 cells: each cell's glyph in its foreground
// colour on its background colour, in the 16 colours of the colour adapter or the three
// intensities of the monochrome one.
#include "dump2png/dump2png.h"

namespace dump2png {

static const std::vector<std::uint32_t> kColorPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
static const std::vector<std::uint32_t> kMonoPalette = {0x000000, 0xAAAAAA, 0xFFFFFF};

// Look-alikes for code points a font may file under another name.
static char32_t Alternative(char32_t cp) {
    switch (cp) {
        case 0x00B5: return 0x03BC;  // micro sign / mu
        case 0x03B5: return 0x2208;  // epsilon / element of
        case 0x00DF: return 0x03B2;  // sharp s / beta
        case 0x2219: return 0x00B7;  // bullet operator / middle dot
        case 0x03A9: return 0x2126;  // omega / ohm sign
        case 0x03C6: return 0x00F8;  // phi / o with stroke
        case 0x25BA: return 0x25B6;  // right-pointing pointer / triangle
        case 0x25C4: return 0x25C0;  // left-pointing pointer / triangle
        default: return 0;
    }
}

struct CellLook {
    std::uint8_t fg = 7, bg = 0;
    bool underline = false;
};

// Bit 7 blinks; the picture shows the blinking text as it looks in its visible phase.
static CellLook Look(std::uint8_t attr, bool mono) {
    CellLook look;
    if (!mono) {
        look.fg = attr & 0x0F;
        look.bg = (attr >> 4) & 0x07;
        return look;
    }
    std::uint8_t fg = attr & 0x07, bg = (attr >> 4) & 0x07;
    if (fg == 0 && bg == 0) {
        look.fg = look.bg = 0;  // nothing shows
    } else if (fg == 0 && bg == 7) {
        look.fg = 0;  // reverse video
        look.bg = 1;
    } else {
        look.fg = (attr & 0x08) ? 2 : 1;
        look.bg = 0;
        look.underline = fg == 1;
    }
    return look;
}

// Shades and half blocks are drawn from their definition, as the adapter's own font has them:
// every font has them right that way, and some console fonts lack the half blocks.
static bool BlockPixel(std::uint8_t code, int x, int y, int width, int height, bool& on) {
    switch (code) {
        case 0xB0: on = (x % 4 == 0 && y % 2 == 0) || (x % 4 == 2 && y % 2 == 1); return true;
        case 0xB1: on = (x + y) % 2 == 0; return true;
        case 0xB2: on = !((x % 4 == 0 && y % 2 == 0) || (x % 4 == 2 && y % 2 == 1)); return true;
        case 0xDB: on = true; return true;
        case 0xDC: on = y >= height / 2; return true;
        case 0xDD: on = x < width / 2; return true;
        case 0xDE: on = x >= width / 2; return true;
        case 0xDF: on = y < height / 2; return true;
        default: return false;
    }
}

static bool GlyphPixel(const Font& font, int glyph, int x, int y) {
    std::size_t row = (static_cast<std::size_t>(glyph) * static_cast<std::size_t>(font.height) + static_cast<std::size_t>(y)) *
                      static_cast<std::size_t>(font.bytesPerRow);
    return (font.glyphs[row + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

// The first font (of those sized like the first) that has a glyph for cp or its look-alike.
static bool FindGlyph(const std::vector<Font>& fonts, char32_t cp, const Font*& font, int& glyph) {
    for (char32_t wanted : {cp, Alternative(cp)}) {
        if (wanted == 0) continue;
        for (const Font& f : fonts) {
            if (f.width != fonts[0].width || f.height != fonts[0].height) continue;
            glyph = GlyphOf(f, wanted);
            if (glyph >= 0) {
                font = &f;
                return true;
            }
        }
    }
    return false;
}

Picture Render(const std::uint8_t* cells, const std::vector<Font>& fonts, const RenderOptions& options,
               std::vector<std::uint8_t>& missing) {
    const Font& font = fonts[0];
    const int s = options.scale < 1 ? 1 : options.scale;
    Picture p;
    p.width = kColumns * font.width * s;
    p.height = kRows * font.height * s;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0);
    p.palette = options.mono ? kMonoPalette : kColorPalette;

    bool seen[256] = {};
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            std::uint8_t code = cells[(row * kColumns + col) * 2];
            CellLook look = Look(cells[(row * kColumns + col) * 2 + 1], options.mono);
            char32_t cp = Cp437ToUnicode(code);
            bool unused = false;
            bool block = BlockPixel(code, 0, 0, font.width, font.height, unused);
            bool blank = cp == 0x20 || cp == 0xA0 || block;
            const Font* source = nullptr;
            int glyph = -1;
            bool found = !blank && FindGlyph(fonts, cp, source, glyph);
            if (!blank && !found && !seen[code]) {
                seen[code] = true;
                missing.push_back(code);
            }
            for (int y = 0; y < font.height; ++y) {
                for (int x = 0; x < font.width; ++x) {
                    bool on = false;
                    if (block)
                        BlockPixel(code, x, y, font.width, font.height, on);
                    else if (found)
                        on = GlyphPixel(*source, glyph, x, y);
                    else if (!blank)  // a hollow box where the font has no glyph
                        on = (y == 2 || y == font.height - 3 || x == 1 || x == font.width - 2) && y >= 2 &&
                             y <= font.height - 3 && x >= 1 && x <= font.width - 2;
                    if (look.underline && y == font.height - 2) on = true;
                    std::uint8_t index = on ? look.fg : look.bg;
                    for (int dy = 0; dy < s; ++dy) {
                        std::size_t at = static_cast<std::size_t>((row * font.height + y) * s + dy) *
                                             static_cast<std::size_t>(p.width) +
                                         static_cast<std::size_t>((col * font.width + x) * s);
                        for (int dx = 0; dx < s; ++dx) p.pixels[at + static_cast<std::size_t>(dx)] = index;
                    }
                }
            }
        }
    }
    return p;
}

}  // namespace dump2png
