// The words on how a run ended as a terminal shows them: the end line, then the summary's
// lines, broken at blanks to the terminal's width so that the terminal never cuts a word. The
// hosts print them; nothing here keeps state. Internal to the machine.
#pragma once

#include <string>
#include <string_view>

#include "machine/host.h"

// The terminal's width where it does not say its own.
constexpr int kDefaultTerminalColumns = 80;

// The end line and the summary's lines, each broken into lines of at most width columns, each
// ended with newline. A continued summary line stands two columns further in than its own
// indent, a continued end line at the left; a word longer than a line is cut.
std::string EndWordsText(const EndReport& report, int width, std::string_view newline);
