// Writing straight to the terminal, past curses' own output: the write loop, the terminal's
// size, and terminfo strings made ready for it (the cursor's shape, the text that restores the
// terminal, the end); and the check that TERM names a terminal that can draw the screen at all.
// Kept apart because term.h defines a macro for every capability name.
#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "machine/terminal/terminal.h"
#include "machine/text.h"

namespace {

std::string collected;

int Collect(int ch) {
    collected += static_cast<char>(ch);
    return ch;
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

bool TerminalSize(int fd, int& width, int& height) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    width = size.ws_col;
    height = size.ws_row;
    return true;
}

std::string PaddedTerminfo(const char* capability) {
    collected.clear();
    if (capability != nullptr) tputs(capability, 1, Collect);
    return std::exchange(collected, {});
}

std::string TerminalTypeProblem() {
    constexpr char kExample[] = "e.g. TERM=xterm-256color";
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        return std::string("TERM: not set; the screen needs the type of this terminal, ") + kExample;
    }
    int status = 0;
    if (setupterm(term, 1, &status) != OK) {
        return "TERM: " + Quoted(term) + " is a terminal type with no description here; the screen needs one, " +
               kExample;
    }
    const char* address = tigetstr(const_cast<char*>("cup"));
    const bool canMove = address != nullptr && address != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!canMove) {
        return "TERM: " + Quoted(term) + " cannot move the cursor; the screen needs a terminal that can, " +
               kExample;
    }
    return {};
}
