// The screen-dump-to-PNG tool: code page 437 to Unicode, PC console fonts (PSF), the text
// adapter's picture of a 4,000-byte cell image, and a small PNG writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dump2png {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::size_t kDumpBytes = kColumns * kRows * 2;

// The Unicode character that code page 437 shows for a byte.
char32_t Cp437ToUnicode(std::uint8_t code);

struct Font {
    int width = 8;
    int height = 16;
    int bytesPerRow = 1;
    std::vector<std::uint8_t> glyphs;              // glyphCount x height x bytesPerRow
    std::vector<std::pair<char32_t, int>> unicode;  // code point to glyph, sorted
};

// Reads a PSF 1 or 2 font, gzip-compressed or not. False with error filled on failure.
bool LoadFont(const std::string& path, Font& font, std::string& error);
// The glyph for a code point, or -1 when the font has none.
int GlyphOf(const Font& font, char32_t cp);

// An image of palette indices.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;         // width x height
    std::vector<std::uint32_t> palette;       // 0xRRGGBB
};

struct RenderOptions {
    bool mono = false;  // a monochrome adapter's look: normal, bright, reverse, underline
    int scale = 1;
};

// Draws the 80x25 cells with the first font, taking a glyph it lacks from the next fonts of
// the same size; missing receives the codes none of them could show.
Picture Render(const std::uint8_t* cells, const std::vector<Font>& fonts, const RenderOptions& options,
               std::vector<std::uint8_t>& missing);

bool WritePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace dump2png
