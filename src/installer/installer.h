// The installer flow: the main sequence, the title screen, the warning and the drive choice.
// Its dialogs are records drawn by panels (panels/panels.h). A phase that can stop the
// installation returns what it came to (StepResult, screen/screen.h); RunInstall alone ends the
// program.
#pragma once

#include <cstdint>

#include "installstate/install_state.h"
#include "screen/screen.h"

// ---- Main sequence ----
// The whole installation: the phases in their order, and the end of the program, after the
// first phase that stops it or after the finance program.
[[noreturn]] void RunInstall();
std::int16_t GetCurrentDrive();  // 1 = A:
void ReadToday();
// Reads "Kh.dta" from the start directory into state.settings with the sign rule.
void ReadSettings();
// Makes a Real48 non-positive: sets its sign bit, or clears it when the value is zero.
void MakeNonPositive(Real48& value);
// Builds state.handoff from state.dataPath and state.colorMode.
void BuildHandoff();

// ---- Title screen ----
void TitleScreen();
void DrawBackdrop();

// ---- Warning and drives ----
// Stopped by the user when the warning is not answered Y or at Esc in the single-floppy box.
StepResult WarningAndDrives();
// The single-floppy box on the screen and a key: stopped by the user at Esc, else go on (the
// caller asks again).
StepResult SingleFloppyError();
bool IsSingleFloppyPair();
void EditDrives();
void DetectPreviousVersion();
