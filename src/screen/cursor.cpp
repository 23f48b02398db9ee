// The hardware cursor's two states: switched off, or the underline of the installed adapter
// (a monochrome cell is 14 scan lines high, a colour cell 8).
#include "machine/video.h"
#include "screen/cells.h"
#include "screen/screen.h"

namespace {

constexpr std::uint8_t kCursorOff = 0x20;  // bit 5 of the start line switches the cursor off
constexpr std::uint8_t kMonoUnderlineStart = 0x0C;
constexpr std::uint8_t kMonoUnderlineEnd = 0x0D;
constexpr std::uint8_t kColorUnderlineStart = 0x06;
constexpr std::uint8_t kColorUnderlineEnd = 0x07;

}  // namespace

void HideCursor() { BiosSetCursorType(kCursorOff, 0x00); }

void ShowCursor() {
    if (MonoMode()) {
        BiosSetCursorType(kMonoUnderlineStart, kMonoUnderlineEnd);
    } else {
        BiosSetCursorType(kColorUnderlineStart, kColorUnderlineEnd);
    }
}
