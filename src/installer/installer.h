// The installer flow: the main sequence, the message panels, the title screen with its logo
// animation, the warning and the drive choice.
#pragma once

#include <cstdint>
#include <span>

#include "installer/install_state.h"

// ---- Main sequence ----
[[noreturn]] void RunInstall();
std::int16_t GetCurrentDrive();  // 1 = A:
void ReadToday();
// Reads "Kh.dta" from the start directory into state.settings with the sign rule.
void ReadSettings();
// Makes a Real48 non-positive: sets its sign bit, or clears it when the value is zero.
void MakeNonPositive(Real48& value);
// Builds state.handoff from state.dataPath and state.colorMode.
void BuildHandoff();
// Releases the heap to the mark and ends the program (the orderly early ends).
[[noreturn]] void EndInstall(int exitCode);

// ---- Message panels ----
void ShowPanel(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void SetPromptAttrs();
void WaitKey();

// A highlight of a prompt panel: columns x1 to x2 of row panelTop + offset, repainted in the
// prompt attribute of its role (None: the row keeps its colour).
enum class PromptRole { None, Hilite, Bar, Drive };
struct PromptSpan {
    std::int16_t offset;
    std::uint8_t x1;
    std::uint8_t x2;
    PromptRole role;
};
// SetPromptAttrs, then the spans repainted in the canvas in their order.
void PaintPromptSpans(std::span<const PromptSpan> spans);

// ---- Title screen and logo ----
void TitleScreen();
void DrawBackdrop();
void AnimateLogoUntilKey();
std::int16_t NextLogoColor();
void LogoPause();
std::uint16_t RandomBelow(std::uint16_t n);
extern std::uint32_t randomSeed;
// Reads a key into lastKey; an extended key leaves its scan code there.
void ReadKeyIntoLastKey();

// ---- Warning and drives ----
void WarningAndDrives();
void SingleFloppyError();
bool IsSingleFloppyPair();
void EditDrives();
void DetectPreviousVersion();
