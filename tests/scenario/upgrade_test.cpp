// install on the scripted host upgrading a 4.0 installation: from hard disk to hard disk, on
// two diskettes with their swaps, and with the data on a diskette in A: through the work area
// on C: and the copy onto a fresh diskette. Every converted register is checked byte for byte
// against a conversion worked out here from the 4.0 file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario/harness.h"

namespace {

namespace fs = std::filesystem;

// ---- The 4.1 register expected from a 4.0 one ----

constexpr std::size_t kOld = 281;
constexpr std::size_t kNew = 323;
constexpr int kEndMarker = -25000;
constexpr int kYear = 1991;  // DOSPC_DATE below
constexpr int kMonth = 7;

int Get16(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

void Put16(std::string& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Both layouts share the offsets of the entry fields; 4.1 adds 42 bytes of new fields before
// the 6-byte trailer, which moves from 275 to 317.
std::string Expected41(const std::string& old) {
    std::string out(kNew, '\0');
    Put16(out, 0, -1);
    out.replace(8, kOld - 8, old, 8, kOld - 8);
    bool end = false;
    for (std::size_t n = 1; !end && (n + 1) * kOld <= old.size(); ++n) {
        const std::string rec = old.substr(n * kOld, kOld);
        std::string conv(kNew, '\0');
        conv.replace(317, 6, rec, 275, 6);
        for (int i = 0; i < 7 && !end; ++i) {
            conv.replace(2 + 2 * i, 2, rec, 2 + 2 * i, 2);
            for (int field : {16, 23, 30, 37, 44}) conv[field + i] = rec[field + i];
            conv.replace(51 + 2 * i, 2, rec, 51 + 2 * i, 2);
            conv.replace(65 + 6 * i, 6, rec, 65 + 6 * i, 6);
            const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(rec[107 + 24 * i]), 23);
            const std::string text = rec.substr(108 + 24 * i, length);
            conv[107 + 24 * i] = static_cast<char>(length);
            conv.replace(108 + 24 * i, length, text);
            if (Get16(rec, 51 + 2 * i) == kEndMarker) {
                Put16(conv, 2 + 2 * i, kYear);
                conv[16 + i] = static_cast<char>(kMonth);
                conv[23 + i] = 0;
                conv.replace(65 + 6 * i, 6, 6, '\0');
                end = true;
            } else if (text == "<Deposit>" || text.rfind("Payment", 0) == 0) {
                Put16(conv, 51 + 2 * i, -50);
            }
        }
        out += conv;
    }
    Put16(out, 6, static_cast<int>(out.size() / kNew));
    return out;
}

// ---- Accounts ----

struct Account {
    std::string type;
    std::string name;
    std::string second;
    std::string file;  // its register file
};

// The fixture's accounts, with each one's register file named by its slot within the type.
std::vector<Account> Accounts(const std::vector<std::pair<std::string, std::string>>& typesAndNames) {
    std::vector<Account> accounts;
    std::map<std::string, int> slots;
    for (const auto& [type, name] : typesAndNames) {
        accounts.push_back({type, name, "Bank of " + name, type + std::to_string(slots[type]++) + ".DTA"});
    }
    return accounts;
}

// The fixture maker's --accounts value: TYPE:NAME:SECOND, comma-separated.
std::string AccountsOption(const std::vector<Account>& accounts) {
    std::string option;
    for (const Account& a : accounts) option += (option.empty() ? "" : ",") + a.type + ":" + a.name + ":" + a.second;
    return option;
}

// The accounts in the order the 4.1 list groups them, without those whose file is missing.
std::vector<Account> Converted(const std::vector<Account>& accounts, const std::vector<std::string>& missing) {
    std::vector<Account> out;
    for (const char* type : {"CHK", "CHG", "SAV", "CSH"}) {
        for (const Account& a : accounts) {
            if (a.type == type && std::find(missing.begin(), missing.end(), a.file) == missing.end()) out.push_back(a);
        }
    }
    return out;
}

std::string ListText(const std::vector<Account>& accounts) {
    std::string text;
    for (const Account& a : accounts) text += a.name + "\r\n" + a.second + "\r\n" + a.type + "\r\n";
    return text;
}

// Every file of a host directory, name to bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return files;
}

void ExpectConverted(const std::vector<Account>& converted, const std::string& fromDir, const std::string& toDir) {
    EXPECT_EQ(ReadFile(toDir + "/ACTS.DAT"), ListText(converted));
    for (const Account& a : converted) {
        const std::string old = ReadFile(fromDir + "/" + a.file);
        ASSERT_FALSE(old.empty()) << a.file;
        EXPECT_EQ(ReadFile(toDir + "/" + a.file), Expected41(old)) << a.file;
    }
}

// ---- The screen picture the trace took when a key was typed ----

// Row y (1-based) of the last picture before the trace line "typed KEY", as code points.
std::u32string PictureRow(const std::string& trace, const std::string& key, int y) {
    const std::size_t typed = trace.find("typed " + key + "\n");
    if (typed == std::string::npos) return {};
    const std::size_t top = trace.rfind("+-", typed);
    const std::size_t frame = trace.rfind("+-", top - 1);
    std::size_t line = trace.find('\n', frame);
    for (int row = 1; row < y; ++row) line = trace.find('\n', line + 1);
    const std::size_t bar = trace.find('|', line);
    std::u32string cells;
    for (std::size_t at = bar + 1; at < trace.size() && trace[at] != '\n';) {
        const auto lead = static_cast<unsigned char>(trace[at]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(trace[at + k]) & 0x3F);
        cells.push_back(cp);
        at += 1 + extra;
    }
    return cells;
}

std::u32string Cells(const std::u32string& row, int x, int width) {
    return row.size() < static_cast<std::size_t>(x - 1 + width) ? std::u32string() : row.substr(x - 1, width);
}

std::u32string Ascii(const std::string& text) { return std::u32string(text.begin(), text.end()); }

std::string Centred(const std::string& text, std::size_t width) {
    const std::size_t left = (width - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(width - left - text.size(), ' ');
}

// The progress rows as the trace saw them: row 1 to 9 of the panel (panelTop 13 in colour).
void ExpectProgressRows(const std::string& trace, const std::vector<std::string>& names, const std::string& count) {
    for (int row = 1; row <= 9; ++row) {
        const std::u32string cells = PictureRow(trace, "z", 13 + row);
        const std::size_t k = static_cast<std::size_t>(row - 1);
        const std::string name = k < names.size() ? names[k] : "";
        EXPECT_EQ(Cells(cells, 23, 35), Ascii(Centred(name, 35))) << "progress row " << row;
        EXPECT_EQ(Cells(cells, 65, 6), Ascii(name.empty() ? "      " : count)) << "progress row " << row;
    }
}

const Settings kDated = {{"DOSPC_DATE", "1991-07-14"}};

Settings With(Settings settings, const Settings& more) {
    for (const auto& [name, value] : more) settings[name] = value;
    return settings;
}

// ---- The stories ----

TEST(Upgrade, HardDiskToHardDisk) {
    struct DrivePair {
        const char* dataDrive;
        const char* target;  // the 4.1 data directory, below the drives' root
    };
    const DrivePair pairs[] = {{"C", "C/KHAVEN/KHDATA"}, {"D", "D/KHAVEN/KHDATA"}};
    for (const DrivePair& pair : pairs) {
        TempDrives drives;
        const auto accounts = Accounts({{"SAV", "Savings"}, {"CHK", "Home Checking"}, {"CSH", "Pocket Cash"},
                                        {"CHG", "Visa Card"}, {"CHK", "Business"}, {"SAV", "Holiday Fund"}});
        const std::vector<std::string> missing = {"SAV1.DTA"};
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
        ASSERT_EQ(RunFixture({"install40", drives.Drive("C"), "--layout", "harddisk", "--accounts", AccountsOption(accounts),
                              "--records", "4", "--end-entry", "2", "--missing", "SAV1.DTA"}),
                  0);
        const std::string data40 = drives.Path("C/KHAVEN/DATA");
        const auto before = Snapshot(data40);
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         With(kDated, {{"DOSPC_A", drives.Drive("A")},
                                                       {"DOSPC_C", drives.Drive("C")},
                                                       {"DOSPC_D", drives.Drive("D")},
                                                       {"DOSPC_START", "A:\\"}}),
                                         std::string("YYC") + pair.dataDrive + "Y");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string target = drives.Path(pair.target);
        ExpectConverted(Converted(accounts, missing), data40, target);
        EXPECT_FALSE(FileExists(target + "/SAV1.DTA"));
        EXPECT_EQ(Snapshot(data40), before) << "the 4.0 data stays as it was";
        EXPECT_NE(run.trace.find("start kh.exe"), std::string::npos);
    }
}

TEST(Upgrade, TwoDiskettesWithTheirSwaps) {
    TempDrives drives;
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 1; i <= 12; ++i) list.push_back({i % 3 == 0 ? "SAV" : "CHK", "Account " + std::to_string(i)});
    const auto accounts = Accounts(list);
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A1")}), 0);
    ASSERT_EQ(RunFixture({"install40", drives.Drive("A2"), "--layout", "data-diskette", "--accounts", AccountsOption(accounts),
                          "--records", "3"}),
              0);
    ASSERT_EQ(RunFixture({"install40", drives.Drive("B1"), "--layout", "program-diskette"}), 0);
    ASSERT_EQ(RunFixture({"blank", drives.Drive("B2")}), 0);
    const auto before = Snapshot(drives.Drive("A2"));
    // A: distribution, then the 4.0 data, then the new program diskette (the one in B: first).
    // Keys: colour, warning, program A:, data B:, confirmed; the program diskette is in B:;
    // a blank one into B:; the data diskette into A:; at the program-diskette prompt a key typed
    // while busy takes the trace's picture of the finished progress rows, then the swap.
    const RunResult run = RunProgram(
        INSTALL_PROGRAM,
        With(kDated, {{"DOSPC_A", drives.Drive("A1") + ":" + drives.Drive("A2") + ":" + drives.Drive("B1")},
                      {"DOSPC_B", drives.Drive("B1") + ":" + drives.Drive("B2")},
                      {"DOSPC_START", "A:\\"}}),
        "YYABYx<swap:B>x<swap:A>x<now>z<swap:A>x");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto converted = Converted(accounts, {});
    ExpectConverted(converted, drives.Drive("A2"), drives.Drive("B2"));
    EXPECT_EQ(Snapshot(drives.Drive("A2")), before);
    // Twelve accounts: after nine the rows start again, so rows 1 to 3 hold the last three.
    ExpectProgressRows(run.trace, {converted[9].name, converted[10].name, converted[11].name}, "     3");
}

