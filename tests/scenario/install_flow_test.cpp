// install on the scripted host, its own screens and its ends: the title screen and the logo
// colours, the warning, the drive questions with their defaults, the single-floppy box, the
// drive editor, and whole runs that hand over to the finance program.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario/harness.h"

namespace {

// ---- The title screen, drawn here cell by cell from what it must show ----

struct Image {
    std::array<std::uint8_t, 4000> bytes{};
    void Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
        bytes[(y - 1) * 160 + (x - 1) * 2] = ch;
        bytes[(y - 1) * 160 + (x - 1) * 2 + 1] = attr;
    }
    void Text(int x, int y, const std::string& text, std::uint8_t attr) {
        for (std::size_t i = 0; i < text.size(); ++i) Put(x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]), attr);
    }
    void Box(int x1, int y1, int x2, int y2, bool doubleLine, std::uint8_t attr) {
        const std::uint8_t h = doubleLine ? 0xCD : 0xC4, v = doubleLine ? 0xBA : 0xB3;
        for (int x = x1 + 1; x < x2; ++x) {
            Put(x, y1, h, attr);
            Put(x, y2, h, attr);
        }
        for (int y = y1 + 1; y < y2; ++y) {
            Put(x1, y, v, attr);
            Put(x2, y, v, attr);
        }
        Put(x1, y1, doubleLine ? 0xC9 : 0xDA, attr);
        Put(x2, y1, doubleLine ? 0xBB : 0xBF, attr);
        Put(x1, y2, doubleLine ? 0xC8 : 0xC0, attr);
        Put(x2, y2, doubleLine ? 0xBC : 0xD9, attr);
    }
    void Fill(int x1, int y1, int x2, int y2, std::uint8_t attr) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) Put(x, y, ' ', attr);
        }
    }
};

// The letters of the logo and their column ranges on rows 6 to 10.
constexpr std::array<std::pair<int, int>, 9> kLetters{
    {{9, 13}, {15, 19}, {22, 26}, {28, 34}, {36, 41}, {44, 49}, {52, 56}, {59, 64}, {67, 71}}};
// The painted regions: a letter and the blank column beside it, rows 5 to 10.
constexpr std::array<std::pair<int, int>, 9> kRegions{
    {{9, 14}, {15, 20}, {21, 26}, {28, 34}, {36, 41}, {43, 49}, {51, 56}, {58, 64}, {66, 71}}};

Image ExpectedTitleScreen(bool mono, const RunResult& run) {
    Image image;
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) image.Put(x, y, x % 2 ? 0xDC : 0xDF, 0x0F);
    }
    image.Box(1, 1, 80, 25, false, 0x0F);
    image.Box(4, 3, 76, 16, true, 0x0F);
    image.Fill(5, 4, 75, 15, 0x0E);
    // The logo's own cells are checked apart; here they are taken from the run.
    for (int y = 6; y <= 10; ++y) {
        for (int x = 9; x <= 71; ++x) image.Put(x, y, run.CellChar(x, y), 0x0E);
    }
    image.Text(69, 11, "(r)", 0x0E);
    image.Text(23, 12, "Version 4.10  Program Installation", 0x0E);
    if (mono) {
        image.Fill(20, 20, 60, 22, 0x0F);
        image.Box(20, 20, 60, 22, false, 0x0F);
        image.Text(27, 21, "Hit Any Key When Ready !! ", 0x0F);
    } else {
        image.Fill(20, 19, 60, 22, 0x0F);
        image.Box(20, 19, 60, 22, false, 0x0F);
        image.Text(22, 20, "A color board has been detected !! ", 0x0F);
        image.Text(22, 21, "Do you have a color Monitor (Y/N) ? ", 0x0F);
    }
    return image;
}

void ExpectLogoCells(const RunResult& run) {
    for (int y = 6; y <= 10; ++y) {
        for (int x = 9; x <= 71; ++x) {
            const std::uint8_t ch = run.CellChar(x, y);
            ASSERT_TRUE(ch == ' ' || ch == 0xDB || ch == 0xDC || ch == 0xDF) << x << "," << y;
            bool inLetter = false;
            for (auto [first, last] : kLetters) inLetter = inLetter || (x >= first && x <= last);
            if (!inLetter) {
                ASSERT_EQ(ch, ' ') << "between the letters at " << x << "," << y;
            }
        }
    }
    for (auto [first, last] : kLetters) {
        int drawn = 0;
        for (int y = 6; y <= 10; ++y) {
            for (int x = first; x <= last; ++x) drawn += run.CellChar(x, y) != ' ';
        }
        EXPECT_GT(drawn, 8) << "the letter at column " << first;
    }
}

