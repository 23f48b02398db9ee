// The terminal host of the screen programs: the 80x25 text screen drawn with curses (only the
// cells that changed, at most about 60 pictures a second), the status row with the drives and
// the diskette keys (on a terminal of 25 rows: the title, and the bottom row for a moment after
// a diskette key), keys from the terminal, real time that sleeps while the program polls the
// keyboard, the terminal given to a child program, and the last screen left behind at the end
// with the words on how the run ended below it.
#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "machine/cp437.h"
#include "machine/end_words.h"
#include "machine/host_program.h"
#include "machine/terminal/terminal.h"
#include "machine/text.h"
#include "machine/video.h"

namespace {

constexpr int kStatusRow = kScreenRows;  // the row below the screen, 0-based
constexpr std::uint64_t kFrameMicros = 16667;
constexpr std::uint64_t kInputCheckMicros = 1000;
constexpr std::uint64_t kBlockedWakeMicros = 250000;
constexpr int kEscapeDelayMs = 25;
constexpr int kStdin = 0;
constexpr int kStdout = 1;

// How long the drives stay on the bottom row after a diskette key, where no row is free for them.
constexpr std::uint64_t kDriveFlashMicros = 3'000'000;

// The xterm title sequence, and the xterm controls that save and restore the title.
constexpr char kTitleStart[] = "\x1b]2;";
constexpr char kTitleEnd[] = "\x07";
constexpr char kSaveTitle[] = "\x1b[22;0t";
constexpr char kRestoreTitle[] = "\x1b[23;0t";
// Terminal types that take the xterm title sequence although their description has no status line.
constexpr std::string_view kTitleFamilies[] = {"xterm", "vte", "gnome", "konsole", "rxvt", "alacritty",
                                               "kitty", "foot", "st-", "tmux", "screen", "putty",
                                               "mintty", "iterm", "wezterm", "ms-terminal"};

// Cursor shape numbers of the DECSCUSR sequence: blinking block and blinking underline.
constexpr int kShapeBlock = 1;
constexpr int kShapeUnderline = 3;

// A terminfo string, or empty when the terminal has none.
std::string TerminfoString(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

bool CodesetIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// The locale the user named for the character set: LC_ALL, else LC_CTYPE, else LANG; "" when
// none of them is set.
std::string NamedLocale() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// Whether a locale's name says UTF-8 ("en_GB.UTF-8", "C.utf8"), for one that is not installed.
bool NamesUtf8(const std::string& name) {
    const std::string upper = UpperAscii(name);
    return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

// The character set decides how glyphs are drawn; nothing else of the locale matters here, so
// only LC_CTYPE is set, and to C.UTF-8 where possible so that the rest of the machine keeps the
// plain C rules for letters. A locale of UTF-8 gets the glyphs; any other character set, the C
// locale's ASCII too, gets ASCII and line drawing in the C locale. Where no locale is named at
// all, nothing says what the terminal takes, and the terminals of today take UTF-8.
bool ChooseUtf8Ctype() {
    const std::string named = NamedLocale();
    const char* user = setlocale(LC_CTYPE, "");
    const std::string userName = user != nullptr ? user : "";
    const bool utf8 = named.empty() || (user != nullptr ? CodesetIsUtf8() : NamesUtf8(named));
    if (utf8) {
        if (setlocale(LC_CTYPE, "C.UTF-8") != nullptr && CodesetIsUtf8()) return true;
        // No C.UTF-8 here: the user's own UTF-8 locale, with its rules for letters.
        if (!userName.empty() && setlocale(LC_CTYPE, userName.c_str()) != nullptr && CodesetIsUtf8()) {
            return true;
        }
    }
    setlocale(LC_CTYPE, "C");
    return false;
}

std::string TooSmallText(int columns, int rows) {
    return "The screen needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
           std::to_string(kScreenRows) + "; this one is " + std::to_string(columns) + " x " +
           std::to_string(rows) + ". Please make it larger.";
}

class CursesHost : public Host {
public:
    bool Start(std::string& error);

    HostReport TakeKeys(bool waiting, bool block) override;
    std::uint64_t NowMicros() override { return PacerNowMicros(pacer_); }
    HostReport Pass(std::uint64_t micros) override;
    std::uint64_t QuietMicros() override;
    void Show(const ScreenView& view, bool now) override;
    void ShowDrives(const std::vector<DriveView>& drives, const std::vector<BoxView>& box, bool refused) override;
    void Tone(std::uint16_t hertz) override;
    int RunChild(const std::string& hostPath, const std::string& workDir) override;
    int RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                   const std::string& outputFile) override;
    void WriteStdout(char) override {}
    void Finish(const ScreenView& view, const EndReport& report) override;
    void GiveBackAtSignal() override { RescueTerminal(); }

private:
    void InitColors();
    void ReadInput();
    void HandleKey(int status, wint_t code);
    void Take(const TranslatedKey& key);
    void CheckSize();
    void ShowTooSmall();
    void ForgetShown();
    void Paint(const ScreenView& view);
    void DrawCell(int row, int column, std::uint8_t code, std::uint8_t attribute, bool mono);
    void DrawCursor(const ScreenView& view);
    void DrawStatusRow();
    void ShowHeldPicture(bool force);
    // Runs a child with the terminal out of curses mode, and draws everything again after it.
    int WithTerminalHandedOver(const std::function<int()>& run);
    bool HasStatusRow() const { return LINES > kStatusRow; }
    void ChooseTitle();
    void ShowTitle();
    // The title emptied, then the one the terminal had before ours, from its stack.
    std::string TitleGivenBack() const { return titleStart_ + titleEnd_ + kRestoreTitle; }
    void FlashDrives();
    void EndFlashWhenDue();
    void EndFlash();
    std::string EndText(const EndReport& report) const;

    RealTimePacer pacer_;
    SCREEN* screen_ = nullptr;
    ColorDepth depth_ = ColorDepth::None;
    bool utf8_ = true;
    bool ended_ = false;
    bool inputGone_ = false;
    bool interrupted_ = false;
    bool tooSmall_ = false;
    bool alternateScreen_ = true;  // leaving curses brings back the shell's screen
    std::string cursorShapeFormat_;  // DECSCUSR where the terminal has it
    std::string cursorShapeReset_;
    std::string cursorShapeSequence_;  // to send after the update under way

    HostReport seen_;  // what came, keys included, not yet reported
    std::uint64_t lastInputCheck_ = 0;

    ScreenView latest_;  // the program's screen as last told
    std::vector<DriveView> drives_;  // the drives as last told, for the status row
    std::vector<BoxView> box_;       // and the box of diskettes
    int drivesTold_ = 0;             // the first telling is the start; each later one a diskette key
    std::string titleStart_;         // how this terminal sets its title; "" when it cannot
    std::string titleEnd_;
    std::string rescueText_;  // what leaves full-screen mode when the program is killed
    bool titleSet_ = false;
    bool flashing_ = false;  // the drives stand on the bottom row, over the program's screen
    std::uint64_t flashUntil_ = 0;
    bool havePicture_ = false;
    bool held_ = false;  // latest_ is newer than what the terminal shows
    std::uint64_t lastPaint_ = 0;
    bool painted_ = false;

    std::array<std::uint8_t, kScreenBytes> shown_{};  // what the terminal shows now
    bool shownValid_ = false;
    bool shownMono_ = false;
    int shownCursor_ = -1;  // CursorLook as int; -1 unknown
    int shownCursorRow_ = -1;
    int shownCursorColumn_ = -1;
};

bool CursesHost::Start(std::string& error) {
    if (!isatty(kStdout) || !isatty(kStdin)) {
        error = std::string("DOSPC_KEYS: not set, and standard ") + (isatty(kStdout) ? "input" : "output") +
                " is not a terminal; run the program in a terminal, or give it a key script with --keys=SCRIPT or DOSPC_KEYS"
                " (--help shows how)";
        return false;
    }
    error = TerminalTypeProblem();
    if (!error.empty()) return false;
    int columns = 0;
    int rows = 0;
    if (TerminalSize(kStdout, columns, rows) && (columns < kScreenColumns || rows < kScreenRows)) {
        error = "terminal: " + std::to_string(columns) + " x " + std::to_string(rows) +
                " is too small; the screen needs at least " + std::to_string(kScreenColumns) + " x " +
                std::to_string(kScreenRows);
        return false;
    }
    utf8_ = ChooseUtf8Ctype();
    ArmTerminalRescue(kStdin);
    // In raw mode Ctrl-Z is a key, not a stop; with no stop to handle, curses also leaves out
    // the signal juggling it otherwise does around every update.
    signal(SIGTSTP, SIG_IGN);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        DisarmTerminalRescue();
        const char* term = std::getenv("TERM");
        error = std::string("TERM: no terminal description for \"") + (term ? term : "") + "\"";
        return false;
    }
    set_term(screen_);
    // Curses has its resize handler now; from here on a resize wakes the next sleep.
    HoldResizeSignal();
    set_escdelay(kEscapeDelayMs);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // Shift-F11 and Shift-F12 as codes of their own, whatever the terminal's description numbers
    // them (xterm's kf23 is rxvt's kf21, which would be a Shift-F9 for the program).
    for (const char* sequence : kShiftF11Sequences) {
        define_key(sequence, 0);
        define_key(sequence, kKeyCodeShiftF11);
    }
    for (const char* sequence : kShiftF12Sequences) {
        define_key(sequence, 0);
        define_key(sequence, kKeyCodeShiftF12);
    }
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // No look at the keyboard between the lines of an update: one write a picture.
    typeahead(-1);
    leaveok(stdscr, FALSE);
    InitColors();
    const std::string shape = TerminfoString("Ss");
    if (!shape.empty()) {
        cursorShapeFormat_ = shape;
        cursorShapeReset_ = TerminfoString("Se");
    }
    alternateScreen_ = !TerminfoString("smcup").empty();
    ChooseTitle();
    rescueText_ = PaddedTerminfo(TerminfoString("sgr0").c_str()) + PaddedTerminfo(cursorShapeReset_.c_str()) +
                  PaddedTerminfo(TerminfoString("cnorm").c_str()) + PaddedTerminfo(TerminfoString("rmcup").c_str());
    SetTerminalRescueText(rescueText_);
    PacerStart(pacer_);
    CheckSize();
    return true;
}

void CursesHost::InitColors() {
    depth_ = ColorDepth::None;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS >= ColorPairsNeeded(ColorDepth::Sixteen)) {
        depth_ = ColorDepth::Sixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= ColorPairsNeeded(ColorDepth::Eight)) {
        depth_ = ColorDepth::Eight;
    } else {
        return;
    }
    const int foregrounds = depth_ == ColorDepth::Sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < foregrounds; ++fg) {
            CellLook look;
            look.fg = static_cast<std::uint8_t>(fg);
            look.bg = static_cast<std::uint8_t>(bg);
            const int pair = ColorPairNumber(look, depth_);
            if (pair > 0) init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
    }
}