TEST(Upgrade, DataDisketteThroughTheWorkAreaAndBackOntoAFreshOne) {
    TempDrives drives;
    std::vector<std::pair<std::string, std::string>> list;
    const char* types[] = {"CHK", "SAV", "CHG", "CSH"};
    for (int i = 1; i <= 21; ++i) list.push_back({types[i % 4], "Acct " + std::to_string(i)});
    const auto accounts = Accounts(list);
    const std::vector<std::string> missing = {"CHG2.DTA"};
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A1")}), 0);
    ASSERT_EQ(RunFixture({"install40", drives.Drive("A2"), "--layout", "data-diskette", "--accounts", AccountsOption(accounts),
                          "--records", "2", "--end-entry", "5", "--missing", "CHG2.DTA"}),
              0);
    ASSERT_EQ(RunFixture({"blank", drives.Drive("A3")}), 0);
    ASSERT_EQ(RunFixture({"install40", drives.Drive("C"), "--layout", "harddisk"}), 0);
    const auto before = Snapshot(drives.Drive("A2"));
    const auto rootBefore = Snapshot(drives.Drive("C"));
    // Keys: colour, warning, program C:, data A:, confirmed; the data diskette into A:; a key
    // typed while busy at the copy-back prompt; the fresh diskette into A:.
    const RunResult run =
        RunProgram(INSTALL_PROGRAM,
                   With(kDated, {{"DOSPC_A", drives.Drive("A1") + ":" + drives.Drive("A2") + ":" + drives.Drive("A3")},
                                 {"DOSPC_C", drives.Drive("C")},
                                 {"DOSPC_START", "A:\\"}}),
                   "YYCAY<swap:A>x<now>z<swap:A>x");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto converted = Converted(accounts, missing);
    ASSERT_EQ(converted.size(), 20u);  // a second page of names in the copy back
    ExpectConverted(converted, drives.Drive("A2"), drives.Drive("A3"));
    EXPECT_FALSE(FileExists(drives.Path("A3/CHG2.DTA")));
    EXPECT_EQ(Snapshot(drives.Drive("A2")), before);
    // The work area, the root of C:, is left as it was.
    EXPECT_EQ(Snapshot(drives.Drive("C")), rootBefore);
    // 20 accounts: rows 1 to 9 twice, then the 19th and 20th on rows 1 and 2.
    ExpectProgressRows(run.trace, {converted[18].name, converted[19].name}, "     2");
}

