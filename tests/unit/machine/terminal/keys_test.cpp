// Terminal keys as PC key bytes: curses key codes, and raw terminal bytes with their escape
// sequences, Esc timing, UTF-8, Ctrl-C and the diskette keys.
#include <curses.h>
#include <gtest/gtest.h>

#include "machine/terminal/terminal.h"

namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(TerminalKeys, CursesKeysBecomePcBytes) {
    const struct {
        bool keyCode;
        std::uint32_t code;
        std::string bytes;
    } cases[] = {
        {false, 'a', "a"}, {false, 'Y', "Y"}, {false, ' ', " "},
        {false, '\r', "\r"}, {false, '\n', "\r"}, {true, KEY_ENTER, "\r"},
        {false, 27, "\x1b"}, {false, '\t', "\t"},
        {false, 127, "\b"}, {false, 8, "\b"}, {true, KEY_BACKSPACE, "\b"},
        {true, KEY_UP, Ext(0x48)}, {true, KEY_DOWN, Ext(0x50)}, {true, KEY_LEFT, Ext(0x4B)},
        {true, KEY_RIGHT, Ext(0x4D)}, {true, KEY_HOME, Ext(0x47)}, {true, KEY_END, Ext(0x4F)},
        {true, KEY_PPAGE, Ext(0x49)}, {true, KEY_NPAGE, Ext(0x51)}, {true, KEY_IC, Ext(0x52)},
        {true, KEY_DC, Ext(0x53)}, {true, KEY_F(1), Ext(0x3B)}, {true, KEY_F(10), Ext(0x44)},
        {true, KEY_F(13), Ext(0x54)}, {true, KEY_BTAB, Ext(0x0F)},
        {false, 0x00FC, "\x81"},  // u with diaeresis, typed on a UTF-8 terminal
        {false, 1, "\x01"},       // Ctrl-A
    };
    for (const auto& c : cases) {
        const TranslatedKey key = TranslateCursesKey(c.keyCode, c.code);
        EXPECT_EQ(key.action, KeyAction::Bytes) << c.code;
        EXPECT_EQ(key.bytes, c.bytes) << c.code;
    }
}

TEST(TerminalKeys, KeysThatNeverReachTheProgram) {
    EXPECT_EQ(TranslateCursesKey(false, 3).action, KeyAction::Interrupt);
    EXPECT_EQ(TranslateCursesKey(true, KEY_F(11)).action, KeyAction::SwapA);
    EXPECT_EQ(TranslateCursesKey(true, KEY_F(12)).action, KeyAction::SwapB);
    EXPECT_EQ(TranslateCursesKey(true, kKeyCodeShiftF11).action, KeyAction::SwapA);
    EXPECT_EQ(TranslateCursesKey(true, kKeyCodeShiftF12).action, KeyAction::SwapB);
    EXPECT_EQ(TranslateCursesKey(true, KEY_RESIZE).action, KeyAction::Resize);
    EXPECT_EQ(TranslateCursesKey(true, KEY_MOUSE).action, KeyAction::None);
    EXPECT_EQ(TranslateCursesKey(false, 0x20AC).action, KeyAction::None);  // not on the code page
}

TEST(TerminalKeys, RawBytesAndEscapeSequences) {
    const struct {
        std::string input;
        std::string bytes;
    } cases[] = {
        {"c\r", "c\r"},
        {"\x1b[A\x1b[B\x1bOC\x1b[D", Ext(0x48) + Ext(0x50) + Ext(0x4D) + Ext(0x4B)},
        {"\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
         Ext(0x47) + Ext(0x4F) + Ext(0x49) + Ext(0x51) + Ext(0x52) + Ext(0x53)},
        {"\x1bOP\x1b[15~\x1b[21~", Ext(0x3B) + Ext(0x3F) + Ext(0x44)},
        {"\x1b[[A", Ext(0x3B)},        // the linux console's F1
        {"\x1b[1;5A", ""},             // Ctrl-Up: no PC key here, dropped whole
        {"\x7f", "\b"},
        {"\xc3\xa9", "\x82"},          // e acute in UTF-8
        {"\x1bx", "\x1bx"},            // Esc, then x
    };
    for (const auto& c : cases) {
        std::string input = c.input;
        const DecodedKeys keys = DecodeTerminalBytes(input, false);
        EXPECT_EQ(keys.bytes, c.bytes);
        EXPECT_TRUE(input.empty());
        EXPECT_FALSE(keys.interrupt);
    }
}

TEST(TerminalKeys, UnfinishedInputWaitsUnlessNothingMoreCame) {
    std::string input = "a\x1b";
    EXPECT_EQ(DecodeTerminalBytes(input, false).bytes, "a");
    EXPECT_EQ(input, "\x1b");
    EXPECT_EQ(DecodeTerminalBytes(input, true).bytes, "\x1b");  // the Esc key
    EXPECT_TRUE(input.empty());

    input = "\x1b[1";
    EXPECT_EQ(DecodeTerminalBytes(input, false).bytes, "");
    EXPECT_EQ(input, "\x1b[1");
    input += "5~";
    EXPECT_EQ(DecodeTerminalBytes(input, false).bytes, Ext(0x3F));

    input = "\xe2\x95";  // two bytes of three
    EXPECT_EQ(DecodeTerminalBytes(input, false).bytes, "");
    EXPECT_EQ(input.size(), 2u);
    EXPECT_EQ(DecodeTerminalBytes(input, true).bytes, "");
    EXPECT_TRUE(input.empty());
}

TEST(TerminalKeys, CtrlCAndDisketteKeys) {
    // F11, Alt-A, F12, Alt-B, Shift-F11 and Shift-F12 as xterm and rxvt send them.
    std::string input = "\x1b[23~\x1b" "a\x1b[24~\x1b" "B\x1b[23;2~\x1b[24;2~\x1b[23$\x1b[24$x\x03y";
    const DecodedKeys keys = DecodeTerminalBytes(input, false);
    EXPECT_EQ(keys.swapA, 4);
    EXPECT_EQ(keys.swapB, 4);
    EXPECT_EQ(keys.bytes, "x");
    EXPECT_TRUE(keys.interrupt);
    EXPECT_EQ(input, "y");  // nothing after Ctrl-C is taken
}

}  // namespace