class TitleScreenTest : public ::testing::TestWithParam<bool> {};

TEST_P(TitleScreenTest, IsDrawnCellForCell) {
    const bool mono = GetParam();
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    // A key typed before the logo changes colour, then the script ends at the warning.
    const RunResult run = RunProgram(
        INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_START", "A:\\"}, {"DOSPC_DISPLAY", mono ? "mono" : "color"}},
        "n");
    ASSERT_EQ(run.exitCode, 250) << run.err;
    // The trace's first picture is the title screen the key answered; the dump is the warning,
    // drawn over a copy of the title screen, so its rows 1 to 11 are the title's.
    ASSERT_TRUE(Contains(run.trace, "Do you have a color Monitor (Y/N) ?") != mono);
    ExpectLogoCells(run);
    const Image expected = ExpectedTitleScreen(mono, run);
    for (int y = 1; y <= 11; ++y) {
        for (int x = 1; x <= 80; ++x) {
            if (y >= 2 && y <= 11 && (x <= 3 || x >= 77)) continue;  // cleared around the title box
            if (y == 2) continue;
            if (y >= 5 && y <= 10 && x >= 9 && x <= 71 && run.CellAttr(x, y) != 0x0E) {
                continue;  // the letters went on changing colour at the warning
            }
            ASSERT_EQ(run.CellChar(x, y), expected.bytes[(y - 1) * 160 + (x - 1) * 2]) << x << "," << y;
            ASSERT_EQ(run.CellAttr(x, y), expected.bytes[(y - 1) * 160 + (x - 1) * 2 + 1]) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, TitleScreenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mono" : "Color"; });

// The title screen as a whole, before any key: the script is empty, so the run ends while the
// title waits; the notice line and the question box are part of the picture.
TEST(TitleScreen, WaitsWithTheQuestionAndTheNotice) {
    for (bool mono : {false, true}) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A")},
                                          {"DOSPC_START", "A:\\"},
                                          {"DOSPC_DISPLAY", mono ? "mono" : "color"}},
                                         "");
        ASSERT_EQ(run.exitCode, 250) << run.err;
        const Image expected = ExpectedTitleScreen(mono, run);
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                if (y >= 5 && y <= 10 && x >= 9 && x <= 71) continue;  // the animated logo
                if (y == 14 && x >= 19 && x <= 61) continue;           // the notice, below
                ASSERT_EQ(run.CellChar(x, y), expected.bytes[(y - 1) * 160 + (x - 1) * 2]) << x << "," << y;
                ASSERT_EQ(run.CellAttr(x, y), expected.bytes[(y - 1) * 160 + (x - 1) * 2 + 1]) << x << "," << y;
            }
        }
        for (int x = 19; x <= 61; ++x) EXPECT_EQ(run.CellAttr(x, 14), 0x0E) << "the notice at column " << x;
        EXPECT_NE(run.RowText(14).find("Coinhaven"), std::string::npos);
        EXPECT_EQ(run.CellChar(18, 14), ' ');
        EXPECT_NE(run.CellChar(19, 14), ' ');
        EXPECT_NE(run.CellChar(61, 14), ' ');
        EXPECT_EQ(run.CellChar(62, 14), ' ');
        EXPECT_TRUE(Contains(run.trace, "tone 1200 Hz"));
    }
}

// The colour sequence of a run is fixed: paint k goes to letter k mod 9 with the k-th colour.
std::vector<int> LogoColorSequence(int count) {
    std::uint32_t seed = 0;
    int last = 0;
    std::vector<int> colors;
    while (static_cast<int>(colors.size()) < count) {
        int c;
        do {
            seed = seed * 0x08088405u + 1u;
            c = static_cast<int>((seed >> 16) % 15);
        } while (c == last || c == last + 8 || c == 1 || c == 9);
        if (c == 0 || c == 8) c = 2;
        last = c;
        colors.push_back(c);
    }
    return colors;
}

