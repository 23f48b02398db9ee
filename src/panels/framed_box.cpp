// Boxes with a frame of their own, into the canvas or straight onto the screen: the title
// screen's boxes and the error boxes.
#include "machine/console.h"
#include "panels/panels.h"
#include "screen/screen.h"

// Blanks, frames and then fills a box with text, each step drawing over the last. DrawBox's result
// appears once the canvas is restored to the screen; ShowBox bypasses the canvas, so that same
// restore removes its box.
void DrawBox(const FramedBox& box) {
    Canvas& canvas = *state.screenBuf;
    const auto [x1, y1, x2, y2] = box.frame;
    if (box.cleared) CanvasFill(canvas, x1, y1, x2, y2, ' ', OnDisplay(box.clearAttr));
    // Must follow the fill, which covers the border cells too.
    CanvasFrame(canvas, x1, y1, x2, y2, box.style, OnDisplay(box.frameAttr));
    for (const PromptRow& row : box.rows) {
        if (row.text.empty()) continue;
        CanvasWrite(canvas, 'H', RowText(row), row.column, static_cast<std::uint8_t>(row.offset), OnDisplay(row.attr));
    }
}

void ShowBox(const FramedBox& box) {
    const auto [x1, y1, x2, y2] = box.frame;
    if (box.cleared) ScreenClear(x1, y1, x2, y2, OnDisplay(box.clearAttr));
    ScreenFrame(x1, y1, x2, y2, box.style, OnDisplay(box.frameAttr));
    for (const PromptRow& row : box.rows) {
        if (row.text.empty()) continue;
        if (box.rowsThroughConsole) {
            // The attribute and cursor position are not put back, so later console output inherits
            // them from the last row written.
            SetConsoleAttr(OnDisplay(row.attr));
            GotoXY(row.column, row.offset);
            ConsoleWrite(RowText(row));
        } else {
            ScreenWrite('H', RowText(row), row.column, static_cast<std::uint8_t>(row.offset), OnDisplay(row.attr));
        }
    }
}
