// Code page 437: control codes drawn as pictures, box and block pieces, the way back from
// typed characters, and UTF-8.
#include <gtest/gtest.h>

#include <set>

#include "machine/cp437.h"

namespace {

TEST(Cp437, BytesThatLibcTurnsIntoControlsAreGlyphs) {
    const struct {
        std::uint8_t code;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '}, {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'},
        {0x10, U'\u25BA'}, {0x1B, U'\u2190'}, {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'},
        {0x7F, U'\u2302'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(Cp437Glyph(c.code), c.glyph) << int(c.code);
}

TEST(Cp437, FramesBlocksAndLetters) {
    const struct {
        std::uint8_t code;
        char32_t glyph;
    } cases[] = {
        {'A', U'A'}, {'~', U'~'},
        {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'},
        {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'},
        {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'}, {0xDF, U'\u2580'},
        {0x81, U'\u00FC'}, {0x9E, U'\u20A7'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
        {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(Cp437Glyph(c.code), c.glyph) << int(c.code);
}

// Every byte but the two blanks has a glyph of its own, so a typed character finds its byte.
TEST(Cp437, AllGlyphsDistinctAndFoundAgain) {
    std::set<char32_t> seen;
    for (int code = 1; code < 255; ++code) {
        const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(glyph).second) << "twice: " << code;
        if (code != 0x20) {
            EXPECT_EQ(Cp437FromGlyph(glyph), code);
        }
    }
    EXPECT_EQ(Cp437FromGlyph(U'\u20AC'), -1);  // the euro sign is not on the code page
}

TEST(Cp437, Utf8Encoding) {
    std::string text;
    AppendUtf8(text, U'A');
    AppendUtf8(text, U'\u00FC');
    AppendUtf8(text, U'\u2554');
    AppendUtf8(text, U'\U0001F600');
    EXPECT_EQ(text, "A\xC3\xBC\xE2\x95\x94\xF0\x9F\x98\x80");
}

}  // namespace
