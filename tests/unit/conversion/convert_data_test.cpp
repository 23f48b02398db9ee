// The upgrade of a 4.0 installation's data in-process: which accounts are converted and
// listed, the progress rows, the stops with a message, and the copy back to drive A.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "installstate/install_state.h"
#include "panels/panels.h"
#include "machine/video.h"
#include "screen/screen.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A 4.0 register of `records` data records of 281 bytes, the end marker in entry 0 of the last.
std::string OldRegister(int records) {
    // Record 0 is the header, so the file has one record more than asked for: OldRegister(1) is
    // 562 bytes long.
    std::string file(static_cast<std::size_t>(records + 1) * 281, '\0');
    file[0] = file[1] = '\xFF';
    const std::size_t last = static_cast<std::size_t>(records) * 281;
    // The marker code is a 16-bit word with the low byte first: -25000 is 0x9E58, so 0x58 goes to
    // offset 51 and 0x9E to offset 52.
    file[last + 51] = static_cast<char>(-25000 & 0xFF);
    file[last + 52] = static_cast<char>((-25000 >> 8) & 0xFF);
    return file;
}

struct Account {
    std::string type;
    std::string name;
    int records = 1;
    bool present = true;  // its register file exists
};

class ConvertDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTestDirectory("convertdata");
        for (const char* d : {"c", "d", "a1", "a2"}) fs::create_directories(root + "/" + d);
    }
    // Starts a machine with C:, D: and A: mapped below root, then sets the state ConvertData works
    // from. Drive A has two directories, a1 first; the key <swap:A> changes to a2. A test that
    // needs other state values must set them after this call, since the whole InstallState is
    // replaced here.
    void Boot(const std::string& program, const std::string& data, const std::string& keys = "",
              std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> settings = {{"DOSPC_C", root + "/c"},
                                                       {"DOSPC_D", root + "/d"},
                                                       {"DOSPC_A", root + "/a1:" + root + "/a2"},
                                                       {"DOSPC_START", "C:\\"},
                                                       {"DOSPC_KEYS", keys}};
        // Applied last, so an entry in extra replaces a default of the same name.
        for (const auto& [name, value] : extra) settings[name] = value;
        StartMachineForTest(settings);
        state = InstallState{};
        state.screenBuf = &canvas;
        state.colorMode = true;
        SetColorScheme();
        state.today = {1991, 7, 14};
        state.sourceDrive = "C:";
        state.programDrive = program;
        state.dataDrive = data;
    }
    // The 4.0 list and register files in a host directory.
    void Write40(const std::string& dir, const std::vector<Account>& accounts) {
        // Builds the list and the register files together so that their numbers agree. This works
        // on the host side, so it can run before or after Boot.
        std::string list;
        std::map<std::string, int> slots;
        for (const Account& a : accounts) {
            list += a.name + "\r\n" + "Details of " + a.name + "\r\n" + a.type + "\r\n";
            // The number goes up for an absent register too: with Home, Gone and Business as CHK
            // accounts, Gone uses up CHK1 and Business gets CHK2.DTA.
            const std::string file = a.type + std::to_string(slots[a.type]++) + ".DTA";
            if (a.present) hostfiles::Write(dir + "/" + file, OldRegister(a.records));
        }
        hostfiles::Write(dir + "/ACCTS.DAT", list);
    }
    // Columns and rows count from 1, and a cell is a character byte followed by an attribute byte,
    // 160 bytes to a row. Row(10) therefore starts at offset 1440, and Attr(1, 10) reads the byte
    // at 1441.
    std::string Row(int y, int x = 1, int width = 80) const {
        const std::uint8_t* screen = VideoMemory(kColorSegment);
        std::string text;
        for (int k = 0; k < width; ++k) text.push_back(static_cast<char>(screen[(y - 1) * 160 + (x - 1 + k) * 2]));
        return text;
    }
    std::uint8_t Attr(int x, int y) const { return VideoMemory(kColorSegment)[(y - 1) * 160 + (x - 1) * 2 + 1]; }
    std::string root;
    Canvas canvas{};
};