// ---- Keys -------------------------------------------------------------------------------------

void CursesHost::ReadInput() {
    if (inputGone_) return;
    wint_t code = 0;
    int status;
    bool any = false;
    while ((status = wget_wch(stdscr, &code)) != ERR) {
        any = true;
        if (status == OK && code == 27) {
            // Alt-A and Alt-B arrive as Esc and the letter at once; Esc alone stands by itself.
            wint_t next = 0;
            const int nextStatus = wget_wch(stdscr, &next);
            if (nextStatus == OK && (next == 'a' || next == 'A' || next == 'b' || next == 'B')) {
                Take({next == 'a' || next == 'A' ? KeyAction::SwapA : KeyAction::SwapB, {}});
                continue;
            }
            Take({KeyAction::Bytes, "\x1b"});
            if (nextStatus != ERR) HandleKey(nextStatus, next);
            continue;
        }
        HandleKey(status, code);
    }
    if (!any && TerminalGone(kStdin)) {
        // The terminal has gone: nobody can type any more.
        inputGone_ = true;
        seen_.inputGone = true;
    }
}

void CursesHost::HandleKey(int status, wint_t code) {
    Take(TranslateCursesKey(status == KEY_CODE_YES, static_cast<std::uint32_t>(code)));
}

void CursesHost::Take(const TranslatedKey& key) {
    // Behind the message that asks for a larger terminal nobody sees the question a key would
    // answer, nor the drives a diskette key would change: such a key only beeps.
    const bool forTheScreen =
        key.action == KeyAction::Bytes || key.action == KeyAction::SwapA || key.action == KeyAction::SwapB;
    if (tooSmall_ && forTheScreen) {
        beep();
        return;
    }
    switch (key.action) {
        case KeyAction::None: break;
        case KeyAction::Bytes: seen_.keys += key.bytes; break;
        case KeyAction::SwapA: seen_.swaps += 'A'; break;
        case KeyAction::SwapB: seen_.swaps += 'B'; break;
        case KeyAction::Interrupt:
            interrupted_ = true;
            seen_.interrupt = true;
            break;
        case KeyAction::Resize: CheckSize(); break;
    }
}

