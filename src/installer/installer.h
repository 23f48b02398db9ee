// The installer flow: the main sequence, the title screen, the warning and the drive choice.
// Its dialogs are message panels (panels/panels.h).
#pragma once

#include <cstdint>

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

// ---- Title screen ----
void TitleScreen();
void DrawBackdrop();

// ---- Warning and drives ----
void WarningAndDrives();
void SingleFloppyError();
bool IsSingleFloppyPair();
void EditDrives();
void DetectPreviousVersion();