TEST_F(ConvertDataTest, HardDisksConvertListedRegistersIntoTheDataDrivesDirectory) {
    Boot("C:", "D:");
    Write40(root + "/c/KHAVEN/DATA", {{"SAV", "Savings"},
                                      {"CHK", "Home", 3},
                                      {"CSH", "Cash"},
                                      {"CHK", "Gone", 1, false},
                                      {"CHG", "Card"},
                                      {"CHK", "Business", 2}});
    // Kept to show at the end that the conversion leaves the 4.0 register as it was.
    const std::string before = hostfiles::Read(root + "/c/KHAVEN/DATA/CHK0.DTA");
    EXPECT_FALSE(ConvertData().Stopped());
    // \Khaven on D: did not exist: both levels are made.
    const std::string target = root + "/d/KHAVEN/KHDATA/";
    // The new list is grouped by type, in the order CHK, CHG, SAV, CSH, and keeps the list order
    // within a type. Gone is left out because its register file does not exist.
    EXPECT_EQ(hostfiles::Read(target + "ACTS.DAT"),
              "Home\r\nDetails of Home\r\nCHK\r\nBusiness\r\nDetails of Business\r\nCHK\r\n"
              "Card\r\nDetails of Card\r\nCHG\r\nSavings\r\nDetails of Savings\r\nSAV\r\n"
              "Cash\r\nDetails of Cash\r\nCSH\r\n");
    // The header is converted as well, so three data records give four records of 323 bytes.
    EXPECT_EQ(hostfiles::Read(target + "CHK0.DTA").size(), 4u * 323);
    // Business is the second CHK entry of the new list, yet its register keeps the number 2 it had
    // in 4.0.
    EXPECT_EQ(hostfiles::Read(target + "CHK2.DTA").size(), 3u * 323);
    EXPECT_FALSE(fs::exists(target + "CHK1.DTA"));
    EXPECT_EQ(hostfiles::Read(root + "/c/KHAVEN/DATA/CHK0.DTA"), before);

    // A second run reuses the directory and writes the files again.
    fs::remove(target + "CHG0.DTA");
    // Boot puts back a default InstallState, so the second run has to work from the files on the
    // disks. CHG0.DTA was removed so that finding it again proves it was written anew.
    Boot("C:", "D:");
    EXPECT_FALSE(ConvertData().Stopped());
    EXPECT_EQ(hostfiles::Read(target + "CHG0.DTA").size(), 2u * 323);
}

TEST_F(ConvertDataTest, TenthAccountStartsTheProgressRowsAgain) {
    Boot("C:", "C:");
    std::vector<Account> accounts;
    // Account i gets i records, so the count on a progress row also tells which account was
    // converted there.
    for (int i = 1; i <= 10; ++i) accounts.push_back({"CHK", "Account " + std::to_string(i), i});
    Write40(root + "/c/KHAVEN/DATA", accounts);
    EXPECT_FALSE(ConvertData().Stopped());
    const int top = PanelTop();
    // Row 1 holds the tenth account, its name centred in columns 23 to 57, and its count.
    EXPECT_EQ(Row(top + 1, 23, 35), "            Account 10             ");
    EXPECT_EQ(Attr(23, top + 1), 0x20);
    // The count is right-aligned in six columns from column 65. Ten is the number of data records;
    // the header is not counted.
    EXPECT_EQ(Row(top + 1, 65, 6), "    10");
    // The nine rows before were put back to the empty panel.
    EXPECT_EQ(Row(top + 2, 23, 35), std::string(35, ' '));
    EXPECT_EQ(Attr(30, top + 2), 0x70);
}

struct StopCase {
    const char* label;
    const char* program;
    const char* data;
    int accounts;  // of one type in C:\KHAVEN\DATA; -1: no list
    const char* message;
};