// ---- Interrupted upgrades, diskettes left in the drive, files that cannot be opened ----

enum class Where { HardDisks, Diskettes, WorkArea };

// The drives of an upgrade in one of its three situations, and the keys of a run that does what
// every prompt asks.
struct Upgrade {
    Settings settings;
    std::string keys;
    std::string data40;   // host folder of the 4.0 data
    std::string data41;   // where the 4.1 data ends up
    std::string program;  // host folder that holds the 4.0 program file KH.COM
};

Upgrade MakeUpgrade(const TempDrives& drives, Where where, const std::vector<Account>& accounts) {
    const std::string list = AccountsOption(accounts);
    Upgrade u;
    switch (where) {
        case Where::HardDisks:
            EXPECT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
            EXPECT_EQ(RunFixture({"install40", drives.Drive("C"), "--layout", "harddisk", "--accounts", list}), 0);
            u.settings = {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}};
            u.keys = "YYCCY";
            u.data40 = drives.Path("C/KHAVEN/DATA");
            u.data41 = drives.Path("C/KHAVEN/KHDATA");
            u.program = drives.Path("C/KHAVEN");
            break;
        case Where::Diskettes:
            EXPECT_EQ(RunFixture({"distribution", drives.Drive("A1")}), 0);
            EXPECT_EQ(RunFixture({"install40", drives.Drive("A2"), "--layout", "data-diskette", "--accounts", list}), 0);
            EXPECT_EQ(RunFixture({"install40", drives.Drive("B1"), "--layout", "program-diskette"}), 0);
            EXPECT_EQ(RunFixture({"blank", drives.Drive("B2")}), 0);
            u.settings = {{"DOSPC_A", drives.Drive("A1") + ":" + drives.Drive("A2") + ":" + drives.Drive("B1")},
                          {"DOSPC_B", drives.Drive("B1") + ":" + drives.Drive("B2")}};
            // The program diskette in B; a blank one into B; the 4.0 data into A; the program
            // diskette into A.
            u.keys = "YYABYx<swap:B>x<swap:A>x<swap:A>x";
            u.data40 = drives.Drive("A2");
            u.data41 = drives.Drive("B2");
            u.program = drives.Drive("B1");
            break;
        case Where::WorkArea:
            EXPECT_EQ(RunFixture({"distribution", drives.Drive("A1")}), 0);
            EXPECT_EQ(RunFixture({"install40", drives.Drive("A2"), "--layout", "data-diskette", "--accounts", list}), 0);
            EXPECT_EQ(RunFixture({"blank", drives.Drive("A3")}), 0);
            EXPECT_EQ(RunFixture({"install40", drives.Drive("C"), "--layout", "harddisk"}), 0);
            u.settings = {{"DOSPC_A", drives.Drive("A1") + ":" + drives.Drive("A2") + ":" + drives.Drive("A3")},
                          {"DOSPC_C", drives.Drive("C")}};
            // The 4.0 data diskette into A; a blank one into A for the copy back.
            u.keys = "YYCAY<swap:A>x<swap:A>x";
            u.data40 = drives.Drive("A2");
            u.data41 = drives.Drive("A3");
            u.program = drives.Path("C/KHAVEN");
            break;
    }
    u.settings["DOSPC_START"] = "A:\\";
    u.settings = With(kDated, u.settings);
    return u;
}

