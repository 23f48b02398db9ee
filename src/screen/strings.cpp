// Builders of the short strings the drawing code needs: runs of one character, repeats of a
// text and a text centred in a field. Results stay within 255 characters, as the program's
// length-prefixed strings do.
#include <algorithm>

#include "screen/screen.h"

namespace {

constexpr std::size_t kMaxStringLength = 255;

}  // namespace

std::string CharString(char ch, std::uint8_t count) { return std::string(count, ch); }

std::string RepeatString(std::string_view text, std::uint8_t count) {
    if (text.empty() || count == 0) return {};
    const std::size_t length = std::min(text.size() * count, kMaxStringLength);
    std::string result;
    result.reserve(length);
    while (result.size() < length) result.append(text.substr(0, length - result.size()));
    return result;
}

std::string CenterString(std::string_view text, std::uint8_t width, char fill) {
    if (text.empty()) return {};
    std::string result(width, fill);
    if (width > text.size()) {
        // An odd surplus leaves the extra fill character on the right.
        const std::size_t pad = (width - text.size()) / 2;
        result.replace(pad, text.size(), text);
    } else {
        result.replace(0, width, text.substr(0, width));
    }
    return result;
}