// These stops come back to the caller as a Failed result, with the message both in lastScreen and
// on row 10. That differs from the run-time errors tested further down, which end the process.
TEST_F(ConvertDataTest, StopsWithAMessageAndConvertsNothing) {
    const StopCase cases[] = {
        {"no 4.0 list", "C:", "C:", -1, "Can't Find C:\\Khaven\\Data\\Accts.dat"},
        {"26 accounts of a type", "C:", "C:", 26,
         "Too many accounts in C:\\Khaven\\Data\\Accts.dat: at most 25 of a type"},
        {"program on A:, data on a hard disk", "A:", "C:", 1,
         "Coinhaven 4.0 data cannot be converted with the program on drive A: and the data on drive C:"},
        {"program on B:, data on A:", "B:", "A:", 1,
         "Coinhaven 4.0 data cannot be converted with the program on drive B: and the data on drive A:"},
    };
    for (const StopCase& c : cases) {
        // C: is emptied for each case, because a list left from the case before would hide the
        // missing one, and old output would upset the checks at the end.
        fs::remove_all(root + "/c");
        fs::create_directories(root + "/c");
        Boot(c.program, c.data);
        if (c.accounts >= 0) {
            std::vector<Account> accounts;
            for (int i = 0; i < c.accounts; ++i) accounts.push_back({"CSH", "Cash " + std::to_string(i)});
            Write40(root + "/c/KHAVEN/DATA", accounts);
        }
        const StepResult converted = ConvertData();
        EXPECT_EQ(converted.end, StepEnd::Failed) << c.label;
        EXPECT_EQ(converted.lastScreen.words, "the screen says \"" + std::string(c.message) + "\"") << c.label;
        // Padded to the full row, so that leftover text behind the message also fails the
        // comparison.
        std::string expected = c.message;
        expected.resize(80, ' ');
        EXPECT_EQ(Row(10), expected) << c.label;
        EXPECT_EQ(Attr(1, 10), 0x0E) << c.label;
        EXPECT_FALSE(fs::exists(root + "/c/KHAVEN/KHDATA/ACTS.DAT")) << c.label;
        EXPECT_FALSE(fs::exists(root + "/c/KHAVEN/KHDATA/CSH0.DTA")) << c.label;
    }
}

// The place of a name follows from its index on the page: column 25 + 10 * (index / 6), row offset
// 3 + index % 6. CHK17 has index 17 and lands at column 45, offset 8; CHK18 begins the next page
// at column 25, offset 3. ACTS.DAT is copied too but takes no place among the names.
TEST_F(ConvertDataTest, CopyBackPagesHoldEighteenNamesInThreeColumns) {
    struct PageCase {
        int files;
        std::vector<std::pair<std::string, std::pair<int, int>>> names;  // name at (column, row offset)
        std::pair<int, int> empty;
    };
    // Eighteen files fill one page exactly, and the page must stay on the screen with nothing in a
    // seventh row. With twenty, the second page holds two names, and the blank at column 35 shows
    // that CHK6.DTA of the first page was cleared.
    const PageCase cases[] = {
        {18, {{"CHK0.DTA", {25, 3}}, {"CHK5.DTA", {25, 8}}, {"CHK6.DTA", {35, 3}}, {"CHK12.DTA", {45, 3}},
              {"CHK17.DTA", {45, 8}}}, {25, 9}},
        {20, {{"CHK18.DTA", {25, 3}}, {"CHK19.DTA", {25, 4}}}, {35, 3}},
    };
    for (const PageCase& c : cases) {
        fs::remove_all(root + "/a1");
        fs::remove_all(root + "/a2");
        fs::create_directories(root + "/a1");
        fs::create_directories(root + "/a2");
        // The first x answers the prompt for the 4.0 diskette. The swap then puts a2 into drive A,
        // and the second x answers the prompt for a blank diskette.
        Boot("C:", "A:", "x<swap:A>x");
        std::vector<Account> accounts;
        for (int i = 0; i < c.files; ++i) accounts.push_back({"CHK", "Acct " + std::to_string(i)});
        Write40(root + "/a1", accounts);
        EXPECT_FALSE(ConvertData().Stopped()) << c.files;
        const int top = PanelTop();
        EXPECT_EQ(Row(top + 1, 23, 35), "   Copying Converted files to A:   ") << c.files;
        // 0xCF is the 0x4F of the names below with the top bit set, which is the blink bit.
        EXPECT_EQ(Attr(23, top + 1), 0xCF) << c.files;  // the key-bar colours, blinking
        for (const auto& [name, at] : c.names) {
            EXPECT_EQ(Row(top + at.second, at.first, static_cast<int>(name.size())), name) << c.files;
            EXPECT_EQ(Attr(at.first, top + at.second), 0x4F) << name;
        }
        EXPECT_EQ(Row(top + c.empty.second, c.empty.first, 8), std::string(8, ' ')) << c.files;
        // Every file is on the fresh diskette and gone from the work area; the 4.0 diskette
        // keeps its own files only.
        EXPECT_TRUE(fs::exists(root + "/a2/ACTS.DAT"));
        EXPECT_FALSE(fs::exists(root + "/c/ACTS.DAT"));
        for (int i = 0; i < c.files; ++i) {
            const std::string name = "CHK" + std::to_string(i) + ".DTA";
            EXPECT_EQ(hostfiles::Read(root + "/a2/" + name).size(), 2u * 323) << name;
            EXPECT_FALSE(fs::exists(root + "/c/" + name)) << name;
            // The size still fits the 281-byte layout, so the register on the 4.0 diskette was not
            // overwritten by its converted copy.
            EXPECT_EQ(hostfiles::Read(root + "/a1/" + name).size(), 2u * 281) << name;
        }
        EXPECT_FALSE(fs::exists(root + "/a1/ACTS.DAT"));
    }
}

