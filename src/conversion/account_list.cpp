// The account list: the per-type account tables, reading the 4.0 list into them and writing
// one 4.1 entry. Each account is three lines: its name, its second line, its type's letters.
#include "conversion/conversion.h"
#include "installstate/install_state.h"
#include "machine/console.h"
#include "screen/screen.h"

std::string accountNames[kAccountTypes][kAccountSlots];
std::string accountDetails[kAccountTypes][kAccountSlots];

namespace {

// Indexed by AccountType; also the order in which a type line is compared.
constexpr std::string_view kTypeCodes[kAccountTypes] = {"CHK", "SAV", "CHG", "CSH"};
constexpr std::size_t kLineLength = 23;
constexpr std::size_t kTypeLength = 3;

int TypeOfCode(const std::string& code) {
    for (int type = 0; type < kAccountTypes; ++type) {
        if (code == kTypeCodes[type]) return type;
    }
    return -1;
}

}  // namespace

std::string RegisterFileName(int type, int slot) {
    return std::string(kTypeCodes[type]) + std::to_string(slot) + ".DTA";
}

bool ConvertAccountList(TextReader& list) {
    while (!TextAtEnd(list)) {
        const std::string name = TextReadLine(list, kLineLength);
        const std::string details = TextReadLine(list, kLineLength);
        const int type = TypeOfCode(TextReadLine(list, kTypeLength));
        if (type < 0) continue;  // not one of the four types: the entry is left out
        const int slot = state.accountCounts[type];
        if (slot >= kAccountSlots) return false;
        accountNames[type][slot] = name;
        accountDetails[type][slot] = details;
        state.accountCounts[type] = static_cast<std::uint8_t>(slot + 1);
    }
    return true;
}

void WriteAccountEntry(DosFile& list, int type, int slot) {
    TextWriteLine(list, accountNames[type][slot]);
    TextWriteLine(list, accountDetails[type][slot]);
    TextWriteLine(list, kTypeCodes[type]);
}

StepResult StopConversion(std::string_view message, std::string_view file, std::uint16_t code) {
    ClrScr();
    GotoXY(1, 10);
    TextColor(state.noticeFg);
    TextBackground(0);
    ConsoleWrite(message);
    return {StepEnd::Failed, {"the screen says \"" + std::string(message) + "\"", std::string(file), code}};
}

StepResult FindAccountList(const std::string& sourceDir) {
    const std::string list = sourceDir + kOldListName;
    // A list that does not open counts as missing; why it did not is for the line at the end.
    const std::uint16_t code = FileOpenCode(list);
    if (code == kDosOk) return {};
    return StopConversion("Can't Find " + list, list, code);
}

StepResult RefuseAccountList(const std::string& sourceDir) {
    return StopConversion("Too many accounts in " + sourceDir + kOldListName + ": at most " +
                          std::to_string(kAccountSlots) + " of a type");
}
