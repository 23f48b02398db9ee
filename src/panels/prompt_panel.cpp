// Prompt panels: a panel's rows, run-time texts and highlights drawn into the canvas, the cursor
// put where its answer is echoed, and the same spans and fields straight on the screen for a
// panel the user edits there.
#include "machine/console.h"
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

std::uint8_t RowOf(const PromptPanel& panel, std::int16_t offset) {
    return static_cast<std::uint8_t>(panel.screenRows ? offset : PanelTop() + offset);
}

std::uint8_t RowOf(std::int16_t offset) { return static_cast<std::uint8_t>(PanelTop() + offset); }

}  // namespace

std::string RowText(const PromptRow& row) {
    return row.width == 0 ? std::string(row.text) : CenterString(row.text, row.width, ' ');
}

void DrawPromptPanel(const PromptPanel& panel, std::initializer_list<std::string_view> fieldTexts) {
    Canvas& canvas = *state.screenBuf;
    for (const PromptRow& row : panel.rows) {
        if (row.text.empty()) continue;
        CanvasWrite(canvas, 'H', RowText(row), row.column, RowOf(panel, row.offset), OnDisplay(row.attr));
    }
    const std::string_view* text = fieldTexts.begin();
    for (const PromptField& field : panel.fields) {
        if (field.column == 0 || text == fieldTexts.end()) continue;
        CanvasWrite(canvas, 'H', *text++, field.column, RowOf(panel, field.offset), OnDisplay(field.attr));
    }
    for (const PromptSpan& span : panel.spans) {
        if (span.x2 == 0 || (span.colorOnly && !state.colorMode)) continue;
        const std::uint8_t y = RowOf(panel, span.offset);
        CanvasPaint(canvas, span.x1, y, span.x2, y, OnDisplay(span.attr));
    }
}

void PlaceAnswerCursor(const PromptPanel& panel) { GotoXY(panel.answer.column, RowOf(panel, panel.answer.offset)); }

void ShowSpan(const PromptSpan& span) {
    ScreenPaint(span.x1, RowOf(span.offset), span.x2, RowOf(span.offset), OnDisplay(span.attr));
}

void ShowFieldText(const PromptField& field, std::string_view text) {
    ScreenWrite('H', text, field.column, RowOf(field.offset), OnDisplay(field.attr));
}

void PlaceCursorOn(const PromptField& field) { GotoXY(field.column, RowOf(field.offset)); }