// The copy back stops at its first failure and leaves that failure's report on the screen (a
// next page of names would draw over it): the files from there on stay in the work area, and a
// copy the diskette could not take in full is taken off it again.
TEST_F(ConvertDataTest, CopyBackStopsAtTheFirstFailureAndLeavesItsReport) {
    struct FailCase {
        const char* label;
        std::map<std::string, std::string> settings;
        int code;
        const char* report;
        std::vector<const char*> copied;  // on the fresh diskette
        const char* kept;                 // copied but left in the work area as well, or ""
    };
    // The list is copied first, then CHK0, then SAV0. Large converts to 21 records, 6783 bytes,
    // against the 2000 set for A:, while the list needs only 60. SAV0 would fit with its 646
    // bytes, so its absence shows that the copy stopped and did not skip ahead.
    const FailCase cases[] = {
        {"the large register does not fit", {{"DOSPC_FREE_A", "2000"}}, 101, "A:\\CHK0.DTA  Disk Write Error....",
         {"ACTS.DAT"}, ""},
        {"the list's work copy cannot be removed", {{"DOSPC_FAULT", "delete@C:\\ACTS.DAT:1:5"}}, 5,
         "C:\\Acts.dat File Access Denied...", {"ACTS.DAT"}, "ACTS.DAT"},
        {"a register's work copy cannot be removed", {{"DOSPC_FAULT", "delete@C:\\CHK0.DTA:1:5"}}, 5,
         "C:\\CHK0.DTA File Access Denied...", {"ACTS.DAT", "CHK0.DTA"}, "CHK0.DTA"},
    };
    for (const FailCase& c : cases) {
        // The whole tree goes and SetUp builds it again, since each case leaves files on both
        // diskettes and in the work area.
        fs::remove_all(root);
        SetUp();
        Boot("C:", "A:", "x<swap:A>x", c.settings);
        Write40(root + "/a1", {{"CHK", "Large", 20}, {"SAV", "Small", 1}});
        const StepResult converted = ConvertData();
        EXPECT_EQ(converted.end, StepEnd::Failed) << c.label;
        EXPECT_EQ(converted.lastScreen.code, c.code) << c.label;
        EXPECT_EQ(Row(10, 1, static_cast<int>(std::string(c.report).size())), c.report) << c.label;
        // SAV0.DTA comes after the failure in all three cases, so it must be found in the work
        // area only.
        for (const char* name : {"ACTS.DAT", "CHK0.DTA", "SAV0.DTA"}) {
            const bool copied = std::find_if(c.copied.begin(), c.copied.end(), [&](const char* n) {
                                    return std::string(n) == name;
                                }) != c.copied.end();
            EXPECT_EQ(fs::exists(root + "/a2/" + name), copied) << c.label << " " << name;
            // A file is left in the work area when it did not reach the diskette or could not be
            // removed after it did.
            EXPECT_EQ(fs::exists(root + "/c/" + name), !copied || std::string(name) == c.kept) << c.label << " " << name;
        }
    }
}

