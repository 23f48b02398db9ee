// PC attributes on a terminal: CGA colours as ANSI colours at 16 and 8 colours, the monochrome
// adapter's looks, colour pairs, SGR text and the cursor shapes.
#include <gtest/gtest.h>

#include <set>

#include "machine/terminal/terminal.h"

namespace {

// Follows a PC attribute byte to what a terminal is told to show. An attribute and a colour depth
// give a CellLook, by colour rules or by the monochrome adapter's, and that look then yields a
// colour pair number or an SGR string. The depth has to be the same at both steps, because on 8
// colours brightness moves out of the colour number into bold. The cursor's start and end lines
// are turned into a shape separately. The tests share no state and can run in any order.
TEST(TerminalColors, CgaToAnsiSwapsRedAndBlue) {
    // CGA keeps blue in bit 0 and red in bit 2, ANSI the other way round; green and the bright bit
    // stay put. So 12 (1100, bright red) becomes 9 (1001), while 2 and 5 map to themselves.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int cga = 0; cga < 16; ++cga) EXPECT_EQ(AnsiFromCga(cga), expected[cga]) << cga;
}

TEST(TerminalColors, ColourAttributes) {
    const struct {
        std::uint8_t attribute;
        ColorDepth depth;
        // Expected colours are in ANSI numbering: 0x1E has foreground 14 and background 1, which
        // become 11 and 4. On 8 colours the 11 splits into 3 plus bold.
        int fg, bg;
        bool bold, blink, invisible;
    } cases[] = {
        {0x4F, ColorDepth::Sixteen, 15, 1, false, false, false},  // white on red
        {0x1E, ColorDepth::Sixteen, 11, 4, false, false, false},  // yellow on blue
        {0x06, ColorDepth::Sixteen, 3, 0, false, false, false},   // brown
        {0x08, ColorDepth::Sixteen, 8, 0, false, false, false},   // dark grey
        {0x9E, ColorDepth::Sixteen, 11, 4, false, true, false},   // bit 7 blinks
        {0x70, ColorDepth::Sixteen, 0, 7, false, false, false},
        {0x00, ColorDepth::Sixteen, 0, 0, false, false, false},
        {0x4F, ColorDepth::Eight, 7, 1, true, false, false},  // bright is bold on 8 colours
        {0x1E, ColorDepth::Eight, 3, 4, true, false, false},
        {0x07, ColorDepth::Eight, 7, 0, false, false, false},
        // No pair for black on black on 8 colours: light grey's, blank unless dark grey.
        {0x00, ColorDepth::Eight, 7, 0, false, false, true},
        {0x08, ColorDepth::Eight, 7, 0, false, false, false},
    };
    for (const auto& c : cases) {
        const CellLook look = ColorAttributeLook(c.attribute, c.depth);
        // The cast matters: a std::uint8_t would be streamed as a character, not a number.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute));
        EXPECT_EQ(look.fg, c.fg);
        EXPECT_EQ(look.bg, c.bg);
        EXPECT_EQ(look.bold, c.bold);
        EXPECT_EQ(look.blink, c.blink);
        EXPECT_EQ(look.invisible, c.invisible);
        // Even 0x70 is plain black on light grey here, colours 0 and 7, with no reverse flag.
        EXPECT_FALSE(look.reverse);
        EXPECT_FALSE(look.underline);
    }
}

TEST(TerminalColors, ColourAttributesWithoutColours) {
    const CellLook panel = ColorAttributeLook(0x1F, ColorDepth::None);
    EXPECT_TRUE(panel.reverse);
    EXPECT_TRUE(panel.bold);
    const CellLook plain = ColorAttributeLook(0x07, ColorDepth::None);
    EXPECT_FALSE(plain.reverse);
    EXPECT_FALSE(plain.invisible);
    // Foreground and background are both blue, so the text must stay hidden even where no colour
    // can be drawn.
    EXPECT_TRUE(ColorAttributeLook(0x11, ColorDepth::None).invisible);
}

TEST(TerminalColors, MonochromeAdapterLooks) {
    const struct {
        std::uint8_t attribute;
        int fg;
        bool bold, blink, underline, reverse, invisible;
    } cases[] = {
        {0x07, 7, false, false, false, false, false},   // normal
        {0x0F, 15, false, false, false, false, false},  // bright
        {0x70, 7, false, false, false, true, false},    // reverse
        {0xF0, 7, false, true, false, true, false},     // blinking reverse
        {0x01, 7, false, false, true, false, false},    // underline
        {0x09, 15, false, false, true, false, false},   // bright underline
        {0x87, 7, false, true, false, false, false},    // blinking
        {0x00, 7, false, false, false, false, true},    // nothing shows
        {0x08, 7, false, false, false, false, true},
        {0x88, 7, false, false, false, false, true},
        {0x1F, 15, false, false, false, false, false},  // colours mean nothing: bright
        {0x4E, 15, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const CellLook look = MonoAttributeLook(c.attribute, ColorDepth::Sixteen);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute));
        EXPECT_EQ(look.fg, c.fg);
        // Reverse video is carried by the flag alone: 0x70 keeps 7 on 0, and swapping the colours
        // as well would undo it.
        EXPECT_EQ(look.bg, 0);
        EXPECT_EQ(look.bold, c.bold);
        EXPECT_EQ(look.blink, c.blink);
        EXPECT_EQ(look.underline, c.underline);
        EXPECT_EQ(look.reverse, c.reverse);
        EXPECT_EQ(look.invisible, c.invisible);
    }
    // As with colour attributes, bright 15 becomes 7 plus bold when only 8 colours exist.
    const CellLook bright8 = MonoAttributeLook(0x0F, ColorDepth::Eight);
    EXPECT_EQ(bright8.fg, 7);
    EXPECT_TRUE(bright8.bold);
}

