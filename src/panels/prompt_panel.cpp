// Prompt panels: the prompt attributes of the display, and the drawing of a panel's rows and
// highlights into the canvas.
#include <span>

#include "panels/panels.h"
#include "screen/screen.h"

namespace {

// SetPromptAttrs, then the spans repainted in the canvas in their order.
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

}  // namespace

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

void DrawPromptPanel(const PromptPanel& panel, std::string_view drive) {
    Canvas& canvas = *state.screenBuf;
    const auto text = static_cast<std::uint8_t>(state.panelBg * 16);  // black on the panel
    for (const PromptRow& row : panel.rows) {
        if (row.text.empty()) continue;
        CanvasWrite(canvas, 'H', row.text, kPromptColumn, static_cast<std::uint8_t>(state.panelTop + row.offset),
                    text);
    }
    if (panel.drive.offset != 0) {
        CanvasWrite(canvas, 'H', drive, panel.drive.column,
                    static_cast<std::uint8_t>(state.panelTop + panel.drive.offset), text);
    }
    PaintPromptSpans(panel.spans);
}