// A read of the 4.0 list that fails stays pending until the 4.1 list is created; creating that
// list and writing its lines stop at once. Each stop is a run-time error with the code.
TEST_F(ConvertDataTest, AccountListFailuresStopWithARunTimeError) {
    struct FailCase {
        const char* label;
        std::map<std::string, std::string> settings;
        int code;
    };
    // The last number of each DOSPC_FAULT value is the error code, which comes back as the exit
    // code. In the last case the first line, "Home" with its CR LF, needs 6 bytes where 3 are
    // free.
    const FailCase cases[] = {
        {"the 4.0 list cannot be read", {{"DOSPC_FAULT", "read@ACCTS.DAT:1:6"}}, 6},
        {"the 4.1 list cannot be created", {{"DOSPC_FAULT", "create@KHDATA\\ACTS.DAT:1:5"}}, 5},
        {"a line of the 4.1 list does not fit", {{"DOSPC_FREE_C", "3"}}, 101},
    };
    for (const FailCase& c : cases) {
        const std::string screenFile = root + "/screen.bin";
        // A screen left from the case before must not be taken for this one's.
        fs::remove(screenFile);
        fs::remove_all(root + "/c/KHAVEN/KHDATA");
        Write40(root + "/c/KHAVEN/DATA", {{"CHK", "Home"}});
        std::map<std::string, std::string> settings = c.settings;
        settings["DOSPC_SCREEN"] = screenFile;
        // The run-time error ends the process, so Boot and ConvertData run in a child. Its memory
        // is lost to the test; the exit code, the files on disk and the screen saved to
        // DOSPC_SCREEN are what can be checked.
        EXPECT_EXIT(
            {
                Boot("C:", "C:", "", settings);
                ConvertData();
            },
            ::testing::ExitedWithCode(c.code), "")
            << c.label;
        const std::string screen = hostfiles::Read(screenFile);
        std::string text;
        // Steps over the attribute bytes, leaving the characters of the screen as one string.
        for (std::size_t k = 0; k < screen.size(); k += 2) text += screen[k];
        char message[32];
        // The code is padded to three digits: 5 is looked for as "Runtime error 005 at ".
        std::snprintf(message, sizeof message, "Runtime error %03d at ", c.code);
        EXPECT_NE(text.find(message), std::string::npos) << c.label;
        EXPECT_FALSE(fs::exists(root + "/c/KHAVEN/KHDATA/CHK0.DTA")) << c.label;
    }
}

// ---- The diskette prompts ----

struct PanelLine {
    int offset;  // row PanelTop() + offset
    const char* text;
    int x1;  // the repainted columns; 0: none
    int x2;
    char role;  // 'h' hilite, 'b' key bar, 'd' drive
};
using Panel = std::vector<PanelLine>;

const Panel kSwapPanel = {{2, "Remove the distribution disk", 36, 47, 'h'},
                          {3, "from drive A:", 36, 37, 'd'},
                          {5, "Install the diskette you have", 0, 0, 0},
                          {6, "been using for Coinhaven data", 40, 53, 'h'},
                          {7, "into Drive A:", 36, 37, 'd'},
                          {9, "Hit any key when Ready", 24, 49, 'b'}};
const Panel kInsertPanel = {{4, "Insert the diskette you have", 0, 0, 0},
                            {5, "been using for Coinhaven data", 40, 53, 'h'},
                            {6, "into drive A:", 36, 37, 'd'},
                            {9, "Hit any key when Ready", 24, 49, 'b'}};
const Panel kProgramOutPanel = {{2, "Remove the program diskette", 36, 42, 'h'},
                                {3, "from drive B:", 36, 37, 'd'},
                                {5, "Insert a blank diskette into", 34, 38, 'h'},
                                {6, "drive B:", 31, 32, 'd'},
                                {9, "Hit any key when Ready", 24, 49, 'b'}};
const Panel kBlankBPanel = {{5, "Insert a blank diskette into", 34, 38, 'h'},
                            {6, "drive B:", 31, 32, 'd'},
                            {9, "Hit any key when Ready", 24, 49, 'b'}};
// Here "ready" is in lower case, unlike in the other panels. The texts are compared character by
// character, so the difference counts.
const Panel kCopyBackPanel = {{2, "Remove your old Coinhaven data", 37, 49, 'h'},
                              {3, "diskette from drive A:", 45, 46, 'd'},
                              {5, "Insert a blank diskette into", 34, 38, 'h'},
                              {6, "drive A:", 31, 32, 'd'},
                              {9, "Hit any key when ready", 24, 49, 'b'}};

struct PromptCase {
    const char* label;
    const char* program;
    const char* data;
    const char* source;
    const char* keys;  // the prompt on the screen is the one waiting once these are used up
    bool color;
    const Panel* panel;
};