TEST(TitleScreen, LogoTakesTheFixedColourSequenceWhileItWaits) {
    const std::vector<int> colors = LogoColorSequence(5000);
    EXPECT_EQ(std::vector<int>(colors.begin(), colors.begin() + 12),
              (std::vector<int>{14, 6, 7, 5, 11, 4, 6, 4, 11, 14, 6, 10}));
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    // Half a second of animation, then "y"; the warning goes on with the same sequence until
    // the run ends there.
    const RunResult run =
        RunProgram(INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_START", "A:\\"}}, "<wait:500>y");
    ASSERT_EQ(run.exitCode, 250) << run.err;
    std::array<int, 9> shown{};
    for (int r = 0; r < 9; ++r) {
        const auto [first, last] = kRegions[r];
        shown[r] = run.CellAttr(first, 5);
        for (int y = 5; y <= 10; ++y) {
            for (int x = first; x <= last; ++x) ASSERT_EQ(run.CellAttr(x, y), shown[r]) << x << "," << y;
        }
    }
    // Every wait starts the animation again at letter 1 while the colours run on: Q paints at
    // the title (at least twelve in half a second) and W at the warning explain every letter.
    auto explains = [&](int q, int w) {
        for (int r = 0; r < 9; ++r) {
            int color = 0x0E;
            if (w > r) {
                color = colors[q + r + 9 * ((w - 1 - r) / 9)];
            } else if (q > r) {
                color = colors[r + 9 * ((q - 1 - r) / 9)];
            }
            if (shown[r] != color) return false;
        }
        return true;
    };
    int paints = -1;
    for (int q = 12; q < 200 && paints < 0; ++q) {
        for (int w = 0; w + q < 4900 && paints < 0; ++w) {
            if (explains(q, w)) paints = q;
        }
    }
    EXPECT_GE(paints, 12) << "the letters do not follow the colour sequence";
}

// ---- The warning and the drives ----

struct Drives {
    TempDrives temp;
    Settings settings;
    explicit Drives(const std::string& start = "A:\\") {
        EXPECT_EQ(RunFixture({"distribution", temp.Drive("A")}), 0);
        settings = {{"DOSPC_A", temp.Drive("A")},
                    {"DOSPC_B", temp.Drive("B")},
                    {"DOSPC_C", temp.Drive("C")},
                    {"DOSPC_D", temp.Drive("D")},
                    {"DOSPC_G", temp.Drive("G")},
                    {"DOSPC_START", start}};
    }
};

std::vector<std::string> AllFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) files.push_back(entry.path().string());
    return files;
}

TEST(Warning, AnythingButYesEndsWithTheBackupNotice) {
    for (const char* answer : {"n", "<Enter>", "<Esc>"}) {
        Drives drives;
        const std::vector<std::string> before = AllFiles(drives.temp.root);
        const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, std::string("y") + answer);
        EXPECT_EQ(run.exitCode, 0) << answer << run.err;
        EXPECT_EQ(run.RowText(10), "    Backup your data and program and data files at this time") << answer;
        EXPECT_EQ(run.RowText(11), "    and restart Install when ready.....") << answer;
        EXPECT_EQ(run.CellAttr(5, 10), 0x0E) << answer;
        EXPECT_TRUE(Contains(run.trace, "cursor at column 1 row 13")) << answer;
        EXPECT_EQ(AllFiles(drives.temp.root), before) << "nothing may be written";
    }
}

