// Terminal keys as PC key bytes: the keys curses recognises, and the raw bytes of a terminal in
// raw mode (escape sequences of cursor and function keys, UTF-8 characters). An extended PC key
// is 0 followed by its scan code. Ctrl-C and the diskette keys never reach the program.
#include <curses.h>

#include <array>

#include "machine/cp437.h"
#include "machine/terminal/terminal.h"

namespace {

constexpr std::uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D;
constexpr std::uint8_t kScanHome = 0x47, kScanEnd = 0x4F, kScanPgUp = 0x49, kScanPgDn = 0x51;
constexpr std::uint8_t kScanIns = 0x52, kScanDel = 0x53, kScanF1 = 0x3B, kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanShiftTab = 0x0F;

constexpr char kCtrlC = 3;
constexpr char kEsc = 27;

struct CursesKey {
    int code;
    std::uint8_t scan;
};

constexpr std::array<CursesKey, 14> kCursesKeys = {{
    {KEY_UP, kScanUp}, {KEY_DOWN, kScanDown}, {KEY_LEFT, kScanLeft}, {KEY_RIGHT, kScanRight},
    {KEY_HOME, kScanHome}, {KEY_END, kScanEnd}, {KEY_PPAGE, kScanPgUp}, {KEY_NPAGE, kScanPgDn},
    {KEY_IC, kScanIns}, {KEY_DC, kScanDel}, {KEY_BTAB, kScanShiftTab},
    // The keypad's corners when the terminal sends them as such.
    {KEY_A1, kScanHome}, {KEY_C1, kScanEnd}, {KEY_A3, kScanPgUp},
}};

std::string Extended(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TranslatedKey Bytes(std::string bytes) { return {KeyAction::Bytes, std::move(bytes)}; }

// A typed character (not a curses key code) as the byte the PC would get.
TranslatedKey TranslateCharacter(std::uint32_t ch) {
    switch (ch) {
        case kCtrlC: return {KeyAction::Interrupt, {}};
        case '\n': case '\r': return Bytes("\r");
        case 0x7F: case 0x08: return Bytes("\b");
    }
    if (ch < 0x80) return Bytes(std::string(1, static_cast<char>(ch)));
    const int code = Cp437FromGlyph(static_cast<char32_t>(ch));
    if (code < 0) return {};
    return Bytes(std::string(1, static_cast<char>(code)));
}

// Escape sequences of xterm-like terminals: CSI <n> ~ and CSI or SS3 <letter>.
struct SequenceKey {
    std::string_view sequence;  // after the Esc
    std::uint8_t scan;
};

constexpr std::array<SequenceKey, 40> kSequences = {{
    {"[A", kScanUp}, {"[B", kScanDown}, {"[C", kScanRight}, {"[D", kScanLeft},
    {"[H", kScanHome}, {"[F", kScanEnd}, {"OA", kScanUp}, {"OB", kScanDown},
    {"OC", kScanRight}, {"OD", kScanLeft}, {"OH", kScanHome}, {"OF", kScanEnd},
    {"OP", kScanF1}, {"OQ", kScanF1 + 1}, {"OR", kScanF1 + 2}, {"OS", kScanF1 + 3},
    {"[1~", kScanHome}, {"[2~", kScanIns}, {"[3~", kScanDel}, {"[4~", kScanEnd},
    {"[5~", kScanPgUp}, {"[6~", kScanPgDn}, {"[7~", kScanHome}, {"[8~", kScanEnd},
    {"[11~", kScanF1}, {"[12~", kScanF1 + 1}, {"[13~", kScanF1 + 2}, {"[14~", kScanF1 + 3},
    {"[15~", kScanF1 + 4}, {"[17~", kScanF1 + 5}, {"[18~", kScanF1 + 6},
    {"[19~", kScanF1 + 7}, {"[20~", kScanF1 + 8}, {"[21~", kScanF1 + 9},
    {"[Z", kScanShiftTab}, {"[[A", kScanF1}, {"[[B", kScanF1 + 1}, {"[[C", kScanF1 + 2},
    {"[[D", kScanF1 + 3}, {"[[E", kScanF1 + 4},
}};

// The diskette keys as escape sequences after the Esc: F11 and F12, and Shift-F11 and Shift-F12
// as xterm and rxvt send them.
constexpr std::string_view kSwapASequences[] = {"[23~", "[23;2~", "[23$"};
constexpr std::string_view kSwapBSequences[] = {"[24~", "[24;2~", "[24$"};

// Length of the escape sequence at the front of input (after the Esc), 0 while unfinished.
std::size_t SequenceLength(std::string_view rest) {
    if (rest.empty()) return 0;
    if (rest[0] == 'O') return rest.size() >= 2 ? 2 : 0;
    // CSI: parameter and intermediate bytes, then one final byte 0x40-0x7E. The linux console's
    // "[[A" function keys carry one more letter; rxvt ends a shifted key with '$' instead.
    std::size_t i = 1;
    if (rest.size() > 1 && rest[1] == '[') return rest.size() >= 3 ? 3 : 0;
    while (i < rest.size() && (rest[i] < 0x40 || rest[i] > 0x7E)) {
        if (rest[i] == '$') return i + 1;
        ++i;
    }
    return i < rest.size() ? i + 1 : 0;
}

// Bytes of a UTF-8 character from its lead byte; 0 for a byte that cannot lead one.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t DecodeUtf8(std::string_view bytes) {
    char32_t ch = static_cast<unsigned char>(bytes[0]) & (0x7F >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    return ch;
}

}  // namespace

TranslatedKey TranslateCursesKey(bool keyCode, std::uint32_t code) {
    if (!keyCode) return TranslateCharacter(code);
    const int key = static_cast<int>(code);
    if (key == KEY_RESIZE) return {KeyAction::Resize, {}};
    if (key == KEY_ENTER) return Bytes("\r");
    if (key == KEY_BACKSPACE) return Bytes("\b");
    if (key == KEY_F(11) || key == kKeyCodeShiftF11) return {KeyAction::SwapA, {}};
    if (key == KEY_F(12) || key == kKeyCodeShiftF12) return {KeyAction::SwapB, {}};
    if (key >= KEY_F(1) && key <= KEY_F(10)) {
        return Bytes(Extended(static_cast<std::uint8_t>(kScanF1 + key - KEY_F(1))));
    }
    // Shift-F1 .. Shift-F10, which curses numbers F13 .. F22.
    if (key >= KEY_F(13) && key <= KEY_F(22)) {
        return Bytes(Extended(static_cast<std::uint8_t>(kScanShiftF1 + key - KEY_F(13))));
    }
    for (const CursesKey& k : kCursesKeys) {
        if (k.code == key) return Bytes(Extended(k.scan));
    }
    return {};
}

DecodedKeys DecodeTerminalBytes(std::string& input, bool escapeTimedOut) {
    DecodedKeys keys;
    std::size_t at = 0;
    while (at < input.size() && !keys.interrupt) {
        const std::string_view rest = std::string_view(input).substr(at);
        const unsigned char lead = static_cast<unsigned char>(rest[0]);
        if (lead == kEsc) {
            if (rest.size() == 1) {
                if (!escapeTimedOut) break;
                keys.bytes += kEsc;
                at += 1;
                continue;
            }
            const char next = rest[1];
            if (next == 'a' || next == 'A' || next == 'b' || next == 'B') {
                // Alt-A and Alt-B: the diskette keys of terminals that keep F11 and F12.
                (next == 'a' || next == 'A' ? keys.swapA : keys.swapB) += 1;
                at += 2;
                continue;
            }
            if (next != '[' && next != 'O') {
                keys.bytes += kEsc;  // Esc, then whatever follows as its own key
                at += 1;
                continue;
            }
            const std::size_t length = SequenceLength(rest.substr(1));
            if (length == 0) {
                if (!escapeTimedOut) break;
                keys.bytes += kEsc;  // an unfinished sequence after a pause: Esc was typed
                at += 1;
                continue;
            }
            const std::string_view sequence = rest.substr(1, length);
            for (std::string_view swap : kSwapASequences) keys.swapA += sequence == swap;
            for (std::string_view swap : kSwapBSequences) keys.swapB += sequence == swap;
            for (const SequenceKey& k : kSequences) {
                if (k.sequence == sequence) keys.bytes += Extended(k.scan);
            }
            at += 1 + length;
            continue;
        }
        std::size_t length = 1;
        std::uint32_t ch = lead;
        if (lead >= 0x80) {
            length = Utf8Length(lead);
            if (length == 0) {
                at += 1;  // not UTF-8: dropped
                continue;
            }
            if (rest.size() < length) {
                if (escapeTimedOut) at = input.size();  // never finished: dropped
                break;
            }
            ch = DecodeUtf8(rest.substr(0, length));
        }
        at += length;
        const TranslatedKey key = TranslateCharacter(ch);
        if (key.action == KeyAction::Interrupt) keys.interrupt = true;
        keys.bytes += key.bytes;
    }
    input.erase(0, at);
    return keys;
}
