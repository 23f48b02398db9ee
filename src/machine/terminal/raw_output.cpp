// Writing straight to the terminal, past curses' own output: the write loop, and terminfo
// strings made ready for it (the cursor's shape, the text that restores the terminal, the end).
// Kept apart because term.h defines a macro for every capability name.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "machine/terminal/terminal.h"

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

std::string PaddedTerminfo(const char* capability) {
    collected.clear();
    if (capability != nullptr) tputs(capability, 1, Collect);
    return std::exchange(collected, {});
}