const std::vector<Account> kThreeAccounts = Accounts({{"CHK", "Home"}, {"SAV", "Savings"}, {"CHG", "Card"}});

// The run stops part way through the conversion, after the old program files were erased; the
// user runs install again with the same answers, and that run finishes the job.
TEST(Upgrade, AnUpgradeStoppedPartWayIsFinishedByTheNextRun) {
    struct Case {
        Where where;
        const char* fault;
        int exitCode;
        const char* report;  // on the screen when the first run ends
    };
    const Case cases[] = {
        {Where::HardDisks, "create@CHG0.DTA:1:5", 1, "File : C:\\Khaven\\Khdata\\CHG0.DTA"},
        {Where::Diskettes, "create@CHG0.DTA:1:5", 1, "File : B:CHG0.DTA"},
        // The list's work copy cannot be removed in the copy back.
        {Where::WorkArea, "delete@C:\\ACTS.DAT:1:5", 0, "C:\\Acts.dat File Access Denied..."},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        const Upgrade u = MakeUpgrade(drives, c.where, kThreeAccounts);
        const auto before = Snapshot(u.data40);
        const RunResult first = RunProgram(INSTALL_PROGRAM, With(u.settings, {{"DOSPC_FAULT", c.fault}}), u.keys);
        EXPECT_EQ(first.exitCode, c.exitCode) << c.fault << first.err;
        EXPECT_TRUE(Contains(first.RowText(10) + first.RowText(11), c.report)) << first.RowText(10);
        EXPECT_FALSE(Contains(first.trace, "start kh.exe")) << c.fault;
        EXPECT_TRUE(FileExists(u.program + "/KH.COM")) << "the installation still counts as a 4.0 one";

        const RunResult second = RunProgram(INSTALL_PROGRAM, u.settings, u.keys);
        EXPECT_EQ(second.exitCode, 0) << c.fault << second.err;
        ExpectConverted(Converted(kThreeAccounts, {}), u.data40, u.data41);
        EXPECT_TRUE(Contains(second.trace, "start kh.exe")) << c.fault;
        EXPECT_FALSE(FileExists(u.program + "/KH.COM")) << c.fault;
        EXPECT_EQ(Snapshot(u.data40), before) << "the 4.0 data stays as it was";
        if (c.where == Where::WorkArea) {
            for (const Account& a : kThreeAccounts) EXPECT_FALSE(FileExists(drives.Path("C/") + a.file)) << a.file;
        }
    }
}

