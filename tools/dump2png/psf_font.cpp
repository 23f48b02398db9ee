// PC console fonts in the PSF formats, as Debian's console-setup ships them (gzip-compressed):
// version 1 (8 pixels wide, 256 or 512 glyphs, 16-bit Unicode table) and version 2 (any width,
// UTF-8 Unicode table).
#include <zlib.h>

#include <algorithm>

#include "dump2png/dump2png.h"

namespace dump2png {

// gzopen also reads files that are not compressed, passing their bytes through unchanged, so both
// kinds of font take this path.
static bool ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    std::uint8_t block[65536];
    int n = 0;
    while ((n = gzread(in, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + n);
    gzclose(in);
    // gzread returns 0 at the end of the data and a negative number on an error, so n tells a
    // complete read from a broken one.
    return n == 0;
}

// Reads a little-endian number; the caller must make sure that four bytes exist at the offset. The
// top byte is made unsigned before the shift, because a value of 0x80 or more would otherwise
// reach the sign bit of an int.
static std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// One UTF-8 character at b[at]; at moves past it.
static char32_t Utf8(const std::vector<std::uint8_t>& b, std::size_t& at) {
    // The caller must ensure that at is inside the data, as this first read is unchecked.
    std::uint8_t lead = b[at++];
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. E2 95 90 gives 2, then 0x95, then 0x2550.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra && at < b.size(); ++i) cp = (cp << 6) | (b[at++] & 0x3F);
    return cp;
}

static bool LoadPsf1(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
    std::uint8_t mode = b[2];
    font.width = 8;
    font.height = b[3];
    font.bytesPerRow = 1;
    std::size_t count = (mode & 0x01) ? 512 : 256;
    std::size_t glyphBytes = count * static_cast<std::size_t>(font.height);
    // Four header bytes come before the glyphs, so 256 glyphs of height 16 need at least 4 + 4,096
    // bytes.
    if (b.size() < 4 + glyphBytes) {
        error = "font file is cut short";
        return false;
    }
    font.glyphs.assign(b.begin() + 4, b.begin() + 4 + static_cast<std::ptrdiff_t>(glyphBytes));
    if (!(mode & 0x02)) {  // no table: glyph i is code point i
        for (std::size_t i = 0; i < count; ++i) font.unicode.push_back({static_cast<char32_t>(i), static_cast<int>(i)});
        return true;
    }
    // Per glyph: 16-bit code points, 0xFFFE starts sequences (skipped), 0xFFFF ends the glyph.
    std::size_t at = 4 + glyphBytes;
    // A table that ends early is no error: the glyphs keep the code points read so far. A glyph
    // without any still has its end mark, which keeps the glyph number in step with the table.
    for (std::size_t glyph = 0; glyph < count && at + 1 < b.size(); ++glyph) {
        bool inSequence = false;
        while (at + 1 < b.size()) {
            std::uint16_t v = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
            at += 2;
            if (v == 0xFFFF) break;
            // The flag is cleared only for the next glyph, so everything from the first sequence
            // mark to the end mark is skipped.
            if (v == 0xFFFE) inSequence = true;
            else if (!inSequence) font.unicode.push_back({v, static_cast<int>(glyph)});
        }
    }
    return true;
}

static bool LoadPsf2(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
    if (b.size() < 32) {
        error = "font file is cut short";
        return false;
    }
    std::uint32_t headerSize = U32(b, 8), flags = U32(b, 12), count = U32(b, 16), charSize = U32(b, 20);
    font.height = static_cast<int>(U32(b, 24));
    font.width = static_cast<int>(U32(b, 28));
    // A row is rounded up to whole bytes: 8 pixels take 1 byte, 9 to 16 take 2.
    font.bytesPerRow = (font.width + 7) / 8;
    std::size_t glyphBytes = static_cast<std::size_t>(count) * charSize;
    // The stated glyph size must agree with the one worked out from width and height, since glyphs
    // are stored back to back and found by that size.
    if (charSize != static_cast<std::uint32_t>(font.bytesPerRow * font.height) || b.size() < headerSize + glyphBytes) {
        error = "font file is damaged";
        return false;
    }
    font.glyphs.assign(b.begin() + headerSize, b.begin() + static_cast<std::ptrdiff_t>(headerSize + glyphBytes));
    if (!(flags & 0x01)) {
        for (std::uint32_t i = 0; i < count; ++i) font.unicode.push_back({static_cast<char32_t>(i), static_cast<int>(i)});
        return true;
    }
    // Per glyph: UTF-8 characters, 0xFE starts sequences (skipped), 0xFF ends the glyph.
    std::size_t at = headerSize + glyphBytes;
    for (std::uint32_t glyph = 0; glyph < count && at < b.size(); ++glyph) {
        bool inSequence = false;
        while (at < b.size()) {
            // The bytes 0xFE and 0xFF never occur in UTF-8, so testing for them before decoding
            // cannot mistake part of a character for a mark.
            if (b[at] == 0xFF) {
                ++at;
                break;
            }
            if (b[at] == 0xFE) {
                inSequence = true;
                ++at;
                continue;
            }
            // Characters inside a sequence are decoded too, although they are dropped, because
            // decoding is what moves at forward.
            char32_t cp = Utf8(b, at);
            if (!inSequence) font.unicode.push_back({cp, static_cast<int>(glyph)});
        }
    }
    return true;
}

bool LoadFont(const std::string& path, Font& font, std::string& error) {
    std::vector<std::uint8_t> b;
    if (!ReadAll(path, b) || b.size() < 4) {
        error = "cannot read font " + path;
        return false;
    }
    // Starts from an empty font, because the loaders append to the code point table and would
    // otherwise add to an earlier one.
    font = Font{};
    bool ok = false;
    if (b[0] == 0x36 && b[1] == 0x04)
        ok = LoadPsf1(b, font, error);
    else if (b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86)
        ok = LoadPsf2(b, font, error);
    else
        error = path + " is not a PSF font";
    if (!ok) return false;
    // The first glyph listed for a code point wins.
    std::stable_sort(font.unicode.begin(), font.unicode.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    return true;
}

int GlyphOf(const Font& font, char32_t cp) {
    // The binary search needs the table sorted by code point, as LoadFont leaves it. Among equal
    // code points it finds the first, and the stable sort has kept those in file order.
    auto it = std::lower_bound(font.unicode.begin(), font.unicode.end(), cp,
                               [](const auto& entry, char32_t value) { return entry.first < value; });
    // The search may stop at the end or at the next larger code point, so both are ruled out
    // before the glyph is returned.
    return it != font.unicode.end() && it->first == cp ? it->second : -1;
}

}  // namespace dump2png
