// Terminfo strings made ready to write straight to the terminal, for the moments outside
// curses' own output: the cursor's shape, the text that restores the terminal, the end.
// Kept apart because term.h defines a macro for every capability name.
#include <curses.h>
#include <term.h>

#include <utility>

#include "machine/terminal/terminal.h"

namespace {

std::string collected;

int Collect(int ch) {
    collected += static_cast<char>(ch);
    return ch;
}

}  // namespace

std::string PaddedTerminfo(const char* capability) {
    collected.clear();
    if (capability != nullptr) tputs(capability, 1, Collect);
    return std::exchange(collected, {});
}
