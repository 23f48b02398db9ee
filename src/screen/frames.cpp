// Frames on the screen and in the canvas: one table of line-drawing characters, and one
// drawing order of eight writes that both kinds of frame follow.
#include <cstdint>

#include "screen/screen.h"

namespace {

// Character roles within a style.
enum FrameRole { kVertical, kBottomLeft, kHorizontal, kBottomRight, kTopRight, kTopLeft, kRoleCount };

// Styles 1..4 (row 0 is style 1): single, double, double vertical with single horizontal,
// single vertical with double horizontal. Code page 437 line-drawing characters.
constexpr std::uint8_t kFrameChars[4][kRoleCount] = {
    {0xB3, 0xC0, 0xC4, 0xD9, 0xBF, 0xDA},
    {0xBA, 0xC8, 0xCD, 0xBC, 0xBB, 0xC9},
    {0xBA, 0xD3, 0xC4, 0xBD, 0xB7, 0xD6},
    {0xB3, 0xD4, 0xCD, 0xBE, 0xB8, 0xD5},
};

// Draws a frame through write(direction, text, x, y), which is ScreenWrite or CanvasWrite
// with attr bound. The order counts where a frame is narrower or lower than three cells and
// writes overlap: the later write wins, so a two-cell-wide frame keeps its bottom-right corner
// while its top side covers the top-right one.
template <typename Write>
void DrawFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t style,
               Write write) {
    if (style < 1 || style > 4) style = 1;
    const std::uint8_t* chars = kFrameChars[style - 1];
    int width = x2 - x1 + 1;
    int height = y2 - y1 + 1;
    if (width <= 2) width = 3;
    if (height <= 2) height = 3;
    const std::string vertical = CharString(static_cast<char>(chars[kVertical]), static_cast<std::uint8_t>(height - 2));
    const std::string horizontal =
        CharString(static_cast<char>(chars[kHorizontal]), static_cast<std::uint8_t>(width - 2));
    const auto corner = [&](FrameRole role) { return std::string(1, static_cast<char>(chars[role])); };

    write('V', corner(kTopLeft), x1, y1);
    write('V', vertical, x1, y1 + 1);
    write('V', corner(kBottomLeft), x1, y2);
    write('H', horizontal, x1 + 1, y2);
    write('V', corner(kBottomRight), x2, y2);
    write('V', vertical, x2, y1 + 1);
    write('V', corner(kTopRight), x2, y1);
    write('H', horizontal, x1 + 1, y1);
}

// Only the low 8 bits of a frame coordinate reach the text writers.
std::uint8_t Low8(int value) { return static_cast<std::uint8_t>(value); }

}  // namespace

void ScreenFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t style,
                 std::uint8_t attr) {
    DrawFrame(x1, y1, x2, y2, style, [attr](char direction, const std::string& text, int x, int y) {
        ScreenWrite(direction, text, Low8(x), Low8(y), attr);
    });
}

void CanvasFrame(Canvas& canvas, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t style, std::uint8_t attr) {
    DrawFrame(x1, y1, x2, y2, style, [&canvas, attr](char direction, const std::string& text, int x, int y) {
        CanvasWrite(canvas, direction, text, Low8(x), Low8(y), attr);
    });
}
