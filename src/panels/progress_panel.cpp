// Progress panels: the lines, the lists of names and the running counts that a phase writes
// straight onto the screen over its panel while the work goes on.
#include "machine/console.h"
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

std::uint8_t RowOf(std::int16_t offset) { return static_cast<std::uint8_t>(PanelTop() + offset); }

}  // namespace

void ShowPanelLine(const PanelLine& line, std::string_view text, std::int16_t offset) {
    const std::string shown = line.width == 0 ? std::string(text) : CenterString(text, line.width, ' ');
    ScreenWrite('H', shown, line.column, RowOf(offset), OnDisplay(line.attr));
}

void ShowListed(const PanelList& list, int index, std::string_view name) {
    const int column = list.column + index / list.perColumn * list.columnStep;
    const int offset = list.firstOffset + index % list.perColumn;
    ScreenWrite('H', name, static_cast<std::uint8_t>(column), RowOf(static_cast<std::int16_t>(offset)),
                OnDisplay(list.attr));
}

void ShowCount(const PanelCount& count, std::int16_t offset, long value) {
    GotoXY(count.column, RowOf(offset));
    ConsoleWriteNumber(value, count.width);
}