// Whether the prompt that shows text was on the screen at two keys in a row, with a beep
// after the first and the screen as it was: a key that was refused.
bool AskedAgain(const std::string& trace, const std::string& text) {
    const std::size_t asked = trace.find(text);
    if (asked == std::string::npos) return false;
    const std::size_t firstKey = trace.find("typed", asked);
    const std::size_t nextKey = trace.find("typed", firstKey + 1);
    if (nextKey == std::string::npos) return false;
    const std::string between = trace.substr(firstKey, nextKey - firstKey);
    return Contains(between, "tone 1200 Hz") && Contains(between, "screen unchanged");
}

// A key pressed at a diskette prompt without changing the diskette: the prompt beeps and asks
// again, and the diskette left in the drive is not written.
TEST(Upgrade, ADisketteLeftInTheDriveIsAskedForAgain) {
    struct Case {
        const char* label;
        Where where;
        std::string keys;
        const char* prompt;  // a line of the prompt asked twice
        const char* left;    // the diskette left in the drive, below the drives' root
    };
    const Case cases[] = {
        {"the 4.0 data diskette at the copy back", Where::WorkArea, "YYCAY<swap:A>x" "x" "<swap:A>x",
         "Remove your old Coinhaven data", "A2"},
        {"the program diskette at the blank one for B", Where::Diskettes,
         "YYABYx" "x" "<swap:B>x<swap:A>x<swap:A>x", "Remove the program diskette", "B1"},
        {"the 4.0 data diskette at the program diskette", Where::Diskettes,
         "YYABYx<swap:B>x<swap:A>x" "x" "<swap:A>x", "Insert new program diskette", "A2"},
        {"the distribution at the 4.0 data diskette", Where::Diskettes,
         "YYABYx<swap:B>x" "x" "<swap:A>x<swap:A>x", "been using for Coinhaven data", "A1"},
        {"the distribution at the 4.0 data diskette, into the work area", Where::WorkArea,
         "YYCAY" "x" "<swap:A>x<swap:A>x", "been using for Coinhaven data", "A1"},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        const Upgrade u = MakeUpgrade(drives, c.where, kThreeAccounts);
        const auto before = Snapshot(drives.Drive(c.left));
        const RunResult run = RunProgram(INSTALL_PROGRAM, u.settings, c.keys);
        EXPECT_EQ(run.exitCode, 0) << c.label << run.err;
        EXPECT_TRUE(AskedAgain(run.trace, c.prompt)) << c.label;
        if (drives.Path(c.left) != u.program) {
            EXPECT_EQ(Snapshot(drives.Path(c.left)), before) << c.label;
        } else {
            // The program diskette gets the program and the hand-off, but none of the data.
            for (const Account& a : kThreeAccounts) EXPECT_FALSE(FileExists(drives.Path(c.left) + "/" + a.file));
            EXPECT_FALSE(FileExists(drives.Path(c.left) + "/ACTS.DAT")) << c.label;
        }
        ExpectConverted(Converted(kThreeAccounts, {}), u.data40, u.data41);
        EXPECT_TRUE(Contains(run.trace, "start kh.exe")) << c.label;
    }
}