// The warning and the two drive questions as they wait for their answers: the ground cleared
// around the shortened title box, the blinking title, the highlighted words, the default drive
// and the cursor where the answer is echoed.
TEST(Warning, PanelsOfTheWarningAndTheDriveQuestions) {
    struct Cell {
        int x, y;
        std::uint8_t ch;  // 0: not checked
        std::uint8_t attr;
    };
    struct Case {
        const char* display;
        const char* keys;
        const char* cursor;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"color", "y", "column 55 row 22",
         {{2, 2, ' ', 0x10}, {3, 5, ' ', 0x10}, {77, 5, ' ', 0x10}, {2, 12, ' ', 0x10}, {4, 12, 0xC8, 0x0F},
          {76, 12, 0xBC, 0x0F}, {24, 14, ' ', 0xCF}, {26, 14, '*', 0xCF}, {53, 14, '*', 0xCF}, {56, 14, ' ', 0xCF},
          {25, 22, 'D', 0x70}}},
        {"color", "yy", "column 44 row 21",
         {{39, 16, 'p', 0x0A}, {45, 16, 'm', 0x0A}, {46, 16, ' ', 0x70}, {25, 21, ' ', 0x71}, {42, 21, 'e', 0x71},
          {43, 21, ' ', 0x70}, {44, 21, 'A', 0x0A}, {45, 21, ':', 0x0A}}},
        {"color", "yyc", "column 44 row 21",
         {{40, 16, 'd', 0x0A}, {43, 16, 'a', 0x0A}, {44, 16, ' ', 0x70}, {44, 21, 'B', 0x0A}}},
        {"mono", " ", "column 55 row 23",
         {{2, 2, ' ', 0x00}, {77, 5, ' ', 0x00}, {4, 12, 0xC8, 0x0F}, {24, 15, ' ', 0x87}, {26, 15, '*', 0x87},
          {25, 23, 'D', 0x70}}},
        {"mono", " y", "column 44 row 22",
         {{39, 17, 'p', 0x0F}, {46, 17, ' ', 0x70}, {25, 22, ' ', 0x70}, {44, 22, 'A', 0x0F}}},
        {"color", "yycd", "column 49 row 19",  // the confirmation
         {{25, 15, ' ', 0x70}, {46, 15, ' ', 0x70}, {47, 15, 'C', 0x0A}, {48, 17, ':', 0x0A}, {47, 17, 'D', 0x0A},
          {25, 19, 'I', 0x71}, {47, 19, '?', 0x71}}},
        {"mono", " ycd", "column 49 row 20",
         {{47, 16, 'C', 0x0F}, {47, 18, 'D', 0x0F}, {46, 18, ' ', 0x70}, {25, 20, 'I', 0x70}}},
    };
    for (const Case& c : cases) {
        Drives drives;
        Settings settings = drives.settings;
        settings["DOSPC_DISPLAY"] = c.display;
        const RunResult run = RunProgram(INSTALL_PROGRAM, settings, c.keys);
        ASSERT_EQ(run.exitCode, 250) << run.err;
        const std::string label = std::string(c.display) + " '" + c.keys + "' ";
        for (const Cell& cell : c.cells) {
            if (cell.ch) {
                EXPECT_EQ(run.CellChar(cell.x, cell.y), cell.ch) << label << cell.x << "," << cell.y;
            }
            EXPECT_EQ(run.CellAttr(cell.x, cell.y), cell.attr) << label << cell.x << "," << cell.y;
        }
        EXPECT_TRUE(Contains(run.trace, std::string("screen, cursor at ") + c.cursor)) << label;
    }
}

// The confirmation panel (colour: rows 15 and 17) shows the pair the questions gave.
std::string ConfirmedPair(const RunResult& run) {
    return run.RowText(15).substr(46, 2) + run.RowText(17).substr(46, 2);
}

TEST(Drives, DefaultsAndAnswersToTheTwoQuestions) {
    struct Case {
        const char* start;
        const char* keys;  // after the colour answer and the warning
        const char* pair;  // program drive then data drive
    };
    const Case cases[] = {
        {"A:\\", "<Enter><Enter>", "A:B:"}, {"C:\\", "<Enter><Enter>", "C:C:"}, {"A:\\", "cd", "C:D:"},
        {"A:\\", "G7", "A:B:"},             {"A:\\", "<F1>f", "A:F:"},          {"C:\\", " e", "C:E:"},
        {"G:\\", "<Enter><Enter>", "C:C:"},  // only A to F can be installed to
    };
    for (const Case& c : cases) {
        Drives drives(c.start);
        const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, std::string("yy") + c.keys);
        ASSERT_EQ(run.exitCode, 250) << c.start << c.keys << run.err;
        EXPECT_EQ(run.RowText(19).substr(24, 23), "Is this correct (Y/N) ?") << c.keys;
        EXPECT_EQ(ConfirmedPair(run), c.pair) << c.start << " " << c.keys;
    }
}