HostReport CursesHost::TakeKeys(bool, bool block) {
    ShowHeldPicture(false);
    const std::uint64_t now = NowMicros();
    if (block || now - lastInputCheck_ >= kInputCheckMicros) {
        lastInputCheck_ = now;
        if (InputWaiting(kStdin) || ResizeWaiting()) ReadInput();
    }
    // A diskette key goes back at once, so that the swap is made while the program waits; after
    // Ctrl-C the program ends at its next machine call, so a read goes back empty-handed.
    while (block && !HasNews(seen_) && !interrupted_ && !inputGone_) {
        ShowHeldPicture(true);
        if (SleepUntilInput(kStdin, kBlockedWakeMicros)) ReadInput();
    }
    return std::exchange(seen_, {});
}

// ---- Time -------------------------------------------------------------------------------------

HostReport CursesHost::Pass(std::uint64_t micros) {
    const std::uint64_t sleep = PacerOwe(pacer_, micros);
    if (sleep != 0) {
        ShowHeldPicture(true);
        if (SleepUntilInput(inputGone_ ? -1 : kStdin, sleep)) ReadInput();
        lastInputCheck_ = NowMicros();
    }
    return ReportAllButKeys(seen_);
}

// While the program waits it may sleep until the next thing it can see: a key, a diskette
// key, a resize or Ctrl-C wake the sleep, so only the end of the drives' few seconds on the
// bottom row is due at a time of its own. What came already, or a terminal that has gone, is
// for the next test to find. At most kBlockedWakeMicros, as a blocked read wakes.
std::uint64_t CursesHost::QuietMicros() {
    if (HasNews(seen_) || interrupted_ || inputGone_) return 0;
    if (!flashing_) return kBlockedWakeMicros;
    const std::uint64_t now = NowMicros();
    return flashUntil_ > now ? std::min(flashUntil_ - now, kBlockedWakeMicros) : 0;
}

