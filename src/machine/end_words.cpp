// The words at the end broken to the terminal's width: at the last blank that lets the part
// before it fit, the blanks there dropped; the blanks inside a part stay as they are, since the
// summary lines up its columns with them.
#include "machine/end_words.h"

#include <algorithm>

namespace {

// How much further than its own indent a continued line of the summary stands.
constexpr std::size_t kContinuedIndent = 2;

void AppendBroken(std::string& text, std::string_view line, std::size_t width, std::string_view newline) {
    const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
    // A summary line (indented) goes on further in; the end line goes on from the left.
    std::string indent(lead == 0 ? 0 : lead + kContinuedIndent, ' ');
    if (indent.size() >= width / 2) indent.clear();
    std::string_view rest = line;
    for (bool first = true;; first = false) {
        const std::size_t room = width - (first ? 0 : indent.size());
        // Both sides a view: "" : indent would make a string that dies at the end of the line.
        const std::string_view start = first ? std::string_view() : std::string_view(indent);
        if (rest.size() <= room) {
            text.append(start).append(rest).append(newline);
            return;
        }
        // The part before the blank must hold a word, not only the line's own indent.
        const std::size_t wordStart = first ? lead : 0;
        std::size_t cut = rest.rfind(' ', room);
        while (cut != std::string_view::npos && cut > wordStart && rest[cut - 1] == ' ') --cut;
        if (cut == std::string_view::npos || cut <= wordStart) cut = room;
        text.append(start).append(rest.substr(0, cut)).append(newline);
        rest.remove_prefix(cut);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        if (rest.empty()) return;
    }
}

}  // namespace

std::string EndWordsText(const EndReport& report, int width, std::string_view newline) {
    const std::size_t columns = static_cast<std::size_t>(std::max(width, 1));
    std::string text;
    if (!report.line.empty()) AppendBroken(text, report.line, columns, newline);
    for (const std::string& line : report.changes) AppendBroken(text, line, columns, newline);
    return text;
}