TEST(Drives, BothDefaultsFromBGiveTheSingleFloppyBox) {
    Drives drives("B:\\");
    const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, "yy<Enter><Enter>");
    ASSERT_EQ(run.exitCode, 250) << run.err;
    EXPECT_EQ(run.RowText(15).substr(29, 17), " **** ERROR **** ");
    EXPECT_EQ(run.CellAttr(30, 15), 0x4F + 128);
    EXPECT_EQ(run.RowText(17).substr(22, 32), "Single Floppy drive Installation");
    EXPECT_EQ(run.CellChar(20, 14), 0xC9);
    EXPECT_EQ(run.CellAttr(20, 14), 0x0F) << "the frame in errorFg on black";
    EXPECT_EQ(run.CellAttr(23, 17), 0x0F);
    EXPECT_EQ(run.CellAttr(21, 16), 0x00) << "the box is cleared to black";
    EXPECT_EQ(run.RowText(21).substr(22, 32), "      Hit \"Esc\" to Abort        ");
    EXPECT_EQ(run.CellAttr(33, 21), 0x0E) << "the way out in noticeFg";
}

TEST(Drives, SingleFloppyBoxAsksAgainOrEndsOnEsc) {
    {
        Drives drives;
        // Program A:, data A:: the box; a key asks for the data drive again; B: then the pair.
        const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, "yyaa b");
        ASSERT_EQ(run.exitCode, 250) << run.err;
        EXPECT_EQ(ConfirmedPair(run), "A:B:");
    }
    {
        Drives drives;
        const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, "yyaa<Esc>");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (int y = 1; y <= 25; ++y) EXPECT_EQ(run.RowText(y), "") << "the screen is cleared, row " << y;
        EXPECT_FALSE(std::filesystem::exists(drives.temp.Path("C/KHAVEN")));
    }
}

TEST(Drives, ConfirmationBeepsAtAWrongKey) {
    Drives drives;
    const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, "yycc");
    const RunResult wrong = RunProgram(INSTALL_PROGRAM, drives.settings, "yyccx");
    ASSERT_EQ(wrong.exitCode, 250);
    EXPECT_EQ(Count(wrong.trace, "tone 1200 Hz"), Count(run.trace, "tone 1200 Hz") + 1);
    EXPECT_EQ(ConfirmedPair(wrong), "C:C:");
}