void CursesHost::Tone(std::uint16_t hertz) {
    if (hertz != 0) beep();
}

// ---- The screen -------------------------------------------------------------------------------

void CursesHost::Show(const ScreenView& view, bool now) {
    latest_ = view;
    havePicture_ = true;
    held_ = true;
    ShowHeldPicture(now);
}

void CursesHost::ShowDrives(const std::vector<DriveView>& drives, const std::vector<BoxView>& box, bool refused) {
    drives_ = drives;
    box_ = box;
    const bool diskKey = drivesTold_++ > 0;
    if (refused) beep();
    if (!HasStatusRow()) {
        ShowTitle();
        if (diskKey) FlashDrives();
        return;
    }
    // Before the first picture there is no row to change: the first picture draws it.
    if (!painted_) return;
    DrawStatusRow();
    refresh();
}

// ---- Where the terminal has no row for the drives: the title, and the bottom row a moment ------

void CursesHost::ChooseTitle() {
    const std::string start = TerminfoString("tsl");
    const std::string end = TerminfoString("fsl");
    if (tigetflag(const_cast<char*>("hs")) > 0 && !start.empty() && !end.empty()) {
        titleStart_ = PaddedTerminfo(tiparm(start.c_str(), 0));
        titleEnd_ = PaddedTerminfo(end.c_str());
        return;
    }
    const char* term = std::getenv("TERM");
    const std::string_view type = term != nullptr ? term : "";
    for (std::string_view family : kTitleFamilies) {
        if (type.substr(0, family.size()) == family) {
            titleStart_ = kTitleStart;
            titleEnd_ = kTitleEnd;
            return;
        }
    }
}

