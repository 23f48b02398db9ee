// Copying the whole screen into a canvas and back. On the colour adapter the copy keeps to the
// retrace: saving reads 10 chunks of 200 cells, each after a retrace has begun; restoring
// blanks the display for the one copy and switches it on again showing the new image.
#include <cstring>

#include "screen/cells.h"
#include "screen/screen.h"

namespace {

constexpr int kSaveChunks = 10;
constexpr int kSaveChunkBytes = kScreenBytes / kSaveChunks;  // 200 cells
constexpr std::uint16_t kModeControlPort = 0x3D8;
constexpr std::uint8_t kTextModeVideoOff = 0x21;  // 80x25 text, blink bit, video signal off
constexpr std::uint8_t kTextModeVideoOn = 0x29;   // the same with the video signal on

}  // namespace

void SaveScreen(Canvas& canvas) {
    const bool mono = MonoMode();
    const std::uint8_t* image = ScreenImage(mono);
    if (mono) {
        std::memcpy(canvas.bytes, image, kScreenBytes);
        return;
    }
    for (int chunk = 0; chunk < kSaveChunks; ++chunk) {
        WaitForRetrace();
        const int at = chunk * kSaveChunkBytes;
        std::memcpy(canvas.bytes + at, image + at, kSaveChunkBytes);
    }
}

void RestoreScreen(const Canvas& canvas) {
    const bool mono = MonoMode();
    std::uint8_t* image = ScreenImage(mono);
    if (mono) {
        std::memcpy(image, canvas.bytes, kScreenBytes);
        return;
    }
    WaitForRetrace();
    PortOut(kModeControlPort, kTextModeVideoOff);
    std::memcpy(image, canvas.bytes, kScreenBytes);
    PortOut(kModeControlPort, kTextModeVideoOn);
}
