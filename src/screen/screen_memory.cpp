// Finding the screen image: the video mode byte picks the adapter (7 is the monochrome one at
// 0xB000, anything else the colour one at 0xB800), and the colour adapter is written only once
// its vertical retrace has begun.
#include "screen/cells.h"

#include "machine/video.h"

namespace {

constexpr std::uint8_t kMonoTextMode = 7;
constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;

}  // namespace

bool MonoMode() { return BiosVideoMode() == kMonoTextMode; }

std::uint8_t* ScreenImage(bool mono) { return VideoMemory(mono ? kMonoSegment : kColorSegment); }

void WaitForRetrace() {
    while ((PortIn(kStatusPort) & kRetraceBit) == 0) {
    }
}

std::uint8_t* ScreenImageForWrite() {
    const bool mono = MonoMode();
    if (!mono) WaitForRetrace();
    return ScreenImage(mono);
}