// The editor: Down moves to the data drive, a letter changes the drive under the cursor, Esc
// ends it and the pair is taken without another confirmation.
TEST(Drives, EditorChangesThePairWithoutAskingAgain) {
    Drives drives;
    Settings settings = drives.settings;
    settings["KHSTANDIN_EXIT"] = "0";
    const RunResult run = RunProgram(INSTALL_PROGRAM, settings, "yyccn<Down>d<Up><Down>x<Esc>n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Program on C:, data on D:: the data goes to D:\Khaven\khdata and the hand-off names it.
    const std::string handoff = ReadFile(drives.temp.Path("C/KHAVEN/1A.TMP"));
    ASSERT_EQ(handoff.size(), 54u);
    EXPECT_EQ(handoff.substr(1, static_cast<unsigned char>(handoff[0])), "D:\\Khaven\\khdata\\");
    EXPECT_TRUE(FileExists(drives.temp.Path("D/KHAVEN/KHDATA/ACTS.DAT")));
    EXPECT_EQ(run.trace.find("Is this correct (Y/N) ?", run.trace.find("Hit Esc when done")), std::string::npos)
        << "no second confirmation after the editor";
}

// The editor's own screen, left as it is after Down: the data drive is the field being edited
// and the cursor stands on it. Colour paints the panel's lowest four rows red; monochrome
// writes the help rows in bright white and keeps the reverse panel.
TEST(Drives, EditorScreenShowsTheFieldBeingEdited) {
    struct Cell {
        int x, y;
        std::uint8_t attr;
    };
    struct Case {
        bool mono;
        int top;  // panelTop
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {false, 13, {{47, 15, 0x0A}, {48, 15, 0x0A}, {47, 17, 0x17}, {48, 17, 0x17},  // program, data
                     {24, 19, 0x47}, {56, 22, 0x47}, {29, 22, 0x47},                   // the red rows
                     {30, 22, 0x0E}, {32, 22, 0x0E}, {33, 22, 0x47}}},                 // "Esc"
        {true, 14, {{47, 16, 0x70}, {48, 16, 0x70}, {47, 18, 0x0F}, {48, 18, 0x0F},
                    {25, 20, 0x0F}, {24, 20, 0x70}, {30, 23, 0x0F}}},
    };
    for (const Case& c : cases) {
        Drives drives;
        Settings settings = drives.settings;
        settings["DOSPC_DISPLAY"] = c.mono ? "mono" : "color";
        const RunResult run = RunProgram(INSTALL_PROGRAM, settings, c.mono ? " yccn<Down>" : "yyccn<Down>");
        ASSERT_EQ(run.exitCode, 250) << run.err;
        EXPECT_EQ(run.RowText(c.top + 6).substr(24, 31), "Use cursor keys to select drive");
        EXPECT_EQ(run.RowText(c.top + 9).substr(24, 22), " Hit Esc when done... ");
        for (const Cell& cell : c.cells) {
            EXPECT_EQ(run.CellAttr(cell.x, cell.y), cell.attr) << (c.mono ? "mono " : "colour ") << cell.x << "," << cell.y;
        }
        EXPECT_TRUE(Contains(run.trace, "cursor at column 47 row " + std::to_string(c.top + 4)));
    }
}

TEST(Drives, EditedSingleFloppyPairIsRefusedUntilMended) {
    Drives drives;
    // Edit to A: A: -> box; a key -> the confirmation shows A: A:; Y -> the box again; a key; N;
    // the data drive becomes B:; Esc -> accepted, and the floppy panel asks for the diskette in B.
    const RunResult run = RunProgram(INSTALL_PROGRAM, drives.settings, "yyabn<Down>a<Esc> y n<Down>b<Esc>");
    ASSERT_EQ(run.exitCode, 250) << run.err;
    EXPECT_EQ(run.RowText(15).substr(24, 30), "Please insert the diskette you");
    // "program" and "B:" of row panelTop + 4, and the key prompt of row panelTop + 10.
    for (int x = 25; x <= 31; ++x) EXPECT_EQ(run.CellAttr(x, 17), 0x0A) << x;
    EXPECT_EQ(run.CellAttr(44, 17), 0x74);
    EXPECT_EQ(run.CellAttr(45, 17), 0x74);
    EXPECT_EQ(run.RowText(23).substr(24, 25), " Hit any key to continue ");
    for (int x = 24; x <= 50; ++x) EXPECT_EQ(run.CellAttr(x, 23), 0x4F) << x;
    EXPECT_EQ(run.CellAttr(51, 23), 0x70);
    EXPECT_EQ(Count(run.trace, "**** ERROR ****"), 2);
    EXPECT_TRUE(Contains(run.trace, " Program Drive =      A:"));
    EXPECT_TRUE(Contains(run.trace, " Data Drive    =      A:"));
}

// ---- How a run that starts nothing ends ----

// The line below the last screen names what that screen says, and the cause behind it that the
// machine knows: here for the ends before the data (the upgrade's are with the upgrade).
TEST(EndLine, AnEarlyEndSaysWhatTheScreenSaysAndWhy) {
    const std::string start = "khinstall ended without starting the finance program: ";
    struct Case {
        const char* label;
        const char* keys;
        std::function<void(const Drives&)> prepare;
        Settings more;
        std::string line;
    };
    const Case cases[] = {
        {"the warning refused", "yn", {}, {},
         start + "the backup warning was not answered Y, and the screen says \"Backup your data and program and "
                 "data files at this time and restart Install when ready.....\" Exit code 0."},
        {"Esc in the single-floppy box", "yyaa<Esc>", {}, {},
         start + "Esc at the box \"Single Floppy drive Installation is not supported in this version\", with the "
                 "program and the data both on A:. Exit code 0."},
        {"a distribution file without its write permission", "yyccyy",
         [](const Drives& d) { std::filesystem::permissions(d.temp.Path("A/Kh.ovr"), std::filesystem::perms::owner_read); },
         {},
         start + "the screen says \"Kh.ovr File Access Denied...\"; A:\\KH.OVR has the read-only attribute, as its "
                 "host file has no write permission. Exit code 0."},
        {"a program file missing from the distribution", "yyccyy",
         [](const Drives& d) { std::filesystem::remove(d.temp.Path("A/Kh.exe")); }, {},
         start + "the screen says \"Kh.exe File Not Found.......\" Exit code 0."},
        {"a program diskette in a protected B:", "yyabyx", {}, {{"DOSPC_PROTECT", "B"}},
         "khinstall stopped with run-time error 150 (disk write-protected): B: is write-protected (DOSPC_PROTECT). "
         "Exit code 150."},
    };
    for (const Case& c : cases) {
        Drives drives;
        if (c.prepare) c.prepare(drives);
        Settings settings = drives.settings;
        settings.insert(c.more.begin(), c.more.end());
        const RunResult run = RunProgram(INSTALL_PROGRAM, settings, c.keys);
        EXPECT_EQ(run.EndLine(), c.line) << c.label;
    }
}

// ---- Whole runs ----

constexpr std::array<std::uint8_t, 12> kDefaultSettings{0, 0, 0, 0, 0, 0, 0x83, 0, 0, 0, 0, 0x80};

std::string Bytes(const std::array<std::uint8_t, 12>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(WholeRun, ProgramAndDataOnCHandOverToTheFinanceProgram) {
    struct Case {
        bool withSettings;  // the distribution's Kh.dta holds 1.0 and 2.5
        bool mono;
        std::string expectedSettings;
    };
    const Case cases[] = {
        {false, false, Bytes(kDefaultSettings)},
        {true, false, Bytes({0x81, 0, 0, 0, 0, 0, 0x82, 0, 0, 0, 0, 0xA0})},
        {true, true, Bytes({0x81, 0, 0, 0, 0, 0, 0x82, 0, 0, 0, 0, 0xA0})},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        std::vector<std::string> args{"distribution", drives.Drive("A")};
        if (!c.withSettings) args.insert(args.end(), {"--without", "Kh.dta"});
        ASSERT_EQ(RunFixture(args), 0);
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A")},
                                          {"DOSPC_C", drives.Drive("C")},
                                          {"DOSPC_START", "A:\\"},
                                          {"DOSPC_DISPLAY", c.mono ? "mono" : "color"}},
                                         c.mono ? " yccyn" : "yyccyn");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string dir = drives.Path("C/KHAVEN/");
        EXPECT_EQ(ReadFile(dir + "KH.EXE"), ReadFile(drives.Path("A/Kh.exe")));
        EXPECT_EQ(ReadFile(dir + "KH.OVR"), ReadFile(drives.Path("A/Kh.ovr")));
        EXPECT_EQ(ReadFile(dir + "KH.DTA"), c.expectedSettings);
        std::string handoff(54, '\0');
        handoff[0] = 17;
        handoff.replace(1, 17, "C:\\Khaven\\khdata\\");
        handoff[53] = c.mono ? 0 : 1;
        EXPECT_EQ(ReadFile(dir + "1A.TMP"), handoff);
        const std::string log = ReadFile(dir + "KHSTANDIN.LOG");
        EXPECT_TRUE(Contains(log, "workdir: " + std::filesystem::path(drives.Path("C/KHAVEN")).string())) << log;
        EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
        EXPECT_TRUE(Contains(run.trace, "program ended with return code 0"));
    }
}