void CursesHost::ShowTitle() {
    if (titleStart_.empty()) return;
    refresh();  // what curses holds goes first: the title is written past it
    std::string text = titleSet_ ? "" : kSaveTitle;
    text += titleStart_ + TitleText(drives_, box_) + titleEnd_;
    // A kill gives the terminal its own title back too, as the end does.
    if (!titleSet_) SetTerminalRescueText(rescueText_ + TitleGivenBack());
    WriteAll(kStdout, text);
    titleSet_ = true;
}

// The drives on the bottom row, over the program's screen, for a few seconds; the row is the
// program's again when they are over (EndFlashWhenDue).
void CursesHost::FlashDrives() {
    if (tooSmall_ || !painted_) return;
    flashing_ = true;
    flashUntil_ = NowMicros() + kDriveFlashMicros;
    int cursorRow = 0;
    int cursorColumn = 0;
    getyx(stdscr, cursorRow, cursorColumn);
    const std::string status = StatusRowText(drives_, COLS, box_);
    attrset(A_REVERSE);
    mvaddnstr(kScreenRows - 1, 0, status.c_str(), COLS);
    attrset(A_NORMAL);
    move(cursorRow, cursorColumn);
    refresh();
}

void CursesHost::EndFlashWhenDue() {
    if (!flashing_ || NowMicros() < flashUntil_) return;
    EndFlash();
    held_ = havePicture_;
}

// The program's screen takes its bottom row back, to be drawn whole; right of the screen the
// row is blank again.
void CursesHost::EndFlash() {
    flashing_ = false;
    if (COLS > kScreenColumns) {
        move(kScreenRows - 1, kScreenColumns);
        clrtoeol();
    }
    ForgetShown();
}

// The colour adapter's display-enable bit off: the terminal keeps its last picture until the
// display is on again. Pictures come at most one a frame unless forced.
void CursesHost::ShowHeldPicture(bool force) {
    EndFlashWhenDue();
    if (!held_ || !latest_.displayEnabled) return;
    if (!force && painted_ && PacerCoarseMicros(pacer_) - lastPaint_ < kFrameMicros) return;
    held_ = false;
    Paint(latest_);
}

void CursesHost::ForgetShown() {
    shownValid_ = false;
    shownCursor_ = -1;
    shownCursorRow_ = -1;
}

