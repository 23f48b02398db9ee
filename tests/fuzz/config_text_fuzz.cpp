// Any bytes as CONFIG.SYS, through the FILES= search and the new text: the match is the first
// one, its value is the number that follows, the new text keeps every byte but the rest of the
// matched line, and what DOS then reads (up to a Ctrl-Z mark) allows 20 files and needs no
// second change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "khfiles/config_text.h"

namespace {

using fuzz::Require;

constexpr char kCtrlZ = 0x1A;

// The text khfiles leaves, and whether it writes one.
struct Outcome {
    bool changed = false;
    std::string text;
};

// khfiles' choice between no change, a replaced and an appended statement.
Outcome Fix(std::string_view text) {
    const FilesMatch match = FindFilesStatement(text);
    if (!match.found) return {true, AppendStatement(text)};
    if (ReadFilesValue(text, match.at + match.length) >= kFilesWanted) return {false, std::string(text)};
    return {true, ReplaceStatement(text, match.at)};
}

bool PatternAt(std::string_view text, std::size_t at, std::string_view pattern) {
    if (text.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != pattern[i]) return false;
    }
    return true;
}

bool AnyPatternAt(std::string_view text, std::size_t at) {
    return PatternAt(text, at, "FILES=") || PatternAt(text, at, "FILES =");
}

// The number after the statement as a 16-bit integer, worked out by wrapping arithmetic.
std::int16_t ExpectedValue(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) value = (value * 10 + text[at] - '0') % 65536;
    if (negative) value = (65536 - value) % 65536;
    return static_cast<std::int16_t>(value >= 32768 ? value - 65536 : value);
}

// The statement DOS reads is the first one before the end mark.
void CheckMatch(std::string_view text, const FilesMatch& match) {
    const std::size_t end = std::min(text.find(kCtrlZ), text.size());
    if (!match.found) {
        for (std::size_t at = 0; at < end; ++at) Require(!AnyPatternAt(text, at), "a statement was missed");
        return;
    }
    Require(match.at < end, "the match lies before the end mark");
    Require(match.length == 6 || match.length == 7, "a match is 6 or 7 bytes");
    Require(PatternAt(text, match.at, match.length == 6 ? "FILES=" : "FILES ="), "the match is a statement");
    for (std::size_t at = 0; at < match.at; ++at) Require(!AnyPatternAt(text, at), "an earlier statement");
    Require(ReadFilesValue(text, match.at + match.length) == ExpectedValue(text, match.at + match.length),
            "the value is the number after the statement");
}

void CheckReplaced(std::string_view text, std::size_t at, std::string_view out) {
    Require(out.size() >= at + kFilesStatement.size(), "the replaced text is long enough");
    Require(out.substr(0, at) == text.substr(0, at), "the text before the match stays");
    Require(out.substr(at, kFilesStatement.size()) == kFilesStatement, "the statement stands at the match");
    const std::string_view rest = out.substr(at + kFilesStatement.size());
    Require(rest.size() <= text.size() - at && text.ends_with(rest), "the later lines stay");
    const std::string_view removed = text.substr(at, text.size() - at - rest.size());
    Require(removed.size() >= 6, "the statement itself is replaced");
    Require(removed.find(kCtrlZ) == std::string_view::npos, "nothing past the end mark is replaced");
    const std::size_t lineFeed = removed.find('\n');
    Require(lineFeed == std::string_view::npos || lineFeed + 1 == removed.size(), "only one line is replaced");
    Require(rest.empty() || rest.front() == kCtrlZ || removed.back() == '\n' || removed.back() == '\r',
            "the replaced part ends at a line end");
}

void CheckAppended(std::string_view text, std::string_view out) {
    const std::size_t end = std::min(text.find(kCtrlZ), text.size());
    const std::string tail = std::string(kFilesStatement) + std::string(text.substr(end));
    Require(out.size() >= end + tail.size(), "the appended text is long enough");
    Require(out.starts_with(text.substr(0, end)) && out.ends_with(tail), "every byte stays, the mark last");
    const std::string_view lineEnd = out.substr(end, out.size() - end - tail.size());
    Require(lineEnd.empty() || lineEnd == "\n" || lineEnd == "\r\n", "at most a line end goes in between");
    const std::string_view before = out.substr(0, end + lineEnd.size());
    Require(before.empty() || before.back() == '\n' || before.back() == '\r', "the statement is a line of its own");
}

// What DOS reads of the text ends at the first Ctrl-Z: the statement that counts lies before it.
void CheckDosSeesTwentyFiles(std::string_view text) {
    const FilesMatch match = FindFilesStatement(text);
    Require(match.found, "the final text holds a statement");
    Require(text.substr(0, match.at).find(kCtrlZ) == std::string_view::npos,
            "the statement that counts lies before the end mark");
    Require(ReadFilesValue(text, match.at + match.length) >= kFilesWanted, "the final text allows 20 files");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FilesMatch match = FindFilesStatement(text);
    CheckMatch(text, match);

    const Outcome outcome = Fix(text);
    if (outcome.changed && match.found) CheckReplaced(text, match.at, outcome.text);
    if (outcome.changed && !match.found) CheckAppended(text, outcome.text);
    if (!outcome.changed) Require(outcome.text == text, "a text that allows 20 files stays as it is");
    CheckDosSeesTwentyFiles(outcome.text);
    Require(!Fix(outcome.text).changed, "a second run changes nothing");
    return 0;
}
