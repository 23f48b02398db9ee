// The 4.0 account list read into the account tables, and the 4.1 entries written back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "installstate/install_state.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

// One cell expected after a read: accountNames[type][slot] must hold name and
// accountDetails[type][slot] must hold details.
struct Slot {
    int type;
    int slot;
    std::string name;
    std::string details;
};

struct ListCase {
    const char* label;
    std::string text;
    std::array<std::uint8_t, 4> counts;  // CHK, SAV, CHG, CSH
    std::vector<Slot> slots;
};

class AccountListTest : public ::testing::Test {
protected:
    // The tests also call this between cases, so that each list is read in a fresh directory with
    // counts of zero. Only the counts are reset here, so a name says something about the last read
    // only if its slot lies below the count.
    void SetUp() override {
        dir = MakeTestDirectory("accountlist");
        StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}});
        state.accountCounts = {};
    }
    // The text goes in from the host side as ACCTS.DAT and is read back through the DOS path,
    // because C: is mapped onto dir. The result is false when a type has more entries than its
    // table holds.
    bool Read(const std::string& text) {
        hostfiles::Write(dir + "/ACCTS.DAT", text);
        TextReader list;
        TextOpenRead(list, "C:\\Accts.dat");
        const bool fits = ConvertAccountList(list);
        TextCloseRead(list);
        return fits;
    }
    std::string dir;
};

TEST_F(AccountListTest, ReadsEntriesIntoTheirTypesSlots) {
    const std::string name30 = "A name of thirty characters!!!";
    // Slots are numbered per type in list order: Home, Savings, Business gives CHK slot 0, SAV
    // slot 0, CHK slot 1, hence the counts 2 and 1. The literal "\x1A" "After" is split because
    // the hex escape would otherwise take in the A of After.
    const ListCase cases[] = {
        {"order of the list",
         "Home\r\nFirst Bank\r\nCHK\r\nSavings\r\nSecond Bank\r\nSAV\r\nBusiness\r\nThird\r\nCHK\r\n",
         {2, 1, 0, 0},
         {{kChk, 0, "Home", "First Bank"}, {kChk, 1, "Business", "Third"}, {kSav, 0, "Savings", "Second Bank"}}},
        {"long name keeps 23, next line still the second line",
         name30 + "\r\nDetail\r\nCSH\r\n",
         {0, 0, 0, 1},
         {{kCsh, 0, name30.substr(0, 23), "Detail"}}},
        {"lower-case type skipped, CHKX counts as CHK",
         "Lower\r\nx\r\nchk\r\nLonger\r\ny\r\nCHKX\r\n",
         {1, 0, 0, 0},
         {{kChk, 0, "Longer", "y"}}},
        {"last entry with only a name line",
         "Card\r\nBank\r\nCHG\r\nTorn\r\n",
         {0, 0, 1, 0},
         {{kChg, 0, "Card", "Bank"}}},
        {"empty list", "", {0, 0, 0, 0}, {}},
        {"Ctrl-Z ends the list, also inside a line",
         "Cash\r\nWallet\r\nCSH\r\n\x1A" "After\r\nx\r\nCHK\r\n",
         {0, 0, 0, 1},
         {{kCsh, 0, "Cash", "Wallet"}}},
        {"Ctrl-Z in the type line",
         "Cash\r\nWallet\r\nCS\x1AH\r\n",
         {0, 0, 0, 0},
         {}},
        // A second LF after a CR LF begins the next line, so that entry's type reads "\nSA".
        {"bare CR ends a line; only one LF after it is skipped; no line end at the end",
         "One\rA\r\nSAV\r\nTwo\r\nB\r\n\nSAV\r\nThree\r\nC\r\nSAV",
         {0, 2, 0, 0},
         {{kSav, 0, "One", "A"}, {kSav, 1, "Three", "C"}}},
    };
    for (const ListCase& c : cases) {
        SetUp();
        EXPECT_TRUE(Read(c.text)) << c.label;
        EXPECT_EQ(state.accountCounts, c.counts) << c.label;
        for (const Slot& s : c.slots) {
            EXPECT_EQ(accountNames[s.type][s.slot], s.name) << c.label;
            EXPECT_EQ(accountDetails[s.type][s.slot], s.details) << c.label;
        }
    }
}

TEST_F(AccountListTest, MoreThanTwentyFiveOfATypeIsRefusedWithoutStoringPastTheLastSlot) {
    std::string text;
    // Thirty entries go five past the limit. The slots run from 0 to 24, so Acct24 is the last one
    // stored and the count stops at 25.
    for (int i = 0; i < 30; ++i) text += "Acct" + std::to_string(i) + "\r\nx\r\nSAV\r\n";
    // Cleared first, so that Acct24 found there later must come from this read.
    accountNames[kSav][24] = "";
    EXPECT_FALSE(Read(text));
    EXPECT_EQ(state.accountCounts[kSav], 25);
    EXPECT_EQ(accountNames[kSav][24], "Acct24");

    SetUp();
    text.clear();
    // The limit holds for each type by itself: a full CHG table still leaves room for a CSH entry.
    for (int i = 0; i < 25; ++i) text += "Acct" + std::to_string(i) + "\r\nx\r\nCHG\r\n";
    EXPECT_TRUE(Read(text + "Cash\r\ny\r\nCSH\r\n"));
    EXPECT_EQ(state.accountCounts[kChg], 25);
    EXPECT_EQ(state.accountCounts[kCsh], 1);
}

TEST_F(AccountListTest, EntryIsWrittenAsThreeCrLfLines) {
    accountNames[kChg][3] = "Visa Card";
    accountDetails[kChg][3] = "";
    DosFile list;
    TextCreate(list, "C:\\Acts.dat");
    WriteAccountEntry(list, kChg, 3);
    FileClose(list);
    // Empty details still take a line of their own, which keeps the type on the third line of the
    // entry.
    EXPECT_EQ(hostfiles::Read(dir + "/ACTS.DAT"), "Visa Card\r\n\r\nCHG\r\n");
    EXPECT_EQ(RegisterFileName(kChg, 12), "CHG12.DTA");
}

}  // namespace
