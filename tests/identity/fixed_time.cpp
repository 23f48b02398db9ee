// A clock that stands still, preloaded into the runs that the byte-identity replayer makes: the
// machine stamps what it writes onto a diskette image with the host's time of day, and two runs
// of one scenario must write the same bytes. Only time() is replaced, the one call the machine
// asks the time of day of.
#include <ctime>

namespace {

constexpr std::time_t kStillTime = 1718447400;  // 2024-06-15 10:30:00 UTC

}  // namespace

extern "C" std::time_t time(std::time_t* out) noexcept {
    if (out) *out = kStillTime;
    return kStillTime;
}
