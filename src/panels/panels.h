// Message panels of install: the dialog box in the lower half of the screen, the prompt
// attributes, the prompt panels that the diskette prompts are drawn from, and the key wait that
// ends a dialog while the logo animates.
//
// Adding a prompt panel: write it as a constant PromptPanel beside the phase that shows it (its
// rows, the spans repainted as highlights, and a drive field when a drive chosen at run time
// stands in the text), then show it with ShowPanel(kPromptBox), DrawPromptPanel and WaitKey.
// Nothing in this folder changes for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "installer/install_state.h"

// ---- The box ----

// A panel's body: columns x1 to x2, rows y1 to y2, both corners included.
struct PanelBox {
    std::int16_t x1;
    std::int16_t y1;
    std::int16_t x2;
    std::int16_t y2;
};

// The box of most dialogs: every prompt panel and question is laid out in it.
inline constexpr PanelBox kPromptBox{24, 14, 56, 22};

// Draws an empty panel into the canvas, erasing any earlier one, in the style of the display
// (a shadowed box on blue in colour, a framed reverse-video box in monochrome). Sets panelTop
// (13 in colour, 14 in monochrome), hiliteAttr and barAttr; shows nothing.
void ShowPanel(const PanelBox& box);

// Sets hiliteAttr, barAttr and driveAttr to the prompt attributes of the display.
void SetPromptAttrs();

// ---- Prompt panels ----

// Prompt texts start in this column, inside the common box.
inline constexpr std::uint8_t kPromptColumn = 25;
// Rows panelTop + 1 to + 9 of the common box: no panel has more rows or spans.
inline constexpr int kPromptRows = 9;

// A text row: written at kPromptColumn of row panelTop + offset. A row without text writes
// nothing, so a panel lists only the rows it has.
struct PromptRow {
    std::int16_t offset;
    std::string_view text;
};

// A highlight: columns x1 to x2 of row panelTop + offset, repainted in the prompt attribute of
// its role. None marks an unused span and paints nothing.
enum class PromptRole { None, Hilite, Bar, Drive };
struct PromptSpan {
    std::int16_t offset;
    std::uint8_t x1;
    std::uint8_t x2;
    PromptRole role;
};

// Where a drive chosen at run time is written into the text: column, row panelTop + offset.
// Offset 0: the panel names no such drive.
struct PromptField {
    std::int16_t offset;
    std::uint8_t column;
};

// A prompt panel. Unused rows and spans stay empty, so a constant lists only those it has.
struct PromptPanel {
    PromptRow rows[kPromptRows];    // black on the panel
    PromptSpan spans[kPromptRows];  // painted after the rows, in this order
    PromptField drive{0, 0};        // none unless given
};

// Draws the panel into the canvas over what it holds: its rows, the drive text into its drive
// field, then SetPromptAttrs and the spans. Shows nothing; the caller has drawn the box.
void DrawPromptPanel(const PromptPanel& panel, std::string_view drive = {});

// ---- The key wait and the logo ----

// Throws away keys typed while the phase was busy, shows the canvas, animates the logo until a
// key is waiting and reads it into lastKey. Neither moves the cursor nor echoes the key.
void WaitKey();
// Reads a key into lastKey; an extended key leaves its scan code there.
void ReadKeyIntoLastKey();

// ---- Diskette prompts ----

// What a diskette prompt asks for, and so which diskettes it must not go on with.
enum class DisketteWanted {
    // One to write data onto. Not one that holds "Kh.exe" or "Kh.ovr" (the distribution, a
    // program diskette) or a 4.0 account list "Accts.dat" (a 4.0 data diskette); a file that
    // cannot be told missing (FileIsThere) counts, so an empty drive or a drive error asks again.
    Blank,
    // The new program diskette, to start the finance program from: "Kh.exe" opens on it.
    Program,
    // The 4.0 data diskette, to convert the data of: not one that holds "Kh.exe" or "Kh.ovr" (the
    // distribution, a program diskette), as for Blank. Any other goes on; whether it holds the
    // 4.0 account list is the conversion's to find out.
    OldData,
};
// WaitKey; then, as long as the diskette in drive ('A' or 'B') is not one the prompt may go on
// with, a beep and WaitKey again. The prompt stays on the screen throughout.
void WaitForDiskette(char drive, DisketteWanted wanted);

// The nine logo letters take new colours one after another, straight on the screen, until a
// key is waiting; the key is left for the caller to read.
void AnimateLogoUntilKey();
std::int16_t NextLogoColor();  // the next letter's colour; updates lastLogoColor
void LogoPause();              // up to 200 keyboard tests, ending early at a key
// The next number of the run's fixed pseudo-random sequence, 0 to n - 1.
std::uint16_t RandomBelow(std::uint16_t n);
extern std::uint32_t randomSeed;
