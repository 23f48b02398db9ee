// The words at the end broken to the terminal's width: at blanks, never inside a word that fits
// on a line, the summary's continued lines further in, the columns of a part kept.
#include <gtest/gtest.h>

#include <sstream>

#include "machine/end_words.h"

namespace {

// getline drops each "\n", so the newline after the last line adds no empty entry, while an empty
// line in the middle would show up as "".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// At width 20 the 38-character path cannot fit: it starts on a line of its own, is cut after 20
// characters, and its last 18 leave no room for " now". At width 50 the summary line breaks after
// 48 characters, since " 105,370" would make 56; the rest goes on four blanks in, where the line
// itself has two.
TEST(EndWords, BrokenAtBlanksToTheWidth) {
    const struct {
        const char* what;
        EndReport report;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"a line that fits stays whole",
         {0, "install finished. Exit code 0.", {"Nothing on the drives was changed."}},
         80,
         {"install finished. Exit code 0.", "Nothing on the drives was changed."}},
        {"the end line goes on from the left",
         {5,
          "install stopped with run-time error 005 (access denied) when it tried to create "
          "C:\\KHAVEN\\KHDATA\\ACTS.DAT. Exit code 5.",
          {}},
         80,
         {"install stopped with run-time error 005 (access denied) when it tried to create",
          "C:\\KHAVEN\\KHDATA\\ACTS.DAT. Exit code 5."}},
        {"a summary line goes on further in, its columns kept",
         {0, "", {"What changed on the drives:", "  C:\\KHAVEN         directory made, 4 new files; 105,370 bytes written"}},
         50,
         {"What changed on the drives:", "  C:\\KHAVEN         directory made, 4 new files;",
          "    105,370 bytes written"}},
        {"a word longer than a line is cut",
         {0, "at C:\\A_VERY_LONG_DIRECTORY_NAME\\FILE.DAT now", {}},
         20,
         {"at", "C:\\A_VERY_LONG_DIREC", "TORY_NAME\\FILE.DAT", "now"}},
        {"a line exactly as wide as the terminal",
         {0, "abc def", {}},
         7,
         {"abc def"}},
    };
    // The width check also holds the expected lines to the limit, and a line of exactly that width
    // passes.
    for (const auto& c : cases) {
        const std::string text = EndWordsText(c.report, c.width, "\n");
        EXPECT_EQ(Lines(text), c.lines) << c.what;
        for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), static_cast<std::size_t>(c.width));
    }
    // Compared as raw text because Lines would hide the endings: the last line must end in the
    // given "\r\n" too, and the summary keeps its leading blanks.
    EXPECT_EQ(EndWordsText({0, "a b", {"  c"}}, 80, "\r\n"), "a b\r\n  c\r\n");
}

}  // namespace