void CursesHost::Paint(const ScreenView& view) {
    lastPaint_ = PacerCoarseMicros(pacer_);
    painted_ = true;
    if (tooSmall_ || view.cells == nullptr) return;
    const int shape = static_cast<int>(CursorShape(view.cursorStart, view.cursorEnd, view.mono));
    const int cursorRow = std::min<int>(view.cursorRow, kScreenRows - 1);
    const int cursorColumn = std::min<int>(view.cursorColumn, kScreenColumns - 1);
    const bool all = !shownValid_ || shownMono_ != view.mono;
    // The program asks for the picture at every keyboard test while it waits: most of the time
    // nothing has changed.
    if (!all && shape == shownCursor_ && cursorRow == shownCursorRow_ &&
        cursorColumn == shownCursorColumn_ && std::memcmp(shown_.data(), view.cells, kScreenBytes) == 0) {
        return;
    }
    // While the drives stand on the bottom row it keeps them; it is drawn again afterwards, since
    // the picture is forgotten then.
    const int rows = flashing_ ? kScreenRows - 1 : kScreenRows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const int at = (row * kScreenColumns + column) * 2;
            if (!all && shown_[at] == view.cells[at] && shown_[at + 1] == view.cells[at + 1]) continue;
            DrawCell(row, column, view.cells[at], view.cells[at + 1], view.mono);
        }
    }
    std::memcpy(shown_.data(), view.cells, kScreenBytes);
    shownValid_ = true;
    shownMono_ = view.mono;
    if (all) DrawStatusRow();
    DrawCursor(view);
    shownCursorRow_ = cursorRow;
    shownCursorColumn_ = cursorColumn;
    refresh();
    if (!cursorShapeSequence_.empty()) {
        WriteAll(kStdout, cursorShapeSequence_);
        cursorShapeSequence_.clear();
    }
}

void CursesHost::DrawCell(int row, int column, std::uint8_t code, std::uint8_t attribute, bool mono) {
    const CellLook look = mono ? MonoAttributeLook(attribute, depth_) : ColorAttributeLook(attribute, depth_);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.underline) attrs |= A_UNDERLINE;
    if (look.reverse) attrs |= A_REVERSE;
    const short pair = static_cast<short>(ColorPairNumber(look, depth_));
    const std::uint8_t shownCode = look.invisible ? ' ' : code;
    if (utf8_) {
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(shownCode)), L'\0'};
        cchar_t cell;
        setcchar(&cell, glyph, attrs, pair, nullptr);
        mvadd_wch(row, column, &cell);
    } else {
        const GlyphFallback fallback = Cp437Fallback(shownCode);
        const chtype glyph = fallback.acs ? NCURSES_ACS(fallback.ascii)
                                          : static_cast<chtype>(static_cast<unsigned char>(fallback.ascii));
        mvaddch(row, column, glyph | attrs | COLOR_PAIR(pair));
    }
}

void CursesHost::DrawCursor(const ScreenView& view) {
    const CursorLook shape = CursorShape(view.cursorStart, view.cursorEnd, view.mono);
    if (static_cast<int>(shape) != shownCursor_) {
        if (shape == CursorLook::Hidden) {
            curs_set(0);
        } else if (!cursorShapeFormat_.empty()) {
            curs_set(1);
            // Sent after the update: curses has no place for it in its own output.
            const char* sequence =
                tiparm(cursorShapeFormat_.c_str(), shape == CursorLook::Block ? kShapeBlock : kShapeUnderline);
            cursorShapeSequence_ = PaddedTerminfo(sequence);
        } else {
            curs_set(shape == CursorLook::Block ? 2 : 1);
        }
        shownCursor_ = static_cast<int>(shape);
    }
    move(std::min<int>(view.cursorRow, kScreenRows - 1), std::min<int>(view.cursorColumn, kScreenColumns - 1));
}

void CursesHost::DrawStatusRow() {
    if (tooSmall_ || !HasStatusRow()) return;
    int cursorRow = 0;
    int cursorColumn = 0;
    getyx(stdscr, cursorRow, cursorColumn);
    const std::string status = StatusRowText(drives_, COLS, box_);
    attrset(A_REVERSE);
    mvaddnstr(kStatusRow, 0, status.c_str(), COLS);
    attrset(A_NORMAL);
    move(cursorRow, cursorColumn);
}