TEST(WholeRun, ProgramOnAWithDataOnBShowsTheProgramDiskettePanelAndHandsOverB) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const std::string program = drives.Drive("PROGRAM"), data = drives.Drive("DATA");
    // B: holds the new program diskette, then the blank data diskette; at the end the program
    // diskette goes into A.
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A") + ":" + program},
                                      {"DOSPC_B", program + ":" + data},
                                      {"DOSPC_START", "A:\\"}},
                                     "yyaby n<swap:B> <swap:A> ");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.trace, "Insert new program diskette"));
    EXPECT_FALSE(Contains(run.trace, "Insert Coinhaven 4.0 data disk")) << "a first installation has no old data";
    EXPECT_EQ(ReadFile(program + "/KH.EXE"), ReadFile(drives.Path("A/Kh.exe")));
    const std::string handoff = ReadFile(program + "/1A.TMP");
    ASSERT_EQ(handoff.size(), 54u);
    EXPECT_EQ(handoff.substr(0, 4), std::string("\x03") + "B:\\");
    EXPECT_EQ(ReadFile(program + "/KH.DTA").size(), 12u);
    EXPECT_TRUE(Contains(ReadFile(program + "/KHSTANDIN.LOG"), "handoff: B:\\"));
}

// The program diskette already in B: no panel asks for it at the end, and the finance program
// starts from the root of B with the root of A as its data directory.
TEST(WholeRun, ProgramOnBWithDataOnAStartsFromBWithoutTheProgramDiskettePanel) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const std::string program = drives.Drive("PROGRAM"), data = drives.Drive("DATA");
    // No sample data; the data diskette replaces the distribution diskette in A.
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A") + ":" + data},
                                      {"DOSPC_B", program},
                                      {"DOSPC_START", "A:\\"},
                                      {"KHSTANDIN_EXIT", "0"}},
                                     "yybay N<swap:A>k");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Contains(run.trace, "Insert new program diskette"));
    EXPECT_EQ(ReadFile(program + "/KH.EXE"), ReadFile(drives.Path("A/Kh.exe")));
    EXPECT_EQ(ReadFile(program + "/KH.DTA").size(), 12u);
    std::string handoff(54, '\0');
    handoff.replace(0, 4, "\x03" "A:\\");
    handoff[53] = 1;
    EXPECT_EQ(ReadFile(program + "/1A.TMP"), handoff);
    EXPECT_TRUE(Contains(ReadFile(program + "/KHSTANDIN.LOG"), "workdir: " + program));
}

