// What the screen tests read back from the test machine: cells of the installed adapter's
// memory, the BIOS cursor as a 1-based cell, where machine time stands in the 60 Hz beam, and
// host files behind the test drives (support/host_files.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "machine/video.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace screen_test {

// The beam starts a retrace every 1/60 s of machine time. A status read outside the retrace
// lets time pass to the next one; a read during it costs 1 us. So the time a call leaves
// behind, counted from the start of the current retrace, tells how often it polled.
constexpr std::uint64_t kFrameMicros = 1000000 / 60;

inline void BootColor() { StartMachineForTest({{"DOSPC_DISPLAY", "color"}}); }
inline void BootMono() { StartMachineForTest({{"DOSPC_DISPLAY", "mono"}}); }

inline std::uint8_t* Screen() { return VideoMemory(BiosVideoMode() == 7 ? kMonoSegment : kColorSegment); }
inline std::uint8_t ScreenChar(int x, int y) { return Screen()[(y - 1) * 160 + (x - 1) * 2]; }
inline std::uint8_t ScreenAttr(int x, int y) { return Screen()[(y - 1) * 160 + (x - 1) * 2 + 1]; }

// The BIOS cursor of page 0 as (column, row), both 1-based.
inline std::pair<int, int> CursorCell() {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    BiosGetCursorPos(row, column);
    return {column + 1, row + 1};
}

inline std::uint64_t MicrosIntoFrame() { return MachineMicros() % kFrameMicros; }

// Screen row y of video memory as text, trailing blanks dropped.
inline std::string ScreenRowText(int y) {
    std::string text;
    for (int x = 1; x <= 80; ++x) text += static_cast<char>(ScreenChar(x, y));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}


}  // namespace screen_test
