// Putting the terminal back when a fatal signal ends the program: the modes as they were before
// the program took the terminal, and the text that leaves full-screen mode. The core's end at
// the signal asks for it through the host (Host::GiveBackAtSignal), as its last step; everything
// that touches is prepared beforehand, since a signal handler may only write and set modes.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "machine/terminal/terminal.h"

namespace {

struct Rescue {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    bool haveModes = false;
    char leave[512] = {};
    std::size_t leaveLength = 0;
};

Rescue rescue;

}  // namespace

void ArmTerminalRescue(int fd) {
    rescue.armed = 0;
    rescue.fd = fd;
    rescue.haveModes = tcgetattr(fd, &rescue.modes) == 0;
    rescue.leaveLength = 0;
    rescue.armed = 1;
}

void SetTerminalRescueText(const std::string& leave) {
    rescue.armed = 0;
    rescue.leaveLength = std::min(leave.size(), sizeof rescue.leave);
    std::memcpy(rescue.leave, leave.data(), rescue.leaveLength);
    rescue.armed = 1;
}

void DisarmTerminalRescue() { rescue.armed = 0; }

void RescueTerminal() {
    if (!rescue.armed) return;
    rescue.armed = 0;
    if (rescue.leaveLength > 0) {
        [[maybe_unused]] const ssize_t written = write(rescue.fd, rescue.leave, rescue.leaveLength);
    }
    if (rescue.haveModes) tcsetattr(rescue.fd, TCSANOW, &rescue.modes);
}
