// Message panels: the standard dialog box in the lower half of the screen (a shadowed box on
// blue in colour, a framed reverse-video box in monochrome), the prompt attributes, and the
// key wait that every dialog ends with.
#include "installer/installer.h"
#include "machine/keyboard.h"
#include "screen/screen.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kLowerHalfBlock = '\xDC';
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalfBlock = '\xDF';

void ShowColorPanel(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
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

void ShowMonoPanel(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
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

void ShowPanel(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    if (state.colorMode) {
        ShowColorPanel(x1, y1, x2, y2);
    } else {
        ShowMonoPanel(x1, y1, x2, y2);
    }
}

void SetPromptAttrs() {
    if (state.colorMode) {
        state.hiliteAttr = 0x02;
        state.barAttr = 0x4F;
        state.driveAttr = 0x74;
    } else {
        state.hiliteAttr = 0x0F;
        state.barAttr = 0x0F;
        state.driveAttr = 0x0F;
    }
}

void PaintPromptSpans(std::span<const PromptSpan> spans) {
    SetPromptAttrs();
    for (const PromptSpan& span : spans) {
        std::uint8_t attr = 0;
        switch (span.role) {
            case PromptRole::None: continue;
            case PromptRole::Hilite: attr = state.hiliteAttr; break;
            case PromptRole::Bar: attr = state.barAttr; break;
            case PromptRole::Drive: attr = state.driveAttr; break;
        }
        const auto y = static_cast<std::uint8_t>(state.panelTop + span.offset);
        CanvasPaint(*state.screenBuf, span.x1, y, span.x2, y, attr);
    }
}

void ReadKeyIntoLastKey() {
    state.lastKey = ReadKey();
    if (state.lastKey == 0 && KeyPressed()) state.lastKey = ReadKey();
}

void WaitKey() {
    // Keys typed while the phase was busy must not answer this panel.
    while (KeyPressed()) state.lastKey = ReadKey();
    RestoreScreen(*state.screenBuf);
    AnimateLogoUntilKey();
    ReadKeyIntoLastKey();
}