TEST_F(ConvertDataTest, EachSituationAsksForItsDiskettesInTurn) {
    // With the 4.0 data coming from a diskette, the source drive picks the first panel for it:
    // started from A:, the distribution disk has to come out first (kSwapPanel); started from C:,
    // the drive is taken as free (kInsertPanel). Each x answers one prompt and moves on to the
    // next.
    const PromptCase cases[] = {
        {"A: and B:, program diskette out first", "A:", "B:", "A:", "", true, &kProgramOutPanel},
        {"A: and B:, started from A:", "A:", "B:", "A:", "x", true, &kSwapPanel},
        {"A: and B:, started from C:", "A:", "B:", "C:", "x", true, &kInsertPanel},
        {"C: and B:, started from A:", "C:", "B:", "A:", "", true, &kSwapPanel},
        {"C: and B:, then a blank diskette", "C:", "B:", "A:", "x", true, &kBlankBPanel},
        {"C: and A:, started from C:", "C:", "A:", "C:", "", true, &kInsertPanel},
        {"C: and A:, the copy back", "C:", "A:", "C:", "x", true, &kCopyBackPanel},
        {"monochrome", "C:", "B:", "A:", "x", false, &kBlankBPanel},
    };
    for (const PromptCase& c : cases) {
        const std::string screenFile = root + "/screen.bin";
        fs::remove(screenFile);
        Write40(root + "/a1", {{"CHK", "Home"}});
        // When the keys are used up with a prompt still waiting, the child ends with code 250 and
        // its last screen is saved. That is how a panel in the middle of the sequence can be
        // looked at.
        EXPECT_EXIT(
            {
                Boot(c.program, c.data, c.keys, {{"DOSPC_SCREEN", screenFile}});
                state.sourceDrive = c.source;
                state.colorMode = c.color;
                SetColorScheme();
                ConvertData();
            },
            ::testing::ExitedWithCode(250), "")
            << c.label;
        const std::string screen = hostfiles::Read(screenFile);
        // 80 columns by 25 rows, two bytes a cell.
        ASSERT_EQ(screen.size(), 4000u) << c.label;
        // Written out as numbers because the state PanelTop() would go by was set in the child
        // process only.
        const int top = c.color ? 13 : 14;
        // In monochrome the three roles share one attribute, so that case checks which columns are
        // repainted but cannot tell the roles apart.
        const auto attrs = c.color ? std::map<char, int>{{'h', 0x02}, {'b', 0x4F}, {'d', 0x74}}
                                   : std::map<char, int>{{'h', 0x0F}, {'b', 0x0F}, {'d', 0x0F}};
        // Rows the panel does not use must be blank, which catches text left over from the prompt
        // before.
        for (int offset = 1; offset <= 9; ++offset) {
            const bool used = std::any_of(c.panel->begin(), c.panel->end(),
                                          [offset](const PanelLine& line) { return line.offset == offset; });
            if (used) continue;
            for (int x = 25; x <= 55; ++x) {
                EXPECT_EQ(screen[static_cast<std::size_t>(CellOffset(x, top + offset))], ' ')
                    << c.label << ": row " << offset << " column " << x;
            }
        }
        for (const PanelLine& line : *c.panel) {
            const int y = top + line.offset;
            const std::string text = line.text;
            for (std::size_t k = 0; k < text.size(); ++k) {
                EXPECT_EQ(screen[static_cast<std::size_t>(CellOffset(25 + static_cast<int>(k), y))], text[k])
                    << c.label << ": " << text;
            }
            for (int x = 24; x <= 57; ++x) {
                const bool painted = line.x1 != 0 && x >= line.x1 && x <= line.x2;
                const bool written = x >= 25 && x < 25 + static_cast<int>(text.size());
                // Columns that are neither repainted nor under the text are left unchecked. In row
                // 2 of kSwapPanel, columns 25 to 35 and 48 to 52 must be 0x70 and 36 to 47 the
                // hilite, while 24 and 53 to 57 are passed over.
                if (!painted && !written) continue;
                // A line with x1 of 0 has no role in the map, but it is not looked up there,
                // because painted is false for all its columns.
                const int expected = painted ? attrs.at(line.role) : 0x70;
                EXPECT_EQ(static_cast<std::uint8_t>(screen[static_cast<std::size_t>(CellOffset(x, y)) + 1]), expected)
                    << c.label << ": " << text << " column " << x;
            }
        }
    }
}

}  // namespace
