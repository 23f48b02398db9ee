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
constexpr int kLogoRows = 5;

constexpr char LogoGlyph(char drawn) {
    switch (drawn) {
        case '#': return '\xDB';
        case '^': return '\xDF';
        case '_': return '\xDC';
        default: return ' ';
    }
}

// The five logo rows, 63 cells each, made once when the program is built.
struct LogoRowText {
    std::array<char, kLogoWidth> cells{};
    constexpr std::string_view View() const { return {cells.data(), cells.size()}; }
};

constexpr std::array<LogoRowText, kLogoRows> DrawLogo() {
    std::array<LogoRowText, kLogoRows> logo{};
    for (LogoRowText& row : logo) row.cells.fill(' ');
    for (const LogoLetter& letter : kLogoLetters) {
        for (int row = 0; row < kLogoRows; ++row) {
            const std::string_view drawn = letter.rows[row];
            for (std::size_t i = 0; i < drawn.size(); ++i) logo[row].cells[letter.firstIndex + i] = LogoGlyph(drawn[i]);
        }
    }
    return logo;
}

constexpr std::array<LogoRowText, kLogoRows> kLogo = DrawLogo();

constexpr std::string_view kNotice = "(c) Coinhaven Software  All Rights Reserved";
static_assert(kNotice.size() == 43);

// The title box: a double frame round yellow on black, and its rows centred over the logo's
// columns 9 to 71. The "(r)" stands at the end of its row, right of the logo.
constexpr DialogAttr kTitleText{0x0E, 0x0E};
constexpr FramedBox kTitleBox{
    .frame = {4, 3, 76, 16},
    .style = 2,
    .frameAttr = {0x0F, 0x0F},
    .cleared = true,
    .clearAttr = kTitleText,
    .rows = {{6, kLogo[0].View(), kTitleText, 9, kLogoWidth},
             {7, kLogo[1].View(), kTitleText, 9, kLogoWidth},
             {8, kLogo[2].View(), kTitleText, 9, kLogoWidth},
             {9, kLogo[3].View(), kTitleText, 9, kLogoWidth},
             {10, kLogo[4].View(), kTitleText, 9, kLogoWidth},
             {11, "(r)", kTitleText, 9 + 60},
             {12, "Version 4.10  Program Installation", kTitleText, 9, kLogoWidth},
             {14, kNotice, kTitleText, 9, kLogoWidth}},
};

// The display question: asked on a colour adapter; a monochrome one only waits for a key.
constexpr DialogAttr kQuestionText{0x0F, 0x0F};
constexpr FramedBox kColorQuestionBox{
    .frame = {20, 19, 60, 22},
    .style = 1,
    .frameAttr = kQuestionText,
    .cleared = true,
    .clearAttr = kQuestionText,
    .rows = {{20, "A color board has been detected !! ", kQuestionText, 22},
             {21, "Do you have a color Monitor (Y/N) ? ", kQuestionText, 22}},
};
constexpr FramedBox kMonoQuestionBox{
    .frame = {20, 20, 60, 22},
    .style = 1,
    .frameAttr = kQuestionText,
    .cleared = true,
    .clearAttr = kQuestionText,
    .rows = {{21, "Hit Any Key When Ready !! ", kQuestionText, 27}},
};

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
    DrawBox(kTitleBox);
    const bool mono = IsMonoAdapter();
    if (mono) HideCursor();
    DrawBox(mono ? kMonoQuestionBox : kColorQuestionBox);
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
