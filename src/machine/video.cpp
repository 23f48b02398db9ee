// Text video: the cell image behind the adapter the mode byte names, the BIOS data and video
// services (mode, equipment word, cursor), and the adapter's status and mode control ports with
// a 60 Hz retrace on machine time.
#include "machine/core.h"
#include "machine/timing.h"
#include "machine/video.h"

namespace {

constexpr std::uint64_t kFrameMicros = 1000000 / 60;  // one picture of the 60 Hz beam
constexpr std::uint64_t kRetraceMicros = 1250;         // the vertical blank at its start
constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint16_t kModeControlPort = 0x3D8;
constexpr std::uint8_t kStatusRetrace = 0x08;
constexpr std::uint8_t kStatusNoDisplay = 0x01;  // set outside the visible picture

bool Mono() { return TheMachine().videoMode == 7; }

}  // namespace

std::uint8_t* VideoMemory(std::uint16_t segment) {
    Machine& m = TheMachine();
    // Only the installed adapter answers; writes to the other segment reach nothing.
    const std::uint16_t installed = Mono() ? kMonoSegment : kColorSegment;
    return segment == installed ? m.screen.data() : m.noAdapter.data();
}

std::uint8_t BiosVideoMode() { return TheMachine().videoMode; }

std::uint16_t BiosEquipmentWord() {
    const Machine& m = TheMachine();
    int diskettes = 0;
    for (int drive = 0; drive < 2; ++drive) diskettes += m.drives[drive].mapped ? 1 : 0;
    std::uint16_t word = Mono() ? 0x0030 : 0x0020;  // bits 4-5: initial video mode
    if (diskettes > 0) word |= 0x0001 | static_cast<std::uint16_t>((diskettes - 1) << 6);
    return word;
}

void BiosSetCursorType(std::uint8_t startLine, std::uint8_t endLine) {
    Machine& m = TheMachine();
    m.cursorStart = startLine;
    m.cursorEnd = endLine;
    ShowScreen(false);
}

void BiosGetCursorType(std::uint8_t& startLine, std::uint8_t& endLine) {
    startLine = TheMachine().cursorStart;
    endLine = TheMachine().cursorEnd;
}

void BiosSetCursorPos(std::uint8_t row, std::uint8_t column) {
    Machine& m = TheMachine();
    m.cursorRow = row;
    m.cursorColumn = column;
    ShowScreen(false);
}

void BiosGetCursorPos(std::uint8_t& row, std::uint8_t& column) {
    row = TheMachine().cursorRow;
    column = TheMachine().cursorColumn;
}

std::uint8_t PortIn(std::uint16_t port) {
    Machine& m = TheMachine();
    if (port == kModeControlPort) return m.modeControl;
    if (port != kStatusPort || Mono() || !m.host) return 0xFF;  // nothing answers
    CheckInterrupt();
    ShowScreen(false);
    const std::uint64_t now = MachineMicros();
    const std::uint64_t intoFrame = now % kFrameMicros;
    if (intoFrame < kRetraceMicros) {
        // Reads during the retrace take a moment each, so that a loop waiting for its end
        // does end; the read that finds the retrace its poll waited for is free.
        if (m.retraceReadCosts) PassTime(1);
        m.retraceReadCosts = true;
        return kStatusRetrace | kStatusNoDisplay;
    }
    // Outside the retrace a program can only poll for it: the read says "not yet" and lets the
    // time pass up to the next one, so the poll takes one more read instead of spinning.
    PassTime(kFrameMicros - intoFrame);
    m.retraceReadCosts = false;
    return 0;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
    Machine& m = TheMachine();
    if (port != kModeControlPort || Mono()) return;
    m.modeControl = value;
    ShowScreen(false);
}
