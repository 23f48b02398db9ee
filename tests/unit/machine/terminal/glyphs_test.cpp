// The stand-ins for code page 437 on terminals without UTF-8: line drawing for frames and
// blocks, ASCII for text.
#include <gtest/gtest.h>

#include "machine/terminal/terminal.h"

namespace {

TEST(TerminalGlyphs, FallbacksUseLineDrawingForFramesAndAsciiForText) {
    const struct {
        std::uint8_t code;
        char ascii;
        bool acs;
    } cases[] = {
        {'A', 'A', false}, {' ', ' ', false}, {0x00, ' ', false}, {0xFF, ' ', false},
        {0xC4, 'q', true}, {0xCD, 'q', true}, {0xB3, 'x', true}, {0xBA, 'x', true},
        {0xC9, 'l', true}, {0xBB, 'k', true}, {0xC8, 'm', true}, {0xBC, 'j', true},
        {0xDB, '0', true}, {0xB1, 'a', true}, {0xDC, 's', true}, {0xDF, 'o', true},
        {0x82, 'e', false}, {0x9A, 'U', false},
    };
    for (const auto& c : cases) {
        const GlyphFallback fallback = Cp437Fallback(c.code);
        EXPECT_EQ(fallback.ascii, c.ascii) << int(c.code);
        EXPECT_EQ(fallback.acs, c.acs) << int(c.code);
    }
    // Every line-drawing letter used has a plain stand-in of its own.
    for (int code = 0; code < 256; ++code) {
        const GlyphFallback fallback = Cp437Fallback(static_cast<std::uint8_t>(code));
        if (fallback.acs) EXPECT_NE(AcsAsAscii(fallback.ascii), '?') << code;
        else EXPECT_TRUE(fallback.ascii >= 0x20 && fallback.ascii < 0x7F) << code;
    }
}

}  // namespace
