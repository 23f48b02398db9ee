// The title screen: the textured backdrop, the title box with the block-letter logo, the
// version and notice lines, and the display question that decides colorMode.
#include <array>
#include <string>
#include <string_view>

#include "installer/installer.h"
#include "machine/console.h"
#include "machine/keyboard.h"
#include "machine/timing.h"
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

// The logo is drawn with '#' for a full block, '^' for an upper half block and '_' for a
// lower half block; each letter stands in its own column range of the 63-cell logo rows.
struct LogoLetter {
    int firstIndex;  // 0-based index in the logo row (screen column 9 + index)
    std::array<std::string_view, 5> rows;
};

constexpr std::array<LogoLetter, 9> kLogoLetters{{
    {0, {"_####", "#    ", "#    ", "#    ", "^####"}},               // C: columns 9-13
    {6, {"_###_", "#   #", "#   #", "#   #", "^###^"}},               // O: 15-19
    {13, {"#####", "  #  ", "  #  ", "  #  ", "#####"}},              // I: 22-26
    {19, {"##   ##", "###  ##", "## # ##", "##  ###", "##   ##"}},    // N: 28-34
    {27, {"##  ##", "##  ##", "######", "##  ##", "##  ##"}},         // H: 36-41
    {35, {"_####_", "##  ##", "######", "##  ##", "##  ##"}},         // A: 44-49
    {43, {"#   #", "#   #", "#   #", "^_ _^", " ^#^ "}},              // V: 52-56
    {50, {"######", "##    ", "##### ", "##    ", "######"}},         // E: 59-64
    {58, {"#   #", "##  #", "# # #", "#  ##", "#   #"}},              // N: 67-71
}};

constexpr int kLogoWidth = 63;

char LogoGlyph(char drawn) {
    switch (drawn) {
        case '#': return '\xDB';
        case '^': return '\xDF';
        case '_': return '\xDC';
        default: return ' ';
    }
}

std::string LogoRow(int row) {
    std::string text(kLogoWidth, ' ');
    for (const LogoLetter& letter : kLogoLetters) {
        std::string_view drawn = letter.rows[row];
        for (std::size_t i = 0; i < drawn.size(); ++i) text[letter.firstIndex + i] = LogoGlyph(drawn[i]);
    }
    return text;
}

constexpr std::string_view kNotice = "(c) Coinhaven Software  All Rights Reserved";
static_assert(kNotice.size() == 43);

// Rows 6 to 14 of the title box.
std::array<std::string, 9> TitleRows() {
    return {LogoRow(0),
            LogoRow(1),
            LogoRow(2),
            LogoRow(3),
            LogoRow(4),
            std::string(60, ' ') + "(r)",
            "Version 4.10  Program Installation",
            " ",
            std::string(kNotice)};
}

void DrawTitleBox() {
    Canvas& canvas = *state.screenBuf;
    CanvasFrame(canvas, 4, 3, 76, 16, 2, 0x0F);
    CanvasFill(canvas, 5, 4, 75, 15, ' ', 0x00);
    CanvasPaint(canvas, 5, 4, 75, 15, 0x0E);
    const std::array<std::string, 9> rows = TitleRows();
    for (int k = 1; k <= 9; ++k) {
        CanvasWrite(canvas, 'H', CenterString(rows[k - 1], kLogoWidth, ' '), 9, 5 + k, 0x0E);
    }
}

void DrawDisplayQuestion(bool mono) {
    Canvas& canvas = *state.screenBuf;
    if (mono) {
        HideCursor();
        CanvasFill(canvas, 20, 20, 60, 22, ' ', 0x0F);
        CanvasFrame(canvas, 20, 20, 60, 22, 1, 0x0F);
        CanvasWrite(canvas, 'H', "Hit Any Key When Ready !! ", 27, 21, 0x0F);
    } else {
        CanvasFill(canvas, 20, 19, 60, 22, ' ', 0x0F);
        CanvasFrame(canvas, 20, 19, 60, 22, 1, 0x0F);
        CanvasWrite(canvas, 'H', "A color board has been detected !! ", 22, 20, 0x0F);
        CanvasWrite(canvas, 'H', "Do you have a color Monitor (Y/N) ? ", 22, 21, 0x0F);
    }
}

}  // namespace

void DrawBackdrop() {
    Canvas& canvas = *state.screenBuf;
    const std::string texture = RepeatString("\xDC\xDF", 40);
    for (int row = 1; row <= 25; ++row) CanvasWrite(canvas, 'H', texture, 1, row, 0x0F);
    CanvasFrame(canvas, 1, 1, 80, 25, 1, 0x0F);
}

void TitleScreen() {
    state.lastLogoColor = 0;
    DrawBackdrop();
    DrawTitleBox();
    const bool mono = IsMonoAdapter();
    DrawDisplayQuestion(mono);
    RestoreScreen(*state.screenBuf);
    GotoXY(58, 21);
    Beep(1200, 75, 1);
    AnimateLogoUntilKey();
    state.lastKey = ReadKey();
    if (state.lastKey == 0) state.lastKey = ReadKey();
    // Later screens are drawn over the title screen with the colours the logo has now.
    SaveScreen(*state.screenBuf);
    if (mono) {
        state.colorMode = false;
    } else {
        TextColor(14);
        GotoXY(58, 21);
        ConsoleWriteChar(static_cast<char>(state.lastKey));
        Delay(100);
        state.colorMode = state.lastKey == 'Y' || state.lastKey == 'y';
    }
    ShowCursor();
}
