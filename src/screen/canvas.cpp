// The off-screen canvas: the same texts and rectangles as on the screen, written into a
// Canvas's 4000 bytes. Nothing here touches the screen, the cursor or the adapter.
#include "screen/cells.h"
#include "screen/screen.h"

void CanvasWrite(Canvas& canvas, char direction, std::string_view text, std::uint8_t x, std::uint8_t y,
                 std::uint8_t attr) {
    ImageWriteText(canvas.bytes, direction, text, CellOffset(x, y), attr);
}

void CanvasFill(Canvas& canvas, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, char ch,
                std::uint8_t attr) {
    ImageFill(canvas.bytes, x1, y1, x2, y2, static_cast<std::uint8_t>(ch), attr);
}

void CanvasPaint(Canvas& canvas, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t attr) {
    ImagePaint(canvas.bytes, x1, y1, x2, y2, attr);
}
