// Direct output to the text screen: texts, blank rectangles and painted rectangles written as
// cells straight into the installed adapter's memory, and the hardware cursor a text leaves.
#include <algorithm>

#include "machine/video.h"
#include "screen/cells.h"
#include "screen/screen.h"

namespace {

// The BIOS cursor is put on the cell at a linear byte position. A text that ends in the last
// cell would put it below the screen; it is kept on the screen's first or last cell instead.
void PlaceCursorAt(int position) {
    position = std::clamp(position, 0, kScreenBytes - 2);
    BiosSetCursorPos(static_cast<std::uint8_t>(position / kRowBytes),
                     static_cast<std::uint8_t>(position % kRowBytes / 2));
}

}  // namespace

void ScreenWrite(char direction, std::string_view text, std::uint8_t x, std::uint8_t y, std::uint8_t attr) {
    if (text.empty()) return;
    int start = CellOffset(x, y);
    if (x == 0) {
        std::uint8_t row = 0;
        std::uint8_t column = 0;
        BiosGetCursorPos(row, column);
        start = row * kRowBytes + column * 2;
    }
    std::uint8_t* image = ScreenImageForWrite();
    const int after = ImageWriteText(image, direction, text, start, attr);
    // After a vertical text the cursor goes right of its bottom character, not below it.
    const bool vertical = direction == 'V' || direction == 'v';
    PlaceCursorAt(vertical ? after - kRowBytes + 2 : after);
}

void ScreenClear(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attr) {
    ImageFill(ScreenImageForWrite(), x1, y1, x2, y2, ' ', attr);
}

void ScreenPaint(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attr) {
    ImagePaint(ScreenImageForWrite(), x1, y1, x2, y2, attr);
}
