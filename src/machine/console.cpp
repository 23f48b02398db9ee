// The console: the CRT console of screen programs, which writes cells into video memory at the
// BIOS cursor in the current attribute, and the byte stream of DOS standard output.
#include <cstring>

#include "machine/console.h"
#include "machine/core.h"
#include "machine/video.h"

namespace {

constexpr int kRowBytes = kScreenColumns * 2;

void ScrollUp() {
    Machine& m = TheMachine();
    std::memmove(m.screen.data(), m.screen.data() + kRowBytes, kScreenBytes - kRowBytes);
    for (int i = kScreenBytes - kRowBytes; i < kScreenBytes; i += 2) {
        m.screen[i] = ' ';
        m.screen[i + 1] = m.textAttr;
    }
}

void LineFeed() {
    Machine& m = TheMachine();
    if (m.cursorRow + 1 >= kScreenRows) {
        ScrollUp();
    } else {
        ++m.cursorRow;
    }
}

void Bell() {
    Machine& m = TheMachine();
    TraceLine("beep");
    m.host->Tone(800);
    PassTime(100000);
    m.host->Tone(0);
}

void PutCharacter(char ch) {
    Machine& m = TheMachine();
    if (m.kind == ConsoleKind::Stream) {
        StdoutWriteChar(ch);
        return;
    }
    switch (ch) {
        case '\r': m.cursorColumn = 0; return;
        case '\n': LineFeed(); return;
        case '\a': Bell(); return;
        case '\b':
            if (m.cursorColumn > 0) --m.cursorColumn;
            return;
        default: break;
    }
    // The BIOS keeps whatever cursor position it is given; the console writes on the screen
    // only, at its nearest cell.
    if (m.cursorRow >= kScreenRows) m.cursorRow = kScreenRows - 1;
    if (m.cursorColumn >= kScreenColumns) m.cursorColumn = kScreenColumns - 1;
    const int at = (m.cursorRow * kScreenColumns + m.cursorColumn) * 2;
    m.screen[at] = static_cast<std::uint8_t>(ch);
    m.screen[at + 1] = m.textAttr;
    if (++m.cursorColumn >= kScreenColumns) {
        m.cursorColumn = 0;
        LineFeed();
    }
}

void Shown() {
    Machine& m = TheMachine();
    if (m.kind == ConsoleKind::Screen) ShowScreen(false);
}

// Text that ends before the last column of the cursor's row and holds none of the characters
// the console acts on meets none of its line rules: its cells are written in one go. This is
// the path of a counter that a conversion writes for every record. False when the text needs
// the whole console.
bool WriteWithinRow(std::string_view text) {
    Machine& m = TheMachine();
    if (m.kind != ConsoleKind::Screen || m.cursorRow >= kScreenRows ||
        m.cursorColumn + text.size() >= static_cast<std::size_t>(kScreenColumns)) {
        return false;
    }
    for (char ch : text) {
        if (ch == '\r' || ch == '\n' || ch == '\a' || ch == '\b') return false;
    }
    std::uint8_t* cell = m.screen.data() + (m.cursorRow * kScreenColumns + m.cursorColumn) * 2;
    for (char ch : text) {
        *cell++ = static_cast<std::uint8_t>(ch);
        *cell++ = m.textAttr;
    }
    m.cursorColumn = static_cast<std::uint8_t>(m.cursorColumn + text.size());
    return true;
}

}  // namespace

void GotoXY(int x, int y) {
    // As the CRT console does, a position off the screen is ignored.
    if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
    BiosSetCursorPos(static_cast<std::uint8_t>(y - 1), static_cast<std::uint8_t>(x - 1));
}

int WhereX() { return TheMachine().cursorColumn + 1; }
int WhereY() { return TheMachine().cursorRow + 1; }

void TextColor(std::uint8_t color) {
    Machine& m = TheMachine();
    m.textAttr = static_cast<std::uint8_t>((m.textAttr & 0x70) | (color & 0x8F));
}

void TextBackground(std::uint8_t color) {
    Machine& m = TheMachine();
    m.textAttr = static_cast<std::uint8_t>((m.textAttr & 0x8F) | ((color & 0x07) << 4));
}

std::uint8_t TextAttribute() { return TheMachine().textAttr; }

void ClrScr() {
    Machine& m = TheMachine();
    for (int i = 0; i < kScreenBytes; i += 2) {
        m.screen[i] = ' ';
        m.screen[i + 1] = m.textAttr;
    }
    m.cursorRow = 0;
    m.cursorColumn = 0;
    Shown();
}

void ConsoleWrite(std::string_view text) {
    CheckInterrupt();
    if (!WriteWithinRow(text)) {
        for (char ch : text) PutCharacter(ch);
    }
    Shown();
}

void ConsoleWriteChar(char ch) { ConsoleWrite(std::string_view(&ch, 1)); }

void ConsoleWriteNumber(long value, int width) {
    // Formatted in place from the right: this runs once for every record a conversion counts.
    char text[64];
    char* const end = text + sizeof text;
    char* first = end;
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--first = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) *--first = '-';
    const std::string_view digits(first, static_cast<std::size_t>(end - first));
    if (width > static_cast<int>(sizeof text)) {
        ConsoleWrite(std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + std::string(digits));
        return;
    }
    while (end - first < width) *--first = ' ';
    ConsoleWrite(std::string_view(first, static_cast<std::size_t>(end - first)));
}

void ConsoleWriteLine(std::string_view text) {
    ConsoleWrite(text);
    ConsoleWrite("\r\n");
}

void StdoutWriteChar(char ch) {
    Machine& m = TheMachine();
    TraceStdout(ch);
    if (m.host) m.host->WriteStdout(ch);
}
