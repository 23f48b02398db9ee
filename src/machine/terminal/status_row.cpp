// The text of the row below the screen: the drives on the left, as the core names them
// (DriveStatusLine), and the diskette keys on the right. The screen host draws it in reverse
// video under the 80x25 screen.
#include <algorithm>

#include "machine/terminal/terminal.h"

std::string StatusRowText(std::string_view drives, int width) {
    constexpr std::string_view kKeys = "F11/F12 (Alt-A/B): swap A:/B: ";
    constexpr std::string_view kCut = "...";
    constexpr std::size_t kGap = 2;  // blanks kept between the drives and the keys
    const std::size_t total = static_cast<std::size_t>(std::max(width, 0));
    std::string keys(kKeys.size() <= total ? kKeys : kKeys.substr(0, total));
    std::string left = " " + std::string(drives);
    const std::size_t room = total - keys.size();
    if (left.size() + kGap > room) {
        // Cut the drive list at the last whole drive that fits, and say that it was cut.
        const std::size_t keep = room > kGap + kCut.size() ? room - kGap - kCut.size() : 0;
        std::size_t end = left.rfind("  ", keep);
        if (end == std::string::npos || end == 0) end = keep;
        left = left.substr(0, end) + std::string(kCut.substr(0, std::min(kCut.size(), room)));
    }
    left.resize(room, ' ');
    return left + keys;
}
