// The programs' arguments, which the machine answers for them: --help and -h print how to use the
// program (what it does, the options and settings with their defaults, drawn from the settings
// table, the key-script syntax, the exit codes, an example), --version prints its version; both
// end with exit code 0 before the machine starts. A wrong option is refused in one line with
// exit code 251, as a bad setting is.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "machine/core.h"
#include "machine/machine.h"
#include "machine/setting_table.h"
#include "machine/text.h"

namespace {

constexpr ProgramAbout kNoProgram = {"program", "", "", "", nullptr, nullptr, 0, false};
const ProgramAbout* theProgram = &kNoProgram;

constexpr int kHelpWidth = 80;
constexpr std::size_t kTermWidth = 18;  // an item's description starts two blanks after it

constexpr char kOptionsTitle[] = "Options (the variable below each does the same; an option takes its place):";

constexpr char kAfterOptions[] = R"(  -h, --help          this help.
  --version           the version.

A misspelt DOSPC_ name is refused, and so is an option given twice; a long
option may be cut short where no other begins the same; -- ends the options.

Key script: plain characters are typed as they stand; in angle brackets <Enter>
  <Esc> <Tab> <Bksp> <lt> (a literal <), <Up> <Down> <Left> <Right> <Home>
  <End> <PgUp> <PgDn> <Ins> <Del> <F1> .. <F10>; <wait:MS> lets MS milliseconds
  pass first; <swap:A> and <swap:B> put the next diskette of the list into the
  drive; <now> types the next key at once, while the program is still busy.
  A key is typed when the program waits for one; when the script is used up
  and the program waits, the run ends with exit code 250.

In the terminal: F11 and F12 (or Shift-F11 and Shift-F12) put the next
  diskette of the list (or of the box) into A: and B:; these keys never reach
  the program. Ctrl-C ends the program.
)";

// Text broken at blanks into lines that begin at column indent and end by width; the first
// line's indent is the caller's.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    std::string lines;
    std::size_t column = indent;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (column > indent && column + 1 + word.size() > width) {
            lines += "\n" + std::string(indent, ' ');
            column = indent;
        }
        if (column > indent) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
    }
    return lines;
}

// One row of the settings table: the option on a line of its own, then the variable with what
// it means, the option's line sharing it.
void PrintSetting(const SettingInfo& row) {
    std::string option;
    std::string variable;
    switch (row.family) {
        case SettingFamily::kOne:
            option = "--" + std::string(row.option) + "=" + row.argument;
            variable = row.variable;
            break;
        case SettingFamily::kDrive:
            option = "-a PATH .. -z PATH, --" + std::string(row.option) + "=" + row.argument;
            variable = SettingVariable(row, 'A') + " .. " + SettingVariable(row, 'Z');
            break;
        case SettingFamily::kDriveBytes:
            option = "--" + std::string(row.option) + "=" + row.argument;
            variable = row.variable + std::string("<L>");
            break;
    }
    std::string meaning = row.meaning;
    if (const std::size_t ops = meaning.find("{ops}"); ops != std::string::npos) {
        std::string names;
        for (const char* op : kFaultOpNames) names += std::string(names.empty() ? "" : " ") + op;
        meaning.replace(ops, 5, names);
    }
    if (*row.fallback) meaning += std::string(" Default: ") + row.fallback + ".";
    variable.resize(std::max(variable.size(), kTermWidth), ' ');
    std::printf("  %s\n  %s  %s\n", option.c_str(), variable.c_str(),
                Wrapped(meaning, 2 + kTermWidth + 2, kHelpWidth).c_str());
}

void PrintHelp(ConsoleKind kind, const ProgramAbout& about) {
    std::printf("Usage: %s [OPTION]...\n", about.name);
    std::printf("       %s --help | -h | --version\n\n", about.name);
    std::printf("%s\n\n", about.purpose);
    std::printf("It runs on a stand-in PC: DOS drives are host folders or disk images,\n%s\n\n",
                kind == ConsoleKind::Screen ? "the screen is this terminal (at least 80x25; a 26th row shows the drives)."
                                            : "and its text is written to this terminal line by line.");
    std::printf("%s\n", kOptionsTitle);
    for (const SettingInfo& row : kSettingTable) PrintSetting(row);
    std::fputs(kAfterOptions, stdout);
    std::printf("\nExit codes:\n");
    for (int i = 0; i < about.exitCodeCount; ++i) {
        std::printf("  %-5d %s\n", about.exitCodes[i].code, about.exitCodes[i].help);
    }
    if (about.runTimeErrors) std::printf("  other a run-time error of that number (the end line names it)\n");
    std::printf("  %-5d the key script is used up while the program waits for a key\n", kScriptUsedUpExitCode);
    std::printf("  %-5d a setting or an option is wrong: one line on standard error says which\n",
                kSettingsExitCode);
    std::printf("  %-5d a power cut (--fault or DOSPC_FAULT with cut)\n", kPowerCutExitCode);
    std::printf("  %-5d ended by Ctrl-C\n", kInterruptExitCode);
    std::printf("\nExample:\n%s\n", about.example);
}

}  // namespace

const ProgramAbout& TheProgram() { return *theProgram; }

// Stores the address, not a copy: the object must live until the process ends, because Halt still
// prints notes under its name.
void SetProgram(const ProgramAbout& about) { theProgram = &about; }

CommandLine AnswerArguments(ConsoleKind kind, int argc, char** argv) {
    const ProgramAbout& about = TheProgram();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, about.name, line, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(kSettingsExitCode);
    }
    if (line.help) {
        PrintHelp(kind, about);
        std::exit(0);
    }
    if (line.version) {
        std::printf("%s %s\n", about.name, about.version);
        std::exit(0);
    }
    return line;
}
