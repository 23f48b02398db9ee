// Any bytes as the 4.0 account list "Accts.dat" on drive C of the in-process machine, read
// into the account tables through the buffered text reader. The tables must hold what a
// reading of the whole text at once gives: the same entries in the same slots, at most 25 of
// a type (a list with more is refused), names and second lines cut to 23 characters. The
// reader takes no I/O result, so no input can end the program here.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.h"
#include "fuzz/fuzz_check.h"
#include "installstate/install_state.h"
#include "support/host_files.h"

namespace {

using fuzz::Require;

struct Entry {
    int type = 0;
    std::string name;
    std::string details;
};

struct Expected {
    std::vector<Entry> entries;  // in the order of the list
    bool fits = true;
};

// The list read from a whole string: lines end at CR (one LF after it is skipped), the text
// ends at its end or at a Ctrl-Z, and each entry is a name, a second line and a type line.
class WholeText {
public:
    explicit WholeText(std::string_view text) : text_(text) {}
    bool AtEnd() const { return at_ == text_.size() || text_[at_] == '\x1A'; }
    std::string Line(std::size_t maximum) {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '\r' && text_[at_] != '\x1A') ++at_;
        std::string line(text_.substr(start, std::min(at_ - start, maximum)));
        if (at_ < text_.size() && text_[at_] == '\r') {
            ++at_;
            if (at_ < text_.size() && text_[at_] == '\n') ++at_;
        }
        return line;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

Expected ReadWhole(std::string_view text) {
    constexpr std::string_view kTypes[kAccountTypes] = {"CHK", "SAV", "CHG", "CSH"};
    Expected expected;
    std::array<int, kAccountTypes> counts{};
    WholeText list(text);
    while (!list.AtEnd()) {
        Entry entry;
        entry.name = list.Line(23);
        entry.details = list.Line(23);
        const std::string type = list.Line(3);
        entry.type = -1;
        for (int t = 0; t < kAccountTypes; ++t) {
            if (type == kTypes[t]) entry.type = t;
        }
        if (entry.type < 0) continue;
        if (counts[entry.type] == kAccountSlots) {
            expected.fits = false;
            break;
        }
        ++counts[entry.type];
        expected.entries.push_back(entry);
    }
    return expected;
}

const fuzz::ScratchDirectory& Drive() {
    static const fuzz::ScratchDirectory drive("account-list-fuzz");
    return drive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    hostfiles::Write(Drive().path() + "/ACCTS.DAT", text);
    StartMachineForTest({{"DOSPC_C", Drive().path()}, {"DOSPC_START", "C:\\"}});
    state.accountCounts = {};

    TextReader list;
    TextOpenRead(list, "C:\\Accts.dat");
    const bool fits = ConvertAccountList(list);
    TextCloseRead(list);
    Require(IoResult() == 0, "reading the list fails nowhere");

    const Expected expected = ReadWhole(text);
    Require(fits == expected.fits, "a list is refused exactly when a type has more than 25 accounts");
    std::array<int, kAccountTypes> slots{};
    for (const Entry& entry : expected.entries) {
        const int slot = slots[entry.type]++;
        Require(accountNames[entry.type][slot] == entry.name, "the name in its slot");
        Require(accountDetails[entry.type][slot] == entry.details, "the second line in its slot");
    }
    for (int type = 0; type < kAccountTypes; ++type) {
        Require(state.accountCounts[type] == slots[type], "the count of each type");
    }
    return 0;
}
