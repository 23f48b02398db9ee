// The CONFIG.SYS text rules: finding the FILES statement, reading its number, and the new text
// with the statement appended or put in place of the matched line. Texts are byte strings:
// every byte read is kept, NUL bytes included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The statement khfiles writes, always in lower case.
inline constexpr std::string_view kFilesStatement = "files=20\r\n";
inline constexpr std::int16_t kFilesWanted = 20;

struct FilesMatch {
    bool found = false;
    std::size_t at = 0;      // where "FILES=" or "FILES =" starts
    std::size_t length = 0;  // 6 or 7: the number follows
};

// The first place where "FILES=" or, failing that, "FILES =" stands, letters in any case;
// anywhere before a Ctrl-Z end mark, also inside a longer word or a remark.
FilesMatch FindFilesStatement(std::string_view text);
// The number at from: blanks and tabs skipped, one optional sign, the digits up to the first
// non-digit (none give 0), kept to 16 bits as DOS's own integer would.
std::int16_t ReadFilesValue(std::string_view text, std::size_t from);
// The text with the statement added as a line of its own at the end, before a Ctrl-Z mark.
std::string AppendStatement(std::string_view text);
// The text with the statement in place of the matched line from the match through its line
// end (LF, CR LF or a lone CR); what stood before the match on that line and every other line
// stay.
std::string ReplaceStatement(std::string_view text, std::size_t at);
