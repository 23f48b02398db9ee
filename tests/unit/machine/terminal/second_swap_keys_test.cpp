// The second pair of diskette keys, Shift-F11 and Shift-F12, against the terminal descriptions
// of the terminals people use: each that numbers its shifted function keys sends one of the
// sequences the machine binds, and none gives those sequences to a key the program reads.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <string>

#include "machine/terminal/terminal.h"

namespace {

std::string Capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

bool OneOf(const std::string& sequence, const char* const (&sequences)[2]) {
    for (const char* ours : sequences) {
        if (sequence == ours) return true;
    }
    return false;
}

TEST(SecondSwapKeys, TheTerminalsSendThemAndGiveThemToNoOtherKey) {
    // shiftF11/shiftF12: how the description names the shifted keys; "" where it has none.
    const struct {
        const char* term;
        const char* shiftF11;
        const char* shiftF12;
    } terminals[] = {
        {"xterm-256color", "kf23", "kf24"}, {"xterm", "kf23", "kf24"},     {"tmux-256color", "kf23", "kf24"},
        {"vte-256color", "kf23", "kf24"},   {"gnome-256color", "kf23", "kf24"}, {"konsole-256color", "kf23", "kf24"},
        {"alacritty", "kf23", "kf24"},      {"kitty", "kf23", "kf24"},     {"st-256color", "kf23", "kf24"},
        {"ms-terminal", "kf23", "kf24"},    {"mintty", "kf23", "kf24"},    {"iterm2", "kf23", "kf24"},
        {"rxvt", "kf21", "kf22"},           {"rxvt-unicode-256color", "", ""}, {"screen-256color", "", ""},
        {"putty-256color", "", ""},         {"linux", "", ""},             {"vt220", "", ""},
    };
    // Every key the program reads through curses (F1 .. F10, Shift-F1 .. Shift-F10 as xterm
    // numbers them, the cursor and editing keys) and the first pair of diskette keys.
    std::vector<std::string> programKeys = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",
                                            "knp",   "kich1", "kdch1", "kcbt", "kent",  "kbs", "kf11", "kf12"};
    for (int n = 1; n <= 10; ++n) programKeys.push_back("kf" + std::to_string(n));
    for (int n = 13; n <= 22; ++n) programKeys.push_back("kf" + std::to_string(n));
    int checked = 0;
    for (const auto& t : terminals) {
        int status = 0;
        if (setupterm(const_cast<char*>(t.term), -1, &status) != OK) continue;  // not installed here
        ++checked;
        if (*t.shiftF11 != '\0') {
            EXPECT_TRUE(OneOf(Capability(t.shiftF11), kShiftF11Sequences)) << t.term << " " << t.shiftF11;
            EXPECT_TRUE(OneOf(Capability(t.shiftF12), kShiftF12Sequences)) << t.term << " " << t.shiftF12;
        }
        for (const std::string& key : programKeys) {
            if (key == t.shiftF11 || key == t.shiftF12) continue;  // rxvt's kf21 is its Shift-F11
            const std::string sequence = Capability(key.c_str());
            EXPECT_FALSE(OneOf(sequence, kShiftF11Sequences) || OneOf(sequence, kShiftF12Sequences))
                << t.term << ": " << key << " sends a sequence of the second pair";
        }
        del_curterm(cur_term);
    }
    // The descriptions of ncurses-base are always there; the rest come with ncurses-term.
    EXPECT_GE(checked, 6);
}

}  // namespace
