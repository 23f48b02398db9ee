// The last screen of a program, printed again after curses has let the terminal go (leaving
// curses takes its picture away), and the cursor on the line below it: the words on how the
// run ended and the shell prompt follow there, never inside the program's screen; a screen
// that shows nothing is left out.
#include "machine/cp437.h"
#include "machine/terminal/terminal.h"
#include "machine/video.h"

std::string FinalScreenText(const ScreenView& view, ColorDepth depth, bool utf8) {
    std::string text;
    for (int row = 0; row < kScreenRows; ++row) {
        CellLook current;
        bool started = false;
        for (int column = 0; column < kScreenColumns; ++column) {
            const std::uint8_t* cell = view.cells + (row * kScreenColumns + column) * 2;
            const CellLook look =
                view.mono ? MonoAttributeLook(cell[1], depth) : ColorAttributeLook(cell[1], depth);
            if (!started || !(look == current)) {
                text += LookSgr(look, depth);
                current = look;
                started = true;
            }
            const std::uint8_t code = look.invisible ? ' ' : cell[0];
            if (utf8) {
                AppendUtf8(text, Cp437Glyph(code));
            } else {
                const GlyphFallback fallback = Cp437Fallback(code);
                text += fallback.acs ? AcsAsAscii(fallback.ascii) : fallback.ascii;
            }
        }
        text += "\x1b[0m\r\n";
    }
    return text;
}

bool ScreenShowsNothing(const ScreenView& view) {
    for (int at = 0; at < kScreenBytes; at += 2) {
        const std::uint8_t code = view.cells[at];
        const CellLook look = view.mono ? MonoAttributeLook(view.cells[at + 1], ColorDepth::Sixteen)
                                        : ColorAttributeLook(view.cells[at + 1], ColorDepth::Sixteen);
        const bool blank = look.invisible || code == ' ' || code == 0 || code == 0xFF;
        if (!blank || look.bg != 0 || look.reverse || look.underline) return false;
    }
    return true;
}