TEST(TerminalColors, PairsAreDistinctAndFit) {
    for (ColorDepth depth : {ColorDepth::Eight, ColorDepth::Sixteen}) {
        std::set<int> pairs;
        const int foregrounds = depth == ColorDepth::Sixteen ? 16 : 8;
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < foregrounds; ++fg) {
                // ColorAttributeLook turns this into an invisible 7 on 0. Leaving it out makes 63
                // combinations, which exactly fill pairs 1 to 63 of a 64-pair terminal.
                if (depth == ColorDepth::Eight && fg == 0 && bg == 0) continue;  // never asked for
                CellLook look;
                look.fg = static_cast<std::uint8_t>(fg);
                look.bg = static_cast<std::uint8_t>(bg);
                const int pair = ColorPairNumber(look, depth);
                // Curses keeps pair 0 for the terminal's default colours.
                EXPECT_GT(pair, 0);
                EXPECT_LT(pair, ColorPairsNeeded(depth));
                // insert reports false for a number already handed out, which would draw two looks
                // in the same colours.
                EXPECT_TRUE(pairs.insert(pair).second);
            }
        }
    }
    EXPECT_LE(ColorPairsNeeded(ColorDepth::Eight), 64);  // what TERM=xterm, linux, screen offer
    EXPECT_EQ(ColorPairNumber(CellLook{}, ColorDepth::None), 0);
}

// Each string starts with 0, so nothing carries over from the previous look. Flags come next, then
// foreground and background. Bright foregrounds count from 90, so 11 gives 93; without colours
// only the flags remain.
TEST(TerminalColors, SgrText) {
    EXPECT_EQ(LookSgr(ColorAttributeLook(0x1E, ColorDepth::Sixteen), ColorDepth::Sixteen), "\x1b[0;93;44m");
    EXPECT_EQ(LookSgr(ColorAttributeLook(0x9E, ColorDepth::Eight), ColorDepth::Eight), "\x1b[0;1;5;33;44m");
    EXPECT_EQ(LookSgr(ColorAttributeLook(0x06, ColorDepth::Sixteen), ColorDepth::Sixteen), "\x1b[0;33;40m");
    EXPECT_EQ(LookSgr(MonoAttributeLook(0x70, ColorDepth::Sixteen), ColorDepth::Sixteen), "\x1b[0;7;37;40m");
    EXPECT_EQ(LookSgr(MonoAttributeLook(0x01, ColorDepth::None), ColorDepth::None), "\x1b[0;4m");
}

// The number of lines alone does not decide: 4 to 7 is an underline, but 7 wrapping to 2 also
// covers four lines and is a block.
TEST(TerminalColors, CursorShapes) {
    const struct {
        std::uint8_t start, end;
        bool mono;
        CursorLook look;
    } cases[] = {
        {0x20, 0x00, false, CursorLook::Hidden},
        {0x26, 0x07, false, CursorLook::Hidden},  // bit 5 hides whatever the lines
        {0x06, 0x07, false, CursorLook::Underline},
        {0x0C, 0x0D, true, CursorLook::Underline},
        {0x00, 0x07, false, CursorLook::Block},
        {0x00, 0x0D, true, CursorLook::Block},
        {0x0B, 0x0D, true, CursorLook::Underline},
        {0x04, 0x07, false, CursorLook::Underline},  // half the cell
        {0x03, 0x07, false, CursorLook::Block},
        {0x07, 0x02, false, CursorLook::Block},  // wraps round the cell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CursorShape(c.start, c.end, c.mono), c.look) << int(c.start) << "-" << int(c.end);
    }
}

}  // namespace