// A previous installation on the program diskette without the 4.0 program: no data phase, and
// the panel at the end asks for the old data diskette as well as the program diskette.
TEST(WholeRun, PreviousInstallationWithoutThe40ProgramAsksForItsDataDiskAtTheEnd) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const std::string program = drives.Drive("PROGRAM");
    WriteFile(program + "/KH.DTA", std::string(12, '\0'));
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_B", program}, {"DOSPC_START", "A:\\"}},
                                     "yyaby ");
    ASSERT_EQ(run.exitCode, 250) << run.err;  // the script ends at that last panel
    EXPECT_FALSE(Contains(run.trace, "sample data"));
    EXPECT_EQ(run.RowText(15).substr(24, 27), "Insert new program diskette");
    EXPECT_EQ(run.RowText(18).substr(24, 30), "Insert Coinhaven 4.0 data disk");
    EXPECT_EQ(run.RowText(19).substr(24, 13), "into drive B:");
    struct Paint {
        int x1, x2, y;
        std::uint8_t attr;
    };
    const Paint paints[] = {
        {32, 42, 15, 0x02}, {36, 37, 16, 0x74}, {24, 48, 22, 0x4F},  // "new program", "A:", the key prompt
        {46, 49, 18, 0x02}, {36, 37, 19, 0x74},                      // "data", "B:"
        {25, 45, 18, 0x70}, {25, 35, 19, 0x70},                      // the rest of the two lines
    };
    for (const Paint& p : paints) {
        for (int x = p.x1; x <= p.x2; ++x) EXPECT_EQ(run.CellAttr(x, p.y), p.attr) << x << "," << p.y;
    }
}

TEST(WholeRun, AFailedFinanceProgramGetsItsBoxAndInstallStillEndsWithZero) {
    struct Case {
        const char* exitCode;  // of the stand-in; nullptr: it cannot be started
        const char* startFault;  // how the start fails
        const char* line15;
        const char* line16;
    };
    const Case cases[] = {
        {"1", nullptr, "  Check your Config.sys file on  ", "  Your \"BOOT\" Disk for Files=20  "},
        {"signal", nullptr, "  Check your Config.sys file on  ", "  Your \"BOOT\" Disk for Files=20  "},
        {nullptr, "not a program", " Not enough memory to execute... ", " Type KH <Return> to continue    "},
        {nullptr, "exec@KH.EXE:1:2", " Not enough memory to execute... ", " Type KH <Return> to continue    "},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
        Settings settings{{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"}};
        if (c.exitCode) settings["KHSTANDIN_EXIT"] = c.exitCode;
        // A Kh.exe that is no program at all, or a start that finds no file (injected).
        if (c.startFault && std::string(c.startFault) == "not a program") {
            WriteFile(drives.Path("A/Kh.exe"), "MZ not a program here");
        } else if (c.startFault) {
            settings["DOSPC_FAULT"] = c.startFault;
        }
        const RunResult run = RunProgram(INSTALL_PROGRAM, settings, "yyccyn");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.RowText(15).substr(9, 33), c.line15);
        EXPECT_EQ(run.RowText(16).substr(9, 33), c.line16);
        EXPECT_EQ(run.CellChar(9, 14), 0xC9);
        EXPECT_EQ(run.CellAttr(10, 15), 0x4F);
        EXPECT_TRUE(Contains(run.trace, c.exitCode ? "program ended with return code" : "start failed with"));
    }
}

}  // namespace
