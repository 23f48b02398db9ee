// Putting the terminal back when the program is killed: the modes as they were before the
// program took the terminal, and the text that leaves full-screen mode. Everything the signal
// handler touches is prepared beforehand, since a handler may only write and set modes.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/terminal/terminal.h"

namespace {

constexpr std::array<int, 8> kFatalSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM,
                                              SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

struct Rescue {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    bool haveModes = false;
    char leave[512] = {};
    std::size_t leaveLength = 0;
};

Rescue rescue;

void RescueOnSignal(int signalNumber) {
    if (rescue.armed) {
        rescue.armed = 0;
        if (rescue.leaveLength > 0) {
            [[maybe_unused]] const ssize_t written = write(rescue.fd, rescue.leave, rescue.leaveLength);
        }
        if (rescue.haveModes) tcsetattr(rescue.fd, TCSANOW, &rescue.modes);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

void ArmTerminalRescue(int fd) {
    rescue.armed = 0;
    rescue.fd = fd;
    rescue.haveModes = tcgetattr(fd, &rescue.modes) == 0;
    rescue.leaveLength = 0;
    rescue.armed = 1;
    for (int signalNumber : kFatalSignals) {
        struct sigaction action {};
        action.sa_handler = RescueOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

void SetTerminalRescueText(const std::string& leave) {
    rescue.armed = 0;
    rescue.leaveLength = std::min(leave.size(), sizeof rescue.leave);
    std::memcpy(rescue.leave, leave.data(), rescue.leaveLength);
    rescue.armed = 1;
}

void DisarmTerminalRescue() {
    rescue.armed = 0;
    for (int signalNumber : kFatalSignals) signal(signalNumber, SIG_DFL);
}
