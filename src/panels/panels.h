// The dialogs of install: the records a dialog is written as and the one drawing of each, the
// message panel they stand in, the key wait that ends a dialog while the logo animates, and the
// key wait of a diskette prompt.
//
// A dialog is a constant beside the phase that shows it:
//   - a PromptPanel: what a message panel says (its rows, the spans repainted as highlights, the
//     fields that take a text chosen at run time, the cell where the answer is echoed), drawn
//     into the canvas with ShowPanel and DrawPromptPanel and shown by WaitKey;
//   - a PanelLine or PanelList: a line or a list of names a progress panel writes straight onto
//     the screen while the work goes on;
//   - a FramedBox: a box with a frame of its own (the title screen's boxes, the error boxes).
// Every attribute a dialog uses is in its record, as a DialogAttr with its value on each display;
// nothing of a dialog is left in InstallState for the next one. Adding a dialog: write its record
// beside the phase and draw it with these calls; nothing in this folder changes for it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "installstate/install_state.h"

// ---- Attributes ----

// A text attribute of a dialog: its value on a colour display and on a monochrome one.
struct DialogAttr {
    std::uint8_t color;
    std::uint8_t mono;
};
// The value for the display in use (colorMode).
std::uint8_t OnDisplay(DialogAttr attr);

inline constexpr DialogAttr kPanelText{0x70, 0x70};      // black on the light grey panel (panelBg)
inline constexpr DialogAttr kPromptHilite{0x02, 0x0F};   // a highlighted word of a diskette prompt
inline constexpr DialogAttr kPromptBar{0x4F, 0x0F};      // its key line; the names a progress panel lists
inline constexpr DialogAttr kPromptDrive{0x74, 0x0F};    // a drive letter in a prompt
inline constexpr DialogAttr kProgressTitle{0xCF, 0x8F};  // blinking white on red: a progress panel's title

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
// (a shadowed box on blue in colour, a framed reverse-video box in monochrome). Shows nothing.
void ShowPanel(const PanelBox& box);

// The row panel texts are placed from: 13 on a colour display, 14 on monochrome, whatever the
// box (a monochrome panel's frame takes the box's first row).
std::int16_t PanelTop();

// ---- Prompt panels ----

// Prompt texts start in this column, inside the common box.
inline constexpr std::uint8_t kPromptColumn = 25;
// No panel has more rows or spans than the nine text rows of the common box.
inline constexpr int kPromptRows = 9;

// A text row at column, row PanelTop() + offset. A row without text writes nothing, so a panel
// lists only the rows it has.
struct PromptRow {
    std::int16_t offset;
    std::string_view text;
    DialogAttr attr = kPanelText;
    std::uint8_t column = kPromptColumn;
    std::uint8_t width = 0;  // centred in this many columns from column; 0: as it stands
};

// A highlight: columns x1 to x2 of row PanelTop() + offset repainted in attr (the characters
// stay). x2 0 marks an unused span, which paints nothing.
struct PromptSpan {
    std::int16_t offset;
    std::uint8_t x1;
    std::uint8_t x2;
    DialogAttr attr;
    bool colorOnly = false;  // painted on a colour display only
};

// A cell of a panel: where a text chosen at run time is written (a drive), or where the cursor
// waits for the answer. Column 0: the panel has none.
struct PromptField {
    std::int16_t offset = 0;
    std::uint8_t column = 0;
    DialogAttr attr = kPanelText;
};

// A prompt panel. Unused rows, spans and fields stay empty, so a constant lists only those it has.
struct PromptPanel {
    PromptRow rows[kPromptRows]{};
    PromptSpan spans[kPromptRows]{};  // painted after the rows and fields, in this order
    PromptField fields[2]{};          // the run-time texts, in the order DrawPromptPanel takes them
    PromptField answer{};             // the cell the typed answer is echoed at
    bool screenRows = false;          // offsets are rows of the screen, on either display (a panel
                                      // whose box does not start at row 14)
};

// A row's text as it is drawn: centred in its width when it has one.
std::string RowText(const PromptRow& row);
// Draws the panel into the canvas over what it holds: its rows, the texts into its fields in
// their order, then its spans. Shows nothing; the caller has drawn the box.
void DrawPromptPanel(const PromptPanel& panel, std::initializer_list<std::string_view> fieldTexts = {});
// Puts the console cursor on the panel's answer cell, where the answer will be echoed.
void PlaceAnswerCursor(const PromptPanel& panel);
// The same for a panel that the user edits on the screen itself (the drive editor): a span
// repainted and a field's text written straight onto the screen, the cursor put on a field.
void ShowSpan(const PromptSpan& span);
void ShowFieldText(const PromptField& field, std::string_view text);
void PlaceCursorOn(const PromptField& field);

// ---- Progress panels ----

// A line a progress panel writes straight onto the screen at row PanelTop() + offset while the
// work goes on: where it starts, the columns it is centred in (0: as it stands) and its
// attribute. The next RestoreScreen or WaitKey takes it off again.
struct PanelLine {
    std::uint8_t column;
    std::uint8_t width;
    DialogAttr attr;
};
void ShowPanelLine(const PanelLine& line, std::string_view text, std::int16_t offset);

// A list of names a progress panel writes straight onto the screen: name 0 at column, row
// PanelTop() + firstOffset, the next ones below it, perColumn to a column, each further column
// columnStep to the right.
struct PanelList {
    std::uint8_t column;
    std::int16_t firstOffset;
    int perColumn;
    std::uint8_t columnStep;
    DialogAttr attr;
};
void ShowListed(const PanelList& list, int index, std::string_view name);

// A running count at column, row PanelTop() + offset, right-aligned in width columns. It goes
// through the console, in the console's colours, which the phase has set: it is written for
// every record converted and must cost next to nothing.
struct PanelCount {
    std::uint8_t column;
    std::uint8_t width;
};
void ShowCount(const PanelCount& count, std::int16_t offset, long value);

// ---- Framed boxes ----

// A box with a frame of its own: the rectangle blanked first (when cleared), its frame, then its
// rows, whose offsets here are rows of the screen.
struct FramedBox {
    PanelBox frame;  // the frame's corners
    std::int16_t style;                  // frame style: 1 single lines, 2 double
    DialogAttr frameAttr;
    bool cleared = false;                // the whole box, frame included, blanked in clearAttr first
    DialogAttr clearAttr{0x00, 0x00};
    PromptRow rows[kPromptRows]{};
    bool rowsThroughConsole = false;     // rows written through the console at their cell, in the
                                         // console colours of their attribute, not as cells
};
// Draws the box into the canvas; shows nothing.
void DrawBox(const FramedBox& box);
// Draws the box straight onto the screen; the canvas keeps what it holds.
void ShowBox(const FramedBox& box);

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