// A resize: below 80x25 a message stands until the terminal is large enough again; then, and
// after any other resize, the whole screen is drawn afresh.
void CursesHost::CheckSize() {
    const bool small = COLS < kScreenColumns || LINES < kScreenRows;
    tooSmall_ = small;
    ForgetShown();
    erase();
    clearok(curscr, TRUE);
    if (small) {
        ShowTooSmall();
        return;
    }
    if (!HasStatusRow() && drivesTold_ > 0) ShowTitle();
    if (havePicture_) {
        Paint(latest_);
    } else {
        refresh();
    }
}

void CursesHost::ShowTooSmall() {
    curs_set(0);
    shownCursor_ = -1;
    const std::string text = TooSmallText(COLS, LINES);
    const int width = std::max(COLS, 1);
    attrset(A_NORMAL);
    for (int row = 0; row * width < static_cast<int>(text.size()) && row < LINES; ++row) {
        mvaddnstr(row, 0, text.c_str() + row * width, width);
    }
    refresh();
}

// ---- Child program and end --------------------------------------------------------------------

int CursesHost::RunChild(const std::string& hostPath, const std::string& workDir) {
    return WithTerminalHandedOver([&] { return RunHostProgram(hostPath, workDir); });
}

int CursesHost::RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                           const std::string& outputFile) {
    return WithTerminalHandedOver([&] { return RunHostCommand(argv, workDir, outputFile); });
}

int CursesHost::WithTerminalHandedOver(const std::function<int()>& run) {
    ShowHeldPicture(true);
    def_prog_mode();
    endwin();
    const int status = run();
    reset_prog_mode();
    // The child may have left anything on the terminal, or resized it: draw everything again.
    int columns = COLS;
    int rows = LINES;
    if (TerminalSize(kStdout, columns, rows) && (columns != COLS || rows != LINES)) resizeterm(rows, columns);
    CheckSize();
    return status;
}

// The words on how the run ended, broken to the terminal's width, for the terminal once curses
// has let it go.
std::string CursesHost::EndText(const EndReport& report) const {
    int columns = COLS;
    int rows = LINES;
    TerminalSize(kStdout, columns, rows);
    std::string text = EndWordsText(report, columns, "\r\n");
    if (titleSet_) text += TitleGivenBack();
    return text;
}

void CursesHost::Finish(const ScreenView& view, const EndReport& report) {
    if (ended_) return;
    ended_ = true;
    const std::string cursorAddress = TerminfoString("cup");
    // A screen that shows nothing (the finance program has returned) is not kept: the words
    // follow what the terminal shows, or stand at its top.
    const bool blank = ScreenShowsNothing(view);
    if (alternateScreen_ || cursorAddress.empty() || tooSmall_) {
        // Leaving curses takes the picture away: it is printed again in the shell's screen, and
        // the words follow below it.
        endwin();
        std::fflush(stdout);
        WriteAll(kStdout, PaddedTerminfo(cursorShapeReset_.c_str()) +
                              (blank ? "" : FinalScreenText(view, depth_, utf8_)) + EndText(report));
    } else {
        // A terminal without a second screen keeps the picture: the status row goes, and the
        // words stand on the lines below the screen.
        EndFlash();
        Paint(view);
        if (HasStatusRow()) {
            move(kStatusRow, 0);
            clrtoeol();
            refresh();
        }
        endwin();
        std::fflush(stdout);
        WriteAll(kStdout, PaddedTerminfo(cursorShapeReset_.c_str()) +
                              PaddedTerminfo(tiparm(cursorAddress.c_str(), blank ? 0 : kScreenRows - 1, 0)) +
                              (blank ? "" : "\r\n") + EndText(report));
    }
    DisarmTerminalRescue();
}

}  // namespace

std::unique_ptr<Host> CreateCursesHost(std::string& error) {
    auto host = std::make_unique<CursesHost>();
    if (!host->Start(error)) return nullptr;
    return host;
}