// "Can't Find" names the 4.0 list it looked for, and the end line what kept it from opening it:
// the diskette that was in A:, the list's missing write permission.
TEST(Upgrade, AnAccountListThatCannotBeFoundSaysWhy) {
    struct Case {
        Where where;
        const char* list;  // the 4.0 list, below the drives' root
        bool readOnly;     // false: it is not there
        std::string line;
    };
    const std::string start = "khinstall ended without starting the finance program: the screen says ";
    const Case cases[] = {
        {Where::WorkArea, "A2/ACCTS.DAT", false, start + "\"Can't Find A:Accts.dat\"; A: holds the diskette A2. Exit code 0."},
        {Where::HardDisks, "C/KHAVEN/DATA/ACCTS.DAT", true,
         start + "\"Can't Find C:\\Khaven\\Data\\Accts.dat\"; C:\\KHAVEN\\DATA\\ACCTS.DAT has the read-only attribute, "
                 "as its host file has no write permission. Exit code 0."},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        const Upgrade u = MakeUpgrade(drives, c.where, kThreeAccounts);
        if (c.readOnly) {
            fs::permissions(drives.Path(c.list), fs::perms::owner_read);
        } else {
            fs::remove(drives.Path(c.list));
        }
        const RunResult run = RunProgram(INSTALL_PROGRAM, u.settings, u.keys);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.EndLine(), c.line);
        EXPECT_FALSE(Contains(run.trace, "start kh.exe"));
    }
}

