// The logo animation: while install waits for a key, the nine logo letters take new colours
// one after another from a fixed pseudo-random sequence.
#include <array>

#include "machine/keyboard.h"
#include "panels/panels.h"
#include "screen/screen.h"

std::uint32_t randomSeed = 0;

namespace {

struct LogoRegion {
    std::uint8_t firstColumn;
    std::uint8_t lastColumn;
};

// Each region covers one letter and the blank column beside it, over screen rows 5 to 10.
constexpr std::array<LogoRegion, 9> kLogoRegions{{
    {9, 14}, {15, 20}, {21, 26}, {28, 34}, {36, 41}, {43, 49}, {51, 56}, {58, 64}, {66, 71},
}};

constexpr std::uint32_t kLogoPauseTests = 200;

}  // namespace

std::uint16_t RandomBelow(std::uint16_t n) {
    randomSeed = randomSeed * 134775813u + 1u;  // modulo 2^32 by unsigned arithmetic
    return static_cast<std::uint16_t>((randomSeed >> 16) % n);
}

std::int16_t NextLogoColor() {
    std::int16_t color;
    do {
        color = static_cast<std::int16_t>(RandomBelow(15));
    } while (color == state.lastLogoColor || color == state.lastLogoColor + 8 || color == 1 || color == 9);
    if (color == 0 || color == 8) color = 2;
    state.lastLogoColor = color;
    return color;
}

void LogoPause() { KeyPressedWithin(kLogoPauseTests); }

void AnimateLogoUntilKey() {
    for (;;) {
        if (KeyPressed()) return;
        for (const LogoRegion& region : kLogoRegions) {
            LogoPause();
            if (KeyPressed()) return;
            ScreenPaint(region.firstColumn, 5, region.lastColumn, 10, static_cast<std::uint8_t>(NextLogoColor()));
        }
    }
}
