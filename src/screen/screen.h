// Screen and file utilities of install: direct video output, the off-screen canvas, frames,
// string builders, the cursor, screen save and restore, tones, the adapter test, file
// existence and copy, and the texts of the I/O result codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/video.h"

// An 80x25 text-screen image: character byte then attribute byte, 160 bytes a row.
struct Canvas {
    std::uint8_t bytes[kScreenBytes];
};

// Byte offset of cell (x, y), both 1-based.
constexpr int CellOffset(int x, int y) { return (y - 1) * 160 + (x - 1) * 2; }

// Frame styles: 1 single, 2 double, 3 double vertical, 4 double horizontal.

// ---- Direct video output (each call waits once for the colour adapter's retrace) ----
// direction "V"/"v" writes downwards, anything else to the right. x = 0 starts at the cursor.
void ScreenWrite(char direction, std::string_view text, std::uint8_t x, std::uint8_t y, std::uint8_t attr);
void ScreenClear(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attr);
void ScreenPaint(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attr);
void ScreenFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t style,
                 std::uint8_t attr);

// ---- Canvas ----
void CanvasWrite(Canvas& canvas, char direction, std::string_view text, std::uint8_t x, std::uint8_t y,
                 std::uint8_t attr);
void CanvasFill(Canvas& canvas, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, char ch,
                std::uint8_t attr);
void CanvasPaint(Canvas& canvas, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t attr);
void CanvasFrame(Canvas& canvas, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t style, std::uint8_t attr);

// ---- String builders (results are at most 255 characters) ----
std::string CharString(char ch, std::uint8_t count);
std::string RepeatString(std::string_view text, std::uint8_t count);
std::string CenterString(std::string_view text, std::uint8_t width, char fill);

// ---- Console colours ----
// Sets the console's colours from a text attribute: its foreground (bits 0-3) and background
// (bits 4-6); the blink bit is not taken.
void SetConsoleAttr(std::uint8_t attr);

// ---- Cursor, save and restore, tones, adapter ----
void HideCursor();
void ShowCursor();
void SaveScreen(Canvas& canvas);
void RestoreScreen(const Canvas& canvas);
void Beep(std::uint16_t freq, std::uint16_t duration, std::int16_t count);
bool IsMonoAdapter();

// ---- Files ----
// The code with which opening the file for reading and writing fails, 0 when it opens (it is
// closed again). No result is left pending.
std::uint16_t FileOpenCode(std::string_view name);
// True when the file can be opened for reading and writing.
bool FileExists(std::string_view name);
// False only when DOS says there is no such file (2), path (3) or drive (15). A file that is
// there but cannot be opened (read-only, a passing drive error) counts as there: the tests that
// decide what becomes of the user's data take it so, and leave the failure to the open itself.
bool FileIsThere(std::string_view name);

// ---- What a step came to ----
// How a step of install ended: it went on, the user stopped the installation, or the step
// failed and stopped it. A stop leaves its message on the screen; lastScreen says what that
// message says, for the line at the end (machine.h). Every phase that can stop returns one, and
// RunInstall alone ends the program on a stop (docs/failures.md).
enum class StepEnd : std::uint8_t { GoOn, UserStopped, Failed };
struct StepResult {
    StepEnd end = StepEnd::GoOn;
    LastScreen lastScreen{};
    bool Stopped() const { return end != StepEnd::GoOn; }
};

// Copies source to target (see file_copy.cpp). A source that cannot be opened, or a target the
// disk could not take in full, is reported on row 10 and fails the step; any other failure once
// the source is open stops the program with a run-time error.
StepResult CopyFile(std::string_view source, std::string_view target);
// The report of a failed file operation, as CopyFile gives it: the console cleared in the current
// colours, then on row 10 the name (cut to 64 characters), a blank and the code's text. Fails the
// step with what the screen says, the file and the code, and what follows from it when there is
// more to say (consequence).
StepResult ReportFileFailure(std::string_view name, std::uint16_t code, std::string_view consequence = {});
// The text of an I/O result code, and the same written at the console cursor.
std::string_view IOErrorText(std::uint16_t code);
void WriteIOErrorText(std::uint16_t code);
