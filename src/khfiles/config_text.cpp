// The CONFIG.SYS text rules: the search for the FILES statement, its number, and the new text
// for an appended or a replaced statement.
#include "khfiles/config_text.h"

namespace {

constexpr char kCtrlZ = 0x1A;  // DOS reads a text file only up to this end-of-file mark

char UpperLetter(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Whether pattern (upper case) stands at at; a text that ends first is a mismatch.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view pattern) {
    if (text.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (UpperLetter(text[at + i]) != pattern[i]) return false;
    }
    return true;
}

// Where the text ends for DOS: at the first Ctrl-Z, or at its last byte.
std::size_t TextEnd(std::string_view text) {
    const std::size_t mark = text.find(kCtrlZ);
    return mark == std::string_view::npos ? text.size() : mark;
}

}  // namespace

FilesMatch FindFilesStatement(std::string_view text) {
    constexpr std::string_view kPatterns[] = {"FILES=", "FILES ="};
    // A statement past the end mark is never read by DOS, so it neither counts nor is replaced.
    const std::size_t end = TextEnd(text);
    for (std::size_t at = 0; at < end; ++at) {
        for (std::string_view pattern : kPatterns) {
            if (MatchesAt(text, at, pattern)) return FilesMatch{true, at, pattern.size()};
        }
    }
    return {};
}

std::int16_t ReadFilesValue(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint16_t value = 0;  // wraps as a 16-bit integer does
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = static_cast<std::uint16_t>(value * 10 + (text[at] - '0'));
    }
    if (negative) value = static_cast<std::uint16_t>(-value);
    return static_cast<std::int16_t>(value);
}

std::string AppendStatement(std::string_view text) {
    const std::size_t end = TextEnd(text);
    std::string result(text.substr(0, end));
    // A last line without its line end would otherwise run into the statement.
    if (!result.empty() && result.back() == '\r') {
        result += '\n';
    } else if (!result.empty() && result.back() != '\n') {
        result += "\r\n";
    }
    result += kFilesStatement;
    result += text.substr(end);
    return result;
}

std::string ReplaceStatement(std::string_view text, std::size_t at) {
    // The matched line ends after its LF, its CR LF or a CR alone; without any, where the text
    // ends (a Ctrl-Z mark stays after the statement).
    std::size_t lineEnd = at;
    while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r' && text[lineEnd] != kCtrlZ) {
        ++lineEnd;
    }
    if (lineEnd < text.size() && text[lineEnd] == '\r') ++lineEnd;
    if (lineEnd < text.size() && text[lineEnd] == '\n') ++lineEnd;
    std::string result(text.substr(0, at));
    result += kFilesStatement;
    result += text.substr(lineEnd);
    return result;
}
