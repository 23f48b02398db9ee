// The command line: options in the GNU form (-c PATH, -cPATH, --start=DIR, --start DIR, a long
// option by any prefix that names it alone, -- ends the options), each turned into the DOSPC_
// setting it stands for, which takes the place of the same variable in the environment. The
// programs take options alone: any other word is refused, as is an option given twice.
#include "machine/core.h"
#include "machine/setting_table.h"
#include "machine/text.h"

namespace {

// A long option: a row of the settings table, or --help or --version (row null).
struct LongOption {
    // Held without the dashes, since LongWord compares it with what follows "--".
    std::string name;
    const SettingInfo* row = nullptr;
};

// The rows are pointed to, not copied: kSettingTable lives as long as the program, so the pointers
// outlast the returned list.
std::vector<LongOption> LongOptions() {
    std::vector<LongOption> options;
    for (const SettingInfo& row : kSettingTable) options.push_back({row.option, &row});
    options.push_back({"help", nullptr});
    options.push_back({"version", nullptr});
    return options;
}

// The row behind every short option from -a to -z except -h. The table opens with a drive row, so
// the loop returns on its first step.
const SettingInfo& DriveRow() {
    for (const SettingInfo& row : kSettingTable) {
        if (row.family == SettingFamily::kDrive) return row;
    }
    return kSettingTable[0];
}

// Reads one command line from left to right into line_. The arguments and the CommandLine are held
// by reference and must outlive the reader. After a refusal line_ keeps what was read before it.
class Reader {
public:
    Reader(const std::vector<std::string>& args, std::string program, CommandLine& line)
        : args_(args), program_(std::move(program)), line_(line) {}

    bool Read(std::string& error) {
        bool optionsEnd = false;
        for (at_ = 0; at_ < args_.size(); ++at_) {
            const std::string& word = args_[at_];
            // Only the first "--" is skipped; a second one falls through and is refused like any
            // other word.
            if (!optionsEnd && word == "--") {
                optionsEnd = true;
                continue;
            }
            // The size test refuses an empty word and a lone "-", and makes word[1] below a real
            // character.
            const bool option = !optionsEnd && word.size() > 1 && word[0] == '-';
            if (!option) return Refuse(Quoted(word) + " is no option, and " + program_ + " takes no other arguments", error);
            if (!(word[1] == '-' ? LongWord(word, error) : ShortWord(word, error))) return false;
        }
        return true;
    }

private:
    bool Refuse(const std::string& words, std::string& error) {
        error = program_ + ": " + words + " (" + program_ + " --help lists the options)";
        return false;
    }

    // The argument after the option's word, when the word does not hold it.
    bool NextArgument(const std::string& shown, const char* argument, std::string& value, std::string& error) {
        if (at_ + 1 >= args_.size()) {
            return Refuse(shown + " needs its argument " + argument + ", e.g. " + shown +
                              (shown[1] == '-' ? "=" : " ") + argument,
                          error);
        }
        // Moving at_ on keeps Read from seeing the argument as a word of its own. It is taken as
        // it stands, even with a dash in front: "--start --help" sets the start directory to
        // "--help".
        value = args_[++at_];
        return true;
    }

    bool ShortWord(const std::string& word, std::string& error) {
        const char letter = word[1];
        if (letter == 'h') {
            if (word.size() > 2) return Refuse("-h takes no argument (" + Quoted(word) + ")", error);
            // Only a flag: the remaining words are still read, so a wrong option after -h is still
            // refused.
            line_.help = true;
            return true;
        }
        if (letter < 'a' || letter > 'z') {
            std::string hint;
            if (letter == 'H') {
                hint = "; H: is --drive=H:PATH";
            } else if (letter >= 'A' && letter <= 'Z') {
                hint = "; the drives' options are lower case: -" + std::string(1, LowerAscii(letter));
            }
            return Refuse(Quoted(word) + " is no option of " + program_ + hint, error);
        }
        const std::string shown = word.substr(0, 2);
        // "-c/dos" gives shown "-c" and value "/dos". An equals sign is not skipped here:
        // "-c=/dos" gives "=/dos".
        std::string value = word.substr(2);
        if (word.size() == 2 && !NextArgument(shown, "PATH", value, error)) return false;
        return Give(SettingVariable(DriveRow(), UpperAscii(letter)), shown, value, error);
    }