// make demo-floppy with the README's keys and one slip: a key pressed at the 4.0 data prompt
// while the distribution is still in A: only beeps, and the demo goes on to its end, the program
// diskette going from B: to A: through the box.
TEST(Upgrade, TheFloppyDemoRefusesTheDistributionAtTheDataPrompt) {
    TempDrives work;
    // The demo makes its drives beside its tools: here, in the test's own folder.
    fs::create_directory_symlink(TOOLS_DIR, work.Path("tools"));
    const std::string trace = work.Path("trace.txt");
    const char* path = std::getenv("PATH");
    const RunResult run = RunWithArguments(
        "/bin/bash", {work.Path("tools/demo.sh"), "floppy", fs::path(INSTALL_PROGRAM).parent_path().string()},
        {{"PATH", path ? path : "/usr/bin:/bin"},
         {"DOSPC_KEYS", "yyabyx<swap:B>x" "x" "<swap:A>x<swap:A>x"},
         {"DOSPC_TRACE", trace}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string log = ReadFile(trace);
    EXPECT_TRUE(AskedAgain(log, "been using for Coinhaven data")) << log;
    EXPECT_TRUE(Contains(log, "swap B: blank1\n") && Contains(log, "swap A: data40\n")) << log;
    EXPECT_TRUE(Contains(log, "swap A: program40\n"));
    EXPECT_TRUE(Contains(log, "start kh.exe"));
    EXPECT_TRUE(FileExists(work.Path("demo/floppy/blank1/ACTS.DAT")));
    // The finance program finds its data on the diskette left in B:, which came from the box.
    const std::string seen = ReadFile(work.Path("demo/floppy/program40/KHSTANDIN.LOG"));
    EXPECT_TRUE(Contains(seen, "datadir: " + work.Path("demo/floppy/blank1") + "\n")) << seen;
}

// A file that is there but cannot be opened is not taken for a missing one: a 4.0 program file
// still makes the run an upgrade, a 4.0 register stops the conversion with the data-file
// report, and a failed close of the new account list is reported. Nothing is started on data
// that is not whole.
TEST(Upgrade, AFileThatIsThereButCannotBeOpenedIsNotTakenForMissing) {
    struct Case {
        const char* label;
        const char* readOnly;  // below C/KHAVEN, or ""
        const char* fault;
        int exitCode;
        const char* report;  // on rows 10 and 11, or "" when the finance program is started
        std::string line = {};  // how the end line says it, when nothing is started
    };
    const Case cases[] = {
        {"a read-only 4.0 program file", "KH.COM", "", 0, ""},
        {"a passing drive error on the 4.0 program file", "", "open@KH.COM:2:152", 0, ""},
        {"a read-only 4.0 register", "DATA/SAV0.DTA", "", 1, "File : C:\\Khaven\\Data\\SAV0.DTA",
         "khinstall stopped at the data-file error screen: it names C:\\Khaven\\Data\\SAV0.DTA, record 0, and DOS "
         "error 5 (\"File Access Denied...\"); C:\\KHAVEN\\DATA\\SAV0.DTA has the read-only attribute, as its host "
         "file has no write permission. Exit code 1."},
        {"the new list's close fails", "", "close@KHDATA\\ACTS.DAT:1:160", 0, "C:\\Khaven\\Khdata\\Acts.dat  Device Write Fault...",
         "khinstall ended without starting the finance program: the screen says \"C:\\Khaven\\Khdata\\Acts.dat  Device "
         "Write Fault...\"; DOSPC_FAULT failed close call 28 with code 160. Exit code 0."},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        const Upgrade u = MakeUpgrade(drives, Where::HardDisks, kThreeAccounts);
        if (*c.readOnly) fs::permissions(u.program + "/" + c.readOnly, fs::perms::owner_read);
        const auto before = Snapshot(u.data40);
        const RunResult run = RunProgram(INSTALL_PROGRAM, With(u.settings, {{"DOSPC_FAULT", c.fault}}), u.keys);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << run.err;
        EXPECT_EQ(Snapshot(u.data40), before) << c.label;
        if (*c.report) {
            EXPECT_TRUE(Contains(run.RowText(10) + run.RowText(11), c.report)) << c.label << ": " << run.RowText(10);
            EXPECT_EQ(run.EndLine(), c.line) << c.label;
            EXPECT_FALSE(Contains(run.trace, "start kh.exe")) << c.label;
            EXPECT_TRUE(FileExists(u.program + "/KH.COM")) << c.label;
            continue;
        }
        ExpectConverted(Converted(kThreeAccounts, {}), u.data40, u.data41);
        EXPECT_TRUE(Contains(run.trace, "start kh.exe")) << c.label;
        EXPECT_FALSE(FileExists(u.program + "/KH.COM")) << c.label;
    }
}

// The 4.0 program file goes once the data is converted, a read-only one made writable first:
// the next run finds no 4.0 installation and leaves alone what the finance program has written
// since.
TEST(Upgrade, AReadOnlyProgramFileGoesAndTheNextRunConvertsNothing) {
    TempDrives drives;
    const Upgrade u = MakeUpgrade(drives, Where::HardDisks, kThreeAccounts);
    fs::permissions(u.program + "/KH.COM", fs::perms::owner_read);
    const RunResult first = RunProgram(INSTALL_PROGRAM, u.settings, u.keys);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(Contains(first.trace, "start kh.exe"));
    EXPECT_FALSE(FileExists(u.program + "/KH.COM"));

    const std::string register41 = u.data41 + "/CHK0.DTA";
    WriteFile(register41, ReadFile(register41) + "written by the finance program");
    const auto written = Snapshot(u.data41);
    const RunResult second = RunProgram(INSTALL_PROGRAM, u.settings, u.keys);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Contains(second.trace, "start kh.exe"));
    EXPECT_FALSE(Contains(second.trace, "KHDATA\\CHK0.DTA")) << "the 4.1 data is not touched";
    EXPECT_EQ(Snapshot(u.data41), written);
}

// A 4.0 program file that stays all the same starts nothing: no settings, no hand-off, the
// failure on row 10 and in the end line what follows from it. The next run converts again,
// from the 4.0 data, which nothing has changed, and finishes the job.
TEST(Upgrade, AProgramFileThatStaysStartsNothingAndTheNextRunConvertsAgain) {
    struct Case {
        Where where;
        Settings failing;
        const char* report;  // row 10
        const char* cause;
    };
    const Case cases[] = {
        {Where::HardDisks, {{"DOSPC_FAULT", "delete@KH.COM:1:5"}}, "C:\\Khaven\\Kh.Com File Access Denied...",
         "DOSPC_FAULT failed delete call 8 with code 5"},
        // The program diskette comes back into A at the end, and A: is write-protected.
        {Where::Diskettes, {{"DOSPC_PROTECT", "A"}}, "A:\\Kh.Com  Disk is Write-Protected...",
         "A: is write-protected (DOSPC_PROTECT)"},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        const Upgrade u = MakeUpgrade(drives, c.where, kThreeAccounts);
        const auto data40 = Snapshot(u.data40);
        const std::string settings40 = ReadFile(u.program + "/KH.DTA");
        const RunResult first = RunProgram(INSTALL_PROGRAM, With(u.settings, c.failing), u.keys);
        EXPECT_EQ(first.exitCode, 0) << c.report << first.err;
        EXPECT_EQ(first.RowText(10), c.report);
        EXPECT_EQ(first.EndLine(), "khinstall ended without starting the finance program: the screen says \"" +
                                       std::string(c.report) + "\"; " + c.cause +
                                       "; the 4.0 program file is still there, the 4.0 data is converted, and the "
                                       "next run would convert it again. Exit code 0.");
        EXPECT_FALSE(Contains(first.trace, "start kh.exe")) << c.report;
        EXPECT_TRUE(FileExists(u.program + "/KH.COM")) << c.report;
        EXPECT_EQ(ReadFile(u.program + "/KH.DTA"), settings40) << c.report;
        EXPECT_FALSE(FileExists(u.program + "/1A.TMP")) << c.report;

        const RunResult second = RunProgram(INSTALL_PROGRAM, u.settings, u.keys);
        EXPECT_EQ(second.exitCode, 0) << c.report << second.err;
        EXPECT_TRUE(Contains(second.trace, "start kh.exe")) << c.report;
        ExpectConverted(Converted(kThreeAccounts, {}), u.data40, u.data41);
        EXPECT_EQ(Snapshot(u.data40), data40) << c.report;
        EXPECT_FALSE(FileExists(u.program + "/KH.COM")) << c.report;
    }
}

}  // namespace
