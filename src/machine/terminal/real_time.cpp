// Machine time on a real terminal: the real clock, and real sleeps for the time the program lets
// pass. A keyboard test costs a little machine time; those costs are gathered and slept off in
// steps of 10 ms, waking early when a key comes, so that waiting for a key keeps the CPU idle.
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

#include "machine/terminal/terminal.h"

namespace {

// Costs shorter than this are gathered; a longer one is a pause of its own and sleeps at once.
constexpr std::uint64_t kGatherBelowMicros = 1000;
// Gathered costs are slept off once they reach this.
constexpr std::uint64_t kSleepStepMicros = 10000;

std::uint64_t MonotonicNanos(clockid_t clock = CLOCK_MONOTONIC) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The signal mask a sleep runs with once resizes are held back: the resize signal let in.
sigset_t sleepMask;
bool resizeHeld = false;

sigset_t ResizeSignal() {
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    return resize;
}

}  // namespace

void HoldResizeSignal() {
    const sigset_t resize = ResizeSignal();
    sigprocmask(SIG_BLOCK, &resize, &sleepMask);
    sigdelset(&sleepMask, SIGWINCH);
    resizeHeld = true;
}

bool ResizeWaiting() {
    if (!resizeHeld) return false;
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGWINCH) != 1) return false;
    // Let it in for a moment: its handler notes the resize for the next key read.
    const sigset_t resize = ResizeSignal();
    sigprocmask(SIG_UNBLOCK, &resize, nullptr);
    sigprocmask(SIG_BLOCK, &resize, nullptr);
    return true;
}

void PacerStart(RealTimePacer& pacer) {
    pacer.startNanos = MonotonicNanos();
    pacer.owedMicros = 0;
}

std::uint64_t PacerNowMicros(const RealTimePacer& pacer) {
    return (MonotonicNanos() - pacer.startNanos) / 1000;
}

std::uint64_t PacerCoarseMicros(const RealTimePacer& pacer) {
    const std::uint64_t now = MonotonicNanos(CLOCK_MONOTONIC_COARSE);
    return now > pacer.startNanos ? (now - pacer.startNanos) / 1000 : 0;
}

std::uint64_t PacerOwe(RealTimePacer& pacer, std::uint64_t micros) {
    pacer.owedMicros += micros;
    if (micros < kGatherBelowMicros && pacer.owedMicros < kSleepStepMicros) return 0;
    const std::uint64_t owed = pacer.owedMicros;
    pacer.owedMicros = 0;
    return owed;
}

bool SleepUntilInput(int fd, std::uint64_t micros) {
    pollfd watch{fd, POLLIN, 0};
    const std::uint64_t until = MonotonicNanos() + micros * 1000;
    for (;;) {
        const std::uint64_t now = MonotonicNanos();
        if (now >= until) return false;
        const std::uint64_t left = until - now;
        timespec timeout{static_cast<time_t>(left / 1000000000u),
                         static_cast<long>(left % 1000000000u)};
        const int ready = ppoll(fd >= 0 ? &watch : nullptr, fd >= 0 ? 1 : 0, &timeout,
                                resizeHeld ? &sleepMask : nullptr);
        if (ready > 0) return true;
        // A signal (a resize) wakes the sleep too: the caller looks at the terminal.
        if (ready < 0 && errno == EINTR) return true;
        if (ready < 0) return false;
    }
}

bool InputWaiting(int fd) {
    if (fd < 0) return false;
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, 0) > 0;
}

bool TerminalGone(int fd) {
    if (fd < 0) return true;
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