    bool LongWord(const std::string& word, std::string& error) {
        const std::size_t equals = word.find('=');
        // "--start=DIR" has its '=' at 7, so the name is the 5 characters from 2. The word begins
        // with "--", so '=' is never found before 2 and the subtraction cannot wrap.
        const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        std::vector<LongOption> matches;
        for (const LongOption& option : LongOptions()) {
            // An exact name drops the prefix matches collected so far, so it could never be
            // ambiguous.
            if (option.name == name) {
                matches = {option};
                break;
            }
            // "--dis" fits diskettes and display and is refused below; "--disk" fits one. The
            // empty name of "--=x" would begin every option, so it is kept from matching.
            if (!name.empty() && option.name.rfind(name, 0) == 0) matches.push_back(option);
        }
        if (matches.empty()) return Refuse(Quoted(word) + " is no option of " + program_, error);
        if (matches.size() > 1) {
            std::string names;
            for (const LongOption& option : matches) names += (names.empty() ? "" : ", ") + ("--" + option.name);
            return Refuse(Quoted(word) + " could be any of " + names, error);
        }
        const LongOption& option = matches[0];
        // The full name, so that "--sta" appears in messages and labels as "--start".
        const std::string shown = "--" + option.name;
        if (!option.row) {
            if (equals != std::string::npos) return Refuse(shown + " takes no argument (" + Quoted(word) + ")", error);
            (option.name == "help" ? line_.help : line_.version) = true;
            return true;
        }
        std::string value;
        // "--start=" gives an empty value and leaves the next word alone; only a missing '=' takes
        // that word.
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (!NextArgument(shown, option.row->argument, value, error)) {
            return false;
        }
        if (option.row->family == SettingFamily::kOne) return Give(option.row->variable, shown, value, error);
        // --drive=C:PATH, --free=C:N: the letter, a colon, the value.
        const char letter = value.empty() ? '\0' : UpperAscii(value[0]);
        // An empty value has letter '\0' and fails on its size. "C:" alone passes, with nothing
        // after the colon.
        if (value.size() < 2 || value[1] != ':' || letter < 'A' || letter > 'Z') {
            error = shown + ": " + Quoted(value) + " is not " + option.row->argument + ", e.g. " + shown + "=C:" +
                    (option.row->family == SettingFamily::kDrive ? "disk" : "100000");
            return false;
        }
        // "--drive=c:/dos" becomes variable DOSPC_C, label "--drive=C" and value "/dos".
        return Give(SettingVariable(*option.row, letter), shown + "=" + std::string(1, letter), value.substr(2), error);
    }

    // One setting from an option, shown in messages as the option is written.
    bool Give(const std::string& variable, const std::string& shown, const std::string& value, std::string& error) {
        // Looked up by variable, not by spelling, so "-c X --drive=C:Y" clashes too, and the
        // message adds "(also as -c)".
        if (const auto earlier = line_.labels.find(variable); earlier != line_.labels.end()) {
            const std::string also = earlier->second == shown ? "" : " (also as " + earlier->second + ")";
            error = program_ + ": " + shown + " is given twice" + also + "; give each setting once";
            return false;
        }
        line_.values[variable] = value;
        line_.labels[variable] = shown;
        return true;
    }

    const std::vector<std::string>& args_;
    std::string program_;
    CommandLine& line_;
    // Index of the word being read, shared by Read's loop and NextArgument.
    std::size_t at_ = 0;
};

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, const std::string& program, CommandLine& line,
                      std::string& error) {
    line = CommandLine{};
    return Reader(args, program, line).Read(error);
}
