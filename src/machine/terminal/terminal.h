// The terminal host's parts: the two hosts of a real terminal (screen_host.cpp, curses, for the
// screen programs; stream_host.cpp, raw bytes, for the stream programs) and the pieces they are
// made of, most of which do not touch the terminal and are tested alone: glyph stand-ins, how a
// PC attribute looks, key translation, the status row, real-time pacing, the rescue on a fatal
// signal, the last screen. Each section names its file. Internal to the machine: the core never
// includes this header, and this library is the only one that links curses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/host.h"

// ---- Glyphs (glyphs.cpp; the glyphs themselves are the core's cp437.h) -----------------------

// How a byte is drawn on a terminal without UTF-8: a plain ASCII character, or a letter of the
// VT100 line-drawing set (acs true) that curses turns into a box or block piece.
struct GlyphFallback {
    char ascii = '?';
    bool acs = false;
};
GlyphFallback Cp437Fallback(std::uint8_t code);
// The ASCII character that stands for a line-drawing letter where no line drawing is possible.
char AcsAsAscii(char acsLetter);

// ---- Colours and attributes (colors.cpp) ----------------------------------------------------

enum class ColorDepth {
    None,     // no colours: attributes only
    Eight,    // ANSI 0-7; a bright foreground is drawn bold
    Sixteen,  // ANSI 0-15; bright foregrounds are SGR 90-97
};

// How one cell looks on the terminal. fg and bg are ANSI colour numbers.
struct CellLook {
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    bool invisible = false;  // the character is not shown: draw a blank
};

inline bool operator==(const CellLook& a, const CellLook& b) {
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink &&
           a.underline == b.underline && a.reverse == b.reverse && a.invisible == b.invisible;
}

// CGA colour number 0-15 to ANSI colour number 0-15 (red and blue trade places).
int AnsiFromCga(int cga);
// A colour adapter's attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7.
CellLook ColorAttributeLook(std::uint8_t attribute, ColorDepth depth);
// A monochrome adapter's attribute byte: normal, bright, reverse, underline, blink, invisible.
CellLook MonoAttributeLook(std::uint8_t attribute, ColorDepth depth);
// The curses colour pair of a look's colours (1 and up), 0 when the depth has no colours.
int ColorPairNumber(const CellLook& look, ColorDepth depth);
// Pairs that ColorPairNumber can give for a depth.
int ColorPairsNeeded(ColorDepth depth);
// The SGR sequence that sets a look on an ANSI terminal, starting from the default ("\e[0;...m").
std::string LookSgr(const CellLook& look, ColorDepth depth);

// ---- Cursor (colors.cpp) --------------------------------------------------------------------

enum class CursorLook { Hidden, Underline, Block };
// The cursor's look from its scan lines; a cell is 8 lines high in colour, 14 in monochrome.
CursorLook CursorShape(std::uint8_t startLine, std::uint8_t endLine, bool mono);

// ---- Keys (keys.cpp) ------------------------------------------------------------------------

// What a key of the terminal means to the machine.
enum class KeyAction {
    None,       // not a key of the PC: dropped
    Bytes,      // bytes for the program
    SwapA,      // the next diskette into A:
    SwapB,      // the next diskette into B:
    Interrupt,  // Ctrl-C: the program ends
    Resize,     // the terminal changed size
};

struct TranslatedKey {
    KeyAction action = KeyAction::None;
    std::string bytes;
};

// The second pair of diskette keys, Shift-F11 and Shift-F12, for terminals that keep F11 (full
// screen) or F12 (a drop-down terminal) for themselves. The screen host binds their sequences to
// these curses key codes of its own, far above curses' own codes.
constexpr int kKeyCodeShiftF11 = 0x2000;
constexpr int kKeyCodeShiftF12 = 0x2001;
// The sequences each terminal family sends for them: xterm and the terminals that follow it
// (VTE, Konsole, kitty, Alacritty, foot, Windows Terminal, iTerm2, mintty, tmux, st), and rxvt.
inline constexpr const char* kShiftF11Sequences[] = {"\x1b[23;2~", "\x1b[23$"};
inline constexpr const char* kShiftF12Sequences[] = {"\x1b[24;2~", "\x1b[24$"};

// A key as curses' wget_wch returns it: keyCode true for KEY_* codes, else a character.
TranslatedKey TranslateCursesKey(bool keyCode, std::uint32_t code);

// Raw terminal bytes (stream console) to keys. Consumes whole keys from the front of input and
// leaves an unfinished escape sequence or UTF-8 character there, unless escapeTimedOut (nothing
// more came): then a lone Esc is the Esc key and a broken character is dropped.
struct DecodedKeys {
    std::string bytes;       // for the program
    bool interrupt = false;  // a Ctrl-C was among them (it ends the keys taken)
    int swapA = 0;           // diskette keys, how many of each
    int swapB = 0;
};
DecodedKeys DecodeTerminalBytes(std::string& input, bool escapeTimedOut);

// ---- The status row and the title (status_row.cpp) ------------------------------------------

