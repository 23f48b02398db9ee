// The message panel: the dialog box in the lower half of the screen, a shadowed box on blue in
// colour and a framed reverse-video box in monochrome.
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
    state.panelTop = 13;
    state.hiliteAttr = state.panelBg * 16;
    state.barAttr = 0x4F;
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
    state.panelTop = 14;
    CanvasFill(canvas, 2, 14, 79, 24, kBlank, 0x00);
    CanvasFill(canvas, x1, y1 + 1, x2, y2 + 1, kBlank, 0x07);
    CanvasFrame(canvas, x1 - 1, y1, x2 + 1, y2 + 1, 1, 0x07);
    CanvasPaint(canvas, x1 - 1, y1, x2 + 1, y2 + 1, state.panelBg * 16);
    state.hiliteAttr = state.panelBg;
    state.barAttr = 0x07;
}

}  // namespace

void ShowPanel(const PanelBox& box) {
    if (state.colorMode) {
        ShowColorPanel(box);
    } else {
        ShowMonoPanel(box);
    }
}
