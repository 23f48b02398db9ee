// The message panel: the dialog box in the lower half of the screen, a shadowed box on blue in
// colour and a framed reverse-video box in monochrome; the row its texts are placed from, and
// the attribute a dialog gives for the display in use.
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kLowerHalfBlock = '\xDC';
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalfBlock = '\xDF';

void ShowColorPanel(const PanelBox& box) {
    const auto [x1, y1, x2, y2] = box;
    Canvas& canvas = *state.screenBuf;
    CanvasFill(canvas, 2, 13, 79, 24, kBlank, 0x10);  // erases any earlier panel
    CanvasFill(canvas, x1, y1, x2, y2, kBlank, state.panelBg * 16);
    // The shadow: black halves on the blue ground, one column right and half a row down.
    const std::uint8_t shadow = state.screenBg * 16;
    CanvasWrite(canvas, 'V', std::string(1, kLowerHalfBlock) + CharString(kFullBlock, y2 - y1), x2 + 1, y1,
                shadow);
    CanvasWrite(canvas, 'H', CharString(kUpperHalfBlock, x2 - x1 + 1), x1 + 1, y2 + 1, shadow);
}

void ShowMonoPanel(const PanelBox& box) {
    const auto [x1, y1, x2, y2] = box;
    Canvas& canvas = *state.screenBuf;
    CanvasFill(canvas, 2, 14, 79, 24, kBlank, 0x00);
    CanvasFill(canvas, x1, y1 + 1, x2, y2 + 1, kBlank, 0x07);
    CanvasFrame(canvas, x1 - 1, y1, x2 + 1, y2 + 1, 1, 0x07);
    CanvasPaint(canvas, x1 - 1, y1, x2 + 1, y2 + 1, state.panelBg * 16);
}

}  // namespace

std::uint8_t OnDisplay(DialogAttr attr) { return state.colorMode ? attr.color : attr.mono; }

std::int16_t PanelTop() { return state.colorMode ? 13 : 14; }

void ShowPanel(const PanelBox& box) {
    if (state.colorMode) {
        ShowColorPanel(box);
    } else {
        ShowMonoPanel(box);
    }
}