// The row below the screen: the drives on the left (and after them the diskettes of the box
// that are in no drive, in its order), the diskette keys on the right, width columns in all (the
// terminal's width). What does not fit is said ever shorter, the diskettes' places in their lists
// (or the box) last; the box is given up before the drives are cut, which happens only when
// even their shortest form does not fit beside the keys in brief.
std::string StatusRowText(const std::vector<DriveView>& drives, int width, const std::vector<BoxView>& box = {});
// The keys that change diskettes, for the drives that have a list: "" when neither has one.
// Brief: "[Shift-]F11/F12: swap A:/B:" for "F11/F12 or Shift-F11/F12: swap A:/B:".
std::string DisketteKeysText(const std::vector<DriveView>& drives, bool brief = false);
// The drives, the box and the keys in one line, for the terminal's title.
std::string TitleText(const std::vector<DriveView>& drives, const std::vector<BoxView>& box = {});

// ---- Time (real_time.cpp) -------------------------------------------------------------------

// The time the program lets pass is slept in real time. Short costs (keyboard tests) are
// gathered until they add up to a real sleep, so that a program polling the keyboard sleeps
// instead of spinning.
struct RealTimePacer {
    std::uint64_t startNanos = 0;
    std::uint64_t owedMicros = 0;
};
void PacerStart(RealTimePacer& pacer);
std::uint64_t PacerNowMicros(const RealTimePacer& pacer);
// The same clock to a few milliseconds, read for a fraction of the cost: enough to hold
// pictures back to about one a frame, which the program asks about at every cursor move.
std::uint64_t PacerCoarseMicros(const RealTimePacer& pacer);
// How long to sleep now for a cost of micros: 0 while short costs are still gathering.
std::uint64_t PacerOwe(RealTimePacer& pacer, std::uint64_t micros);
// Sleeps up to micros, waking early when fd has input or a signal comes; true then.
bool SleepUntilInput(int fd, std::uint64_t micros);
// A resize signal that came while the program was busy, between two sleeps, would be noticed
// only at the next key. Held back, it waits for the next sleep, which it wakes, or for
// ResizeWaiting, which lets it in and says so.
void HoldResizeSignal();
bool ResizeWaiting();
// Whether fd has input right now.
bool InputWaiting(int fd);
// Whether the terminal behind fd has gone (hung up or closed).
bool TerminalGone(int fd);

// ---- Leaving the terminal (rescue.cpp) ------------------------------------------------------

// Saves the terminal modes of fd as they are now; from then on until it is disarmed, the rescue
// writes the leave text to fd and puts the modes back, so that a program a fatal signal ends
// does not leave the terminal raw. The rescue makes system calls alone: the hosts' answer to
// Host::GiveBackAtSignal.
void ArmTerminalRescue(int fd);
void SetTerminalRescueText(const std::string& leave);
void DisarmTerminalRescue();
void RescueTerminal();

// ---- The last screen (final_screen.cpp) -----------------------------------------------------

// The screen as text for a terminal that has left curses: 25 rows with their colours, each
// ended, so that the cursor stands at the start of the line below the screen.
std::string FinalScreenText(const ScreenView& view, ColorDepth depth, bool utf8);
// Whether the screen shows nothing but blanks on black (as after the finance program, which
// install starts on a cleared screen): such a screen is not printed again.
bool ScreenShowsNothing(const ScreenView& view);

// ---- Writing past curses, and the terminal type (raw_output.cpp) ----------------------------

// Writes all of bytes to fd, again after an interrupted write; gives up when fd takes no more.
void WriteAll(int fd, std::string_view bytes);
// The size of the terminal behind fd; false when it is no terminal or does not say.
bool TerminalSize(int fd, int& width, int& height);
// A terminfo string as the terminal takes it, its padding ("$<5>") carried out; "" for none.
std::string PaddedTerminfo(const char* capability);
// Why the terminal type in TERM cannot draw the screen (unset, unknown, or no cursor addressing,
// as TERM=dumb), in one line naming TERM; "" when it can.
std::string TerminalTypeProblem();

// ---- The two hosts (screen_host.cpp, stream_host.cpp, start.cpp) ---------------------------

// Whether a report holds anything for the core; a key read waits until it does.
inline bool HasNews(const HostReport& report) {
    return !report.keys.empty() || !report.swaps.empty() || report.interrupt || report.inputGone ||
           report.scriptUsedUp;
}

// What a host reports from Pass: all it has seen but the keys, which stay in seen until the
// program looks for them (TakeKeys).
inline HostReport ReportAllButKeys(HostReport& seen) {
    HostReport report = std::exchange(seen, {});
    seen.keys = std::move(report.keys);
    report.keys.clear();
    return report;
}

std::unique_ptr<Host> CreateCursesHost(std::string& error);
std::unique_ptr<Host> CreateStreamHost(std::string& error);
// The terminal host of a console kind; error receives one line naming the problem when the
// terminal cannot be used.
std::unique_ptr<Host> CreateTerminalHost(ConsoleKind kind, std::string& error);
