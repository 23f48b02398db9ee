// install and khfiles in a real terminal emulator: the program runs under a pseudo-terminal
// whose output drives libvterm, keys are typed into it, and the cells are read back as a
// person would see them: characters, colours, blinking, the cursor, and what stays at the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <vterm.h>

#include "pty_terminal.h"
#include "support/host_files.h"

namespace {

// Palette indices of the terminal (ANSI numbering).
constexpr int kBlack = 0, kRed = 1, kBlue = 4, kLightGrey = 7, kLightGreen = 10, kYellow = 11, kWhite = 15;

constexpr int kRows = 26;
constexpr int kColumns = 80;
constexpr int kScreenRowsOfProgram = 25;

const std::string kWarningRefused =
    "khinstall ended without starting the finance program: the backup warning was not answered Y, and the screen "
    "says \"Backup your data and program and data files at this time and restart Install when ready.....\" Exit "
    "code 0.";

class InstallInTerminal : public testing::Test {
protected:
    void Start(std::map<std::string, std::string> extra = {}, int rows = kRows, int columns = kColumns,
               bool utf8 = true) {
        terminal_ = std::make_unique<PtyTerminal>(rows, columns, utf8);
        std::map<std::string, std::string> environment = {
            {"DOSPC_A", dir_.Make("A")}, {"DOSPC_C", dir_.Make("C")}, {"DOSPC_START", "A:\\"}};
        for (const auto& [name, value] : extra) environment[name] = value;
        ASSERT_TRUE(terminal_->Start(INSTALL_PROGRAM, environment)) << "no pseudo-terminal";
    }

    // Curses draws from the top down: the picture is whole once its bottom corner is there.
    void WaitForTitleScreen() {
        if (HasFatalFailure()) return;
        ASSERT_TRUE(terminal_->WaitFor([&] {
            return terminal_->Text(2, 3, 4) == U"╔═══" && terminal_->Text(19, 21, 7) == U"A color" &&
                   terminal_->Text(24, 78, 2) == U"─┘";
        })) << terminal_->Row(2) << "\n" << terminal_->Row(19) << "\n" << terminal_->Row(24);
    }

    // The warning panel, whole: its blinking title and the last row of the prompt "(Y/N)".
    bool WaitForWarning(int titleRow) {
        return terminal_->WaitFor([&] {
            return terminal_->Cell(titleRow, 30).blink && terminal_->Row(titleRow + 8).find("(Y/N)") != std::string::npos;
        });
    }

    // Each question throws away keys typed before it shows: answer as a person would, after a
    // moment, and wait for the next screen's text in its row.
    // After a step that failed, the rest of the way is left out.
    void Answer(const std::string& key, int row, const std::string& text) {
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        T().Type(key);
        ASSERT_TRUE(T().WaitFor([&] { return T().Row(row).find(text) != std::string::npos; }))
            << "after " << key << ": " << T().Row(row);
    }

    // A first installation on C: with the sample data, answered from the title screen on, up to
    // the start of the finance program.
    void AnswerAFirstInstallation() {
        WaitForTitleScreen();
        Answer("y", 21, "(Y/N)");            // colour; the warning
        Answer("y", 15, "program");          // proceed; the program drive
        Answer("c", 15, "data");             // C:; the data drive
        Answer("c", 18, "Is this correct");  // C:; the confirmation
        Answer("y", 16, "sample data");      // yes; the sample-data question
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        T().Type("y");
    }

    bool ScreenHas(const std::string& text) { return RowWith(text) >= 0; }

    // The first row that holds text, -1 for none.
    int RowWith(const std::string& text) {
        for (int row = 0; row < T().Rows(); ++row) {
            if (T().Row(row).find(text) != std::string::npos) return row;
        }
        return -1;
    }

    // After the end: the line that says how the run ended (joined again at the blanks where it
    // was broken to the terminal's width), and the lines after it up to the cursor, which stands
    // at the start of the line below them. Rows of the program's last screen stand just above,
    // moved up as far as the words took.
    std::vector<std::string> EndWords() {
        const auto trimmed = [](std::string line) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            return line;
        };
        int row = 0, column = 0;
        T().Cursor(row, column);
        EXPECT_EQ(column, 0);
        const int first = EndLineRow();
        if (first < 0) return {};
        std::string line;
        int at = first;
        for (; at < row && !EndsTheLine(line); ++at) line += (at > first ? " " : "") + trimmed(T().Row(at));
        std::vector<std::string> words = {trimmed(line)};
        for (; at < row; ++at) words.push_back(trimmed(T().Row(at)));
        return words;
    }
    // Whether the text ends as the end line does: "... Exit code N."
    static bool EndsTheLine(const std::string& text) {
        const std::size_t exit = text.rfind("Exit code ");
        return exit != std::string::npos && text.back() == '.' &&
               text.find_first_not_of("0123456789", exit + 10) == text.size() - 1;
    }
    // The first row of the end line, which begins with the program's name: the last such row.
    int EndLineRow() {
        for (int row = T().Rows() - 1; row >= 0; --row) {
            if (T().Row(row).rfind("khinstall ", 0) == 0) return row;
        }
        return -1;
    }
    // How far the last screen's rows moved up for the words below it.
    int Shift() { return kScreenRowsOfProgram - EndLineRow(); }

    // Types key after a moment and waits for text anywhere on the screen.
    void AnswerUntil(const std::string& key, const std::string& text) {
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        T().Type(key);
        ASSERT_TRUE(T().WaitFor([&] { return ScreenHas(text); })) << "after " << key << ", no " << text;
    }

    // The finance program's stand-in throws away what was typed before it asks for its key:
    // press until its page is gone.
    void LeaveTheFinanceProgram() {
        const auto pageGone = [&] { return !ScreenHas("finance-program stand-in"); };
        for (int tries = 0; tries < 10 && !pageGone(); ++tries) {
            T().Type("x");
            T().WaitFor(pageGone, 1000);
        }
    }

    // Drives made by the fixture maker.
    void RunFixture(const std::string& arguments) {
        const std::string command = "'" FIXTURE_PROGRAM "' " + arguments + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    PtyTerminal& T() { return *terminal_; }

    TempDir dir_;
    std::unique_ptr<PtyTerminal> terminal_;
};

TEST_F(InstallInTerminal, TitleScreenGlyphsColoursAndStatusRow) {
    Start();
    WaitForTitleScreen();
    // Frame, backdrop of half blocks, title box: code page 437 drawn with its own glyphs.
    EXPECT_EQ(T().Text(0, 0, 3), U"┌──");
    EXPECT_EQ(T().Text(1, 0, 5), U"│▀▄▀▄");
    EXPECT_EQ(T().Text(24, 78, 2), U"─┘");
    EXPECT_EQ(T().Text(2, 75, 1), U"╗");
    EXPECT_EQ(T().Cell(1, 1).fg, kWhite);
    EXPECT_EQ(T().Cell(1, 1).bg, kBlack);
    // The logo: block letters only, and the version line in yellow.
    int blocks = 0;
    for (int row = 5; row <= 9; ++row) {
        for (int column = 8; column <= 70; ++column) {
            const char32_t ch = T().Cell(row, column).ch;
            EXPECT_TRUE(ch == U' ' || ch == U'█' || ch == U'▄' || ch == U'▀') << row << "," << column;
            blocks += ch == U'█';
        }
    }
    EXPECT_GT(blocks, 100);
    EXPECT_EQ(T().Text(11, 22, 12), U"Version 4.10");
    EXPECT_EQ(T().Cell(11, 22).fg, kYellow);
    EXPECT_FALSE(T().Cell(11, 22).bold);  // bright colours are colours of their own here
    // The colour question, white on black, with the cursor, an underline, just right of it.
    EXPECT_EQ(T().Text(19, 21, 18), U"A color board has ");
    EXPECT_EQ(T().Cell(19, 21).fg, kWhite);
    int row = 0, column = 0;
    EXPECT_TRUE(T().WaitFor([&] {
        T().Cursor(row, column);
        return row == 20 && column == 57 && T().CursorVisible() &&
               T().CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE;
    })) << row << "," << column << " shape " << T().CursorShape();
    // The status row below the screen names the drives and the diskette keys.
    EXPECT_TRUE(T().WaitFor([&] {
        return T().Row(25).find("A: A") != std::string::npos && T().Row(25).find("F11") != std::string::npos;
    })) << T().Row(25);
}

TEST_F(InstallInTerminal, LogoAnimatesWhileWaiting) {
    Start();
    WaitForTitleScreen();
    // The first letters take yellow, brown, light grey, ... one after another.
    EXPECT_TRUE(T().WaitFor([&] { return T().Cell(6, 15).fg == 3; }))  // letter 2: brown
        << "letter 2 colour " << T().Cell(6, 15).fg;
    EXPECT_TRUE(T().WaitFor([&] { return T().Cell(6, 21).fg == 7; }));  // letter 3: light grey
}

// The logo letters change colour all the time, but only their cells go to the terminal: over a
// second far less than one whole picture a frame (a whole picture is more than 6,000 bytes).
TEST_F(InstallInTerminal, OnlyChangedCellsAreSent) {
    Start();
    WaitForTitleScreen();
    const std::uint64_t before = T().BytesReceived();
    const auto start = std::chrono::steady_clock::now();
    T().WaitFor([] { return false; }, 1000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t sent = T().BytesReceived() - before;
    EXPECT_GT(sent, 0u);  // the animation runs
    EXPECT_LT(sent, static_cast<std::uint64_t>(60000 * seconds));
}

TEST_F(InstallInTerminal, ColourAnswerGivesThePanelOnABlueGround) {
    Start();
    WaitForTitleScreen();
    T().Type("y");
    ASSERT_TRUE(WaitForWarning(13)) << T().Row(13);
    // The blinking title bar, white on red.
    const TerminalCell title = T().Cell(13, 30);
    EXPECT_EQ(title.fg, kWhite);
    EXPECT_EQ(title.bg, kRed);
    // The body light grey, the ground blue, the shadow black half and full blocks on blue.
    EXPECT_EQ(T().Cell(16, 30).bg, kLightGrey);
    EXPECT_EQ(T().Cell(16, 10).bg, kBlue);
    EXPECT_EQ(T().Text(13, 56, 1), U"▄");
    EXPECT_EQ(T().Text(14, 56, 1), U"█");
    EXPECT_TRUE(T().WaitForText(22, 24, U"▀▀▀")) << T().Row(22);  // the last row of the picture
    EXPECT_EQ(T().Cell(14, 56).fg, kBlack);
    EXPECT_EQ(T().Cell(14, 56).bg, kBlue);
    EXPECT_FALSE(T().Cell(16, 30).blink);
}

// The program-drive question: the key bar blue on light grey, the word and the default drive
// light green on black.
TEST_F(InstallInTerminal, DriveQuestionShowsItsKeyBarAndDefault) {
    Start();
    WaitForTitleScreen();
    T().Type("y");
    ASSERT_TRUE(WaitForWarning(13)) << T().Row(13);
    Answer("y", 20, "Enter your choice");
    const TerminalCell bar = T().Cell(20, 30);
    EXPECT_EQ(bar.fg, kBlue);
    EXPECT_EQ(bar.bg, kLightGrey);
    EXPECT_EQ(T().Text(20, 43, 2), U"A:");
    EXPECT_EQ(T().Cell(20, 43).fg, kLightGreen);
    EXPECT_EQ(T().Cell(20, 43).bg, kBlack);
    EXPECT_EQ(T().Cell(15, 40).fg, kLightGreen);  // "program"
}

TEST_F(InstallInTerminal, NoColourAnswerOnAColourAdapterUsesMonochromePanels) {
    Start();
    WaitForTitleScreen();
    T().Type("n");
    ASSERT_TRUE(WaitForWarning(14)) << T().Row(14);
    EXPECT_EQ(T().Cell(16, 10).bg, kBlack);     // no blue ground
    EXPECT_EQ(T().Cell(16, 30).bg, kLightGrey);  // 0x70 as colours on the colour adapter
    EXPECT_EQ(T().Cell(16, 30).fg, kBlack);
}

TEST_F(InstallInTerminal, MonochromeAdapter) {
    Start({{"DOSPC_DISPLAY", "mono"}});
    ASSERT_TRUE(T().WaitForText(20, 26, U"Hit Any Key When Ready !!"));
    ASSERT_TRUE(T().WaitForText(24, 78, U"─┘"));
    EXPECT_EQ(T().Cell(20, 26).fg, kWhite);  // bright
    EXPECT_TRUE(T().WaitFor([&] { return !T().CursorVisible(); }));  // hidden on this title screen
    EXPECT_NE(T().Row(19).find("color board"), 0u);
    EXPECT_EQ(T().Row(19).find("color board"), std::string::npos);
    T().Type("x");
    ASSERT_TRUE(WaitForWarning(14)) << T().Row(14);
    // The framed box in reverse video: the monochrome adapter's look, not colours.
    const TerminalCell frame = T().Cell(13, 22);
    EXPECT_EQ(frame.ch, U'┌');
    EXPECT_TRUE(frame.reverse);
    EXPECT_TRUE(T().Cell(16, 30).reverse);
    EXPECT_EQ(T().Cell(16, 30).bg, kBlack);
    EXPECT_FALSE(T().Cell(16, 10).reverse);
}

TEST_F(InstallInTerminal, WarningRefusedEndsBelowTheLastScreenInWords) {
    Start();
    WaitForTitleScreen();
    T().Type("y");
    ASSERT_TRUE(WaitForWarning(13));
    T().Type("n");
    EXPECT_EQ(T().WaitForExit(), 0);
    // Out of the full-screen mode the last picture is there again, and below it, never inside
    // it, how the run ended and why, and what it changed; the shell goes on below those.
    EXPECT_EQ(EndWords(), (std::vector<std::string>{kWarningRefused, "Nothing on the drives was changed."}));
    const int shift = Shift();
    EXPECT_EQ(T().Text(9 - shift, 4, 16), U"Backup your data");
    EXPECT_EQ(T().Text(10 - shift, 4, 11), U"and restart");
}

TEST_F(InstallInTerminal, CtrlCEndsCleanlyAndKeepsTheScreen) {
    Start({{"DOSPC_SUMMARY", "off"}});
    WaitForTitleScreen();
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
    EXPECT_EQ(EndWords(), (std::vector<std::string>{"khinstall was interrupted by Ctrl-C. Exit code 255."}));
    const int shift = Shift();
    EXPECT_EQ(shift, 1);  // the row the status row had, and one for the shell
    EXPECT_EQ(T().Text(2 - shift, 3, 4), U"╔═══");
    EXPECT_EQ(T().Text(19 - shift, 21, 7), U"A color");
    EXPECT_EQ(T().Cell(19 - shift, 21).fg, kWhite);
    EXPECT_EQ(RowWith("F11"), -1);  // the status row is not kept
}

TEST_F(InstallInTerminal, TerminalWithoutASecondScreenKeepsThePictureAndEndsBelowIt) {
    Start({{"TERM", "vt100"}, {"DOSPC_SUMMARY", "off"}});
    WaitForTitleScreen();
    ASSERT_TRUE(T().WaitFor([&] { return T().Row(25).find("F11") != std::string::npos; }));
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
    EXPECT_EQ(EndWords(), (std::vector<std::string>{"khinstall was interrupted by Ctrl-C. Exit code 255."}));
    const int shift = Shift();
    EXPECT_EQ(T().Text(2 - shift, 3, 4), U"╔═══");
    EXPECT_EQ(T().Text(19 - shift, 21, 7), U"A color");
    EXPECT_EQ(RowWith("F11"), -1);  // the status row is gone
}

TEST_F(InstallInTerminal, DisketteKeysChangeTheDisketteNotTheProgram) {
    const std::string first = dir_.Make("dist");
    const std::string second = dir_.Make("data40");
    Start({{"DOSPC_A", first + ":" + second}});
    WaitForTitleScreen();
    ASSERT_NE(T().Row(25).find("A: dist"), std::string::npos) << T().Row(25);
    T().Type("\x1b[23~");  // F11
    EXPECT_TRUE(T().WaitFor([&] { return T().Row(25).find("A: data40") != std::string::npos; }))
        << T().Row(25);
    T().Type("\x1b" "a");  // Alt-A: round to the first again
    EXPECT_TRUE(T().WaitFor([&] { return T().Row(25).find("A: dist") != std::string::npos; }))
        << T().Row(25);
    // The program still waits for its answer.
    EXPECT_EQ(T().Text(19, 21, 7), U"A color");
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
}

// On a terminal wider than the screen the status row takes the whole width, and names each
// diskette's place in its list from the start.
TEST_F(InstallInTerminal, TheStatusRowTakesTheTerminalsWidth) {
    const std::string dist = dir_.Make("a-distribution");
    const std::string program = dir_.Make("b-program40");
    Start({{"DOSPC_A", dist + ":" + dir_.Make("a-data40") + ":" + program},
           {"DOSPC_B", program + ":" + dir_.Make("b-blank1") + ":" + dir_.Make("b-blank2")}},
          kRows, 100);
    WaitForTitleScreen();
    const std::string keys = "F11/F12 or Shift-F11/F12: swap A:/B:";
    EXPECT_TRUE(T().WaitFor([&] { return T().Row(25).find(keys) != std::string::npos; })) << T().Row(25);
    EXPECT_EQ(T().Row(25).find(" A: a-distribution 1/3  B: b-program40 1/3  "), 0u) << T().Row(25);
    EXPECT_EQ(T().Row(25).find(keys), 100 - keys.size() - 1) << T().Row(25);
    EXPECT_TRUE(T().Cell(25, 99).reverse);
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
}

TEST_F(InstallInTerminal, TooSmallAtStartIsASettingError) {
    Start({}, 20, 70);
    EXPECT_EQ(T().WaitForExit(), 251);
    bool found = false;
    for (int row = 0; row < 20; ++row) found = found || T().Row(row).find("80 x 25") != std::string::npos;
    EXPECT_TRUE(found);
}

// Behind the message nobody sees the question: a key typed there only beeps, and the program
// still asks when the screen is back.
TEST_F(InstallInTerminal, ShrunkTerminalShowsAMessageAndTakesNoKeyUntilLargeEnough) {
    Start();
    WaitForTitleScreen();
    T().Resize(20, 70);
    EXPECT_TRUE(T().WaitFor([&] { return T().Row(0).find("needs a terminal") != std::string::npos; }))
        << T().Row(0);
    const int bells = T().Bells();
    T().Type("y");
    EXPECT_TRUE(T().WaitFor([&] { return T().Bells() > bells; }));
    T().Resize(kRows, kColumns);
    WaitForTitleScreen();
    EXPECT_EQ(T().Text(19, 21, 7), U"A color");
    EXPECT_TRUE(T().WaitFor([&] { return T().Row(25).find("F11") != std::string::npos; }));
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
}

// A resize that comes while the program is busy, just after it wrote to the terminal, is still
// seen: each size change here is made the moment the program's last picture arrives.
TEST_F(InstallInTerminal, ResizesRightAfterAPictureAreNotMissed) {
    Start();
    WaitForTitleScreen();
    for (int round = 0; round < 10 && !HasFailure(); ++round) {
        const std::uint64_t before = T().BytesReceived();
        ASSERT_TRUE(T().WaitFor([&] { return T().BytesReceived() > before; })) << "the logo stands still";
        T().Resize(20, 70);
        ASSERT_TRUE(T().WaitFor([&] { return T().Row(0).find("needs a terminal") != std::string::npos; }))
            << "round " << round << ": " << T().Row(0);
        T().Resize(kRows, kColumns);
        ASSERT_TRUE(T().WaitFor([&] { return T().Row(25).find("F11") != std::string::npos; }))
            << "round " << round << ": " << T().Row(25);
        EXPECT_EQ(T().Text(19, 21, 7), U"A color");
    }
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
}

TEST_F(InstallInTerminal, EightColourTerminalShowsBrightAsBold) {
    Start({{"TERM", "xterm"}});
    WaitForTitleScreen();
    const TerminalCell version = T().Cell(11, 22);
    EXPECT_EQ(version.fg, 3);  // yellow is bold brown
    EXPECT_TRUE(version.bold);
    const TerminalCell frame = T().Cell(0, 0);
    EXPECT_EQ(frame.fg, kLightGrey);
    EXPECT_TRUE(frame.bold);
}

// A locale of another character set, on a terminal of that set: frames in line drawing.
TEST_F(InstallInTerminal, NonUtf8LocaleGetsLineDrawing) {
    const std::string locales = dir_.Make("locales");
    const std::string make = "localedef -i en_US -f ISO-8859-1 '" + locales + "/en_US.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
    Start({{"LOCPATH", locales}, {"LANG", "en_US.ISO-8859-1"}}, kRows, kColumns, false);
    ASSERT_TRUE(T().WaitFor([&] {
        return T().Text(19, 21, 7) == U"A color" && T().Text(24, 0, 2) == U"└─";
    })) << T().Row(19) << "\n" << T().Row(24);
    EXPECT_EQ(T().Text(0, 0, 3), U"┌──");
    EXPECT_EQ(T().Text(2, 3, 3), U"┌──");  // the double frame as a single one
    EXPECT_EQ(T().Text(11, 22, 12), U"Version 4.10");
    EXPECT_EQ(T().Cell(11, 22).fg, kYellow);
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
    // The last screen printed again in plain ASCII.
    const int shift = Shift();
    EXPECT_EQ(T().Text(24 - shift, 0, 3), U"+--");
    EXPECT_EQ(T().Text(19 - shift, 21, 7), U"A color");
}

// The C locale's character set is ASCII: frames in line drawing, on a terminal of a single-byte
// set. Where no locale is named at all, UTF-8.
TEST_F(InstallInTerminal, TheCLocaleGetsLineDrawingAndNoLocaleUtf8) {
    const struct {
        std::map<std::string, std::string> locale;
        bool utf8;
    } cases[] = {
        {{{"LC_ALL", "C"}}, false},
        {{{"LANG", "POSIX"}}, false},
        {{{"LANG", ""}}, true},
    };
    for (const auto& c : cases) {
        Start(c.locale, kRows, kColumns, c.utf8);
        const char32_t corner = c.utf8 ? U'╔' : U'┌';
        EXPECT_TRUE(T().WaitFor([&] {
            return T().Text(19, 21, 7) == U"A color" && T().Text(24, 0, 2) == U"└─" && T().Cell(2, 3).ch == corner;
        })) << c.utf8 << ": " << T().Row(2) << "\n" << T().Row(24);
        T().Type("\x03");
        EXPECT_EQ(T().WaitForExit(), 255);
    }
}

TEST_F(InstallInTerminal, FirstInstallationHandsTheTerminalToTheFinanceProgram) {
    const std::string a = dir_.Path() + "/dist";
    RunFixture("distribution " + a);
    Start({{"DOSPC_A", a}});
    AnswerAFirstInstallation();
    // The finance program has the terminal: its own page, outside the installer's screen.
    ASSERT_TRUE(T().WaitFor([&] { return T().Row(1).find("finance-program stand-in") != std::string::npos; }))
        << T().Row(1);
    LeaveTheFinanceProgram();
    EXPECT_EQ(T().WaitForExit(10000), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() + "/C/KHAVEN/KHSTANDIN.LOG"));
    // Below the last screen: how it ended, and what was installed where, with the sizes.
    const std::vector<std::string> words = EndWords();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], "khinstall finished and started the finance program (return code 0). Exit code 0.");
    EXPECT_EQ(words[1], "What changed on the drives:");
    EXPECT_EQ(words[2].find("  C:\\KHAVEN   "), 0u) << words[2];
    EXPECT_NE(words[2].find("directory made, 4 new files; "), std::string::npos) << words[2];
    EXPECT_EQ(words[3].find("  C:\\KHAVEN\\KHDATA  directory made, 4 new files; "), 0u) << words[3];
    // The stand-in leaves the terminal cleared, its cursor at the top. install's own screen,
    // blank since it started the program, is not printed again: no blank rows stand above.
    EXPECT_EQ(EndLineRow(), 0);
}

// A Kh.exe that is a DOS program goes to the emulator DOSPC_DOS_EMULATOR names, with the terminal
// out of curses mode as for a host program: the stand-in emulator finds the terminal in its line
// mode, echoing, and hands back 0 only then.
TEST_F(InstallInTerminal, TheDosEmulatorGetsTheTerminalOutOfCursesMode) {
    const std::string a = dir_.Path() + "/dist";
    const std::string program = dir_.Path() + "/kh.com";
    const std::string emulator = dir_.Path() + "/emulator";
    std::ofstream(program) << "MZ a DOS program";
    std::ofstream(emulator) << "#!/bin/sh\n"
                               "PATH=/usr/bin:/bin\n"
                               "code=9\n"
                               "stty -a | grep -q -- ' icanon' && stty -a | grep -q -- ' echo ' && code=0\n"
                               "echo $code > \"$(dirname \"$2\")/RETURN.TXT\"\n";
    std::filesystem::permissions(emulator, std::filesystem::perms::owner_all);
    RunFixture("distribution " + a + " --standin " + program);
    Start({{"DOSPC_A", a}, {"DOSPC_DOS_EMULATOR", emulator}});
    AnswerAFirstInstallation();
    EXPECT_EQ(T().WaitForExit(10000), 0);
    const std::vector<std::string> words = EndWords();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "khinstall finished and started the finance program (return code 0). Exit code 0.");
}

// Program on A:, data on B: of a dual-diskette PC: the new program diskette is written in B:,
// swapped there for the data diskette with F12, and moved to A: with F11 for the start.
TEST_F(InstallInTerminal, FloppyJourneyWithTheDisketteKeys) {
    const std::string dist = dir_.Path() + "/dist";
    RunFixture("distribution " + dist);
    const std::string program = dir_.Make("prog");
    const std::string data = dir_.Make("data");
    Start({{"DOSPC_A", dist + ":" + program}, {"DOSPC_B", program + ":" + data}});
    WaitForTitleScreen();
    Answer("y", 21, "(Y/N)");
    Answer("y", 15, "program");
    Answer("a", 15, "data");
    Answer("b", 18, "Is this correct");
    AnswerUntil("y", "Please insert the diskette you");
    AnswerUntil("k", "sample data");
    AnswerUntil("n", "Insert a blank diskette into");
    ASSERT_TRUE(T().WaitFor([&] { return T().Row(25).find("B: prog") != std::string::npos; })) << T().Row(25);
    T().Type("\x1b[24~");  // F12: the data diskette into B:
    ASSERT_TRUE(T().WaitFor([&] { return T().Row(25).find("B: data") != std::string::npos; })) << T().Row(25);
    AnswerUntil("k", "Insert new program diskette");
    T().Type("\x1b[23~");  // F11: the program diskette into A:
    ASSERT_TRUE(T().WaitFor([&] { return T().Row(25).find("A: prog") != std::string::npos; })) << T().Row(25);
    AnswerUntil("k", "finance-program stand-in");
    LeaveTheFinanceProgram();
    EXPECT_EQ(T().WaitForExit(10000), 0);
    EXPECT_TRUE(std::filesystem::exists(program + "/KH.EXE"));
    EXPECT_TRUE(std::filesystem::exists(data + "/ACTS.DAT"));
}

// make demo-floppy in a real terminal, with the keys the README gives: the box holds the five
// diskettes, and the row below the screen names the one in each drive with its place in the box,
// and the rest of the box in its order. The program diskette, written in B:, goes to A: for the
// start of the finance program.
TEST_F(InstallInTerminal, TheFloppyDemosJourneyThroughTheBox) {
    // The demo makes its drives beside its tools: here, in the test's own folder.
    std::filesystem::create_directory_symlink(TOOLS_DIR, dir_.Path() + "/tools");
    const std::string build = std::filesystem::path(INSTALL_PROGRAM).parent_path().string();
    const std::string demo = dir_.Path() + "/demo.sh";
    std::ofstream(demo) << "#!/bin/sh\nexec /bin/bash '" << dir_.Path() << "/tools/demo.sh' floppy '" << build << "'\n";
    std::filesystem::permissions(demo, std::filesystem::perms::owner_all);
    terminal_ = std::make_unique<PtyTerminal>(kRows, 120);
    const char* path = std::getenv("PATH");
    ASSERT_TRUE(terminal_->Start(demo, {{"PATH", path ? path : "/usr/bin:/bin"}})) << "no pseudo-terminal";
    const auto row = [&](const std::string& drives) {
        return T().WaitFor([&] { return T().Row(25).rfind(drives, 0) == 0; });
    };
    WaitForTitleScreen();
    ASSERT_TRUE(row(" A: distribution 1/5  B: program40 3/5  box: data40 blank1 blank2  ")) << T().Row(25);
    Answer("y", 21, "(Y/N)");
    Answer("y", 15, "program");
    Answer("a", 15, "data");
    Answer("b", 18, "Is this correct");
    AnswerUntil("y", "Please insert the diskette you");  // the program diskette into B:: it is there
    AnswerUntil("x", "Insert a blank diskette into");
    T().Type("\x1b[24~");  // F12: past data40, which is no blank, to blank1
    ASSERT_TRUE(row(" A: distribution 1/5  B: blank1 4/5  box: data40 program40 blank2  ")) << T().Row(25);
    AnswerUntil("x", "Remove the distribution disk");
    T().Type("\x1b[23~");  // F11: the 4.0 data diskette into A:
    ASSERT_TRUE(row(" A: data40 2/5  B: blank1 4/5  box: distribution program40 blank2  ")) << T().Row(25);
    AnswerUntil("x", "Insert new program diskette");
    T().Type("\x1b[23;2~");  // Shift-F11: the program diskette, out of B: before, into A:
    ASSERT_TRUE(row(" A: program40 3/5  B: blank1 4/5  box: distribution data40 blank2  ")) << T().Row(25);
    AnswerUntil("x", "finance-program stand-in");
    LeaveTheFinanceProgram();
    EXPECT_EQ(T().WaitForExit(10000), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() + "/demo/floppy/program40/KH.EXE"));
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() + "/demo/floppy/blank1/ACTS.DAT"));
}

TEST_F(InstallInTerminal, UpgradeOfA40InstallationOnC) {
    RunFixture("distribution " + dir_.Path() + "/dist");
    RunFixture("install40 " + dir_.Path() + "/c40 --layout harddisk --records 12 --accounts "
              "'CHK:Home Checking:Harbour Bank 1001,SAV:Savings:Harbour Bank 2001'");
    Start({{"DOSPC_A", dir_.Path() + "/dist"}, {"DOSPC_C", dir_.Path() + "/c40"}});
    WaitForTitleScreen();
    Answer("y", 21, "(Y/N)");
    Answer("y", 15, "program");
    Answer("c", 15, "data");
    Answer("c", 18, "Is this correct");
    // The conversion runs by itself; the finance program then shows what it was handed.
    AnswerUntil("y", "finance-program stand-in");
    EXPECT_TRUE(T().WaitFor([&] { return ScreenHas("Accounts in Acts.dat: 2") && ScreenHas("Home Checking"); }));
    LeaveTheFinanceProgram();
    EXPECT_EQ(T().WaitForExit(10000), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() + "/c40/KHAVEN/KHDATA/ACTS.DAT"));
}

TEST_F(InstallInTerminal, RunTimeErrorLeavesItsMessageOnTheLastScreen) {
    RunFixture("distribution " + dir_.Path() + "/dist");
    // The empty account list cannot be created: access denied.
    // On 90 columns the terminal itself would cut the end line inside the path.
    Start({{"DOSPC_A", dir_.Path() + "/dist"}, {"DOSPC_FAULT", "create@ACTS.DAT:1:5"}}, kRows, 90);
    WaitForTitleScreen();
    Answer("y", 21, "(Y/N)");
    Answer("y", 15, "program");
    Answer("c", 15, "data");
    Answer("c", 18, "Is this correct");
    Answer("y", 16, "sample data");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    T().Type("n");
    EXPECT_EQ(T().WaitForExit(), 5);
    EXPECT_TRUE(ScreenHas("Runtime error 005 at")) << T().Row(16);
    EXPECT_TRUE(ScreenHas("Do you want sample data files (Y/N) ?"));
    // The end line gives the error's name and the call that failed.
    const std::vector<std::string> words = EndWords();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "khinstall stopped with run-time error 005 (access denied) when it tried to create "
                        "C:\\KHAVEN\\KHDATA\\ACTS.DAT; DOSPC_FAULT failed create call 3 with code 5. Exit code 5.")
        << words[0];
    // Broken at the blank before the path, not by the terminal inside it.
    EXPECT_EQ(T().Row(EndLineRow() + 1).rfind("C:\\KHAVEN\\KHDATA\\ACTS.DAT; DOSPC_FAULT", 0), 0u)
        << T().Row(EndLineRow() + 1);
}

TEST_F(InstallInTerminal, EscInTheSingleFloppyBoxEndsTheProgram) {
    Start();
    WaitForTitleScreen();
    Answer("y", 21, "(Y/N)");
    Answer("y", 15, "program");
    Answer("a", 15, "data");
    Answer("a", 20, "to Abort");  // both on A: is not supported
    EXPECT_NE(T().Row(14).find("**** ERROR ****"), std::string::npos) << T().Row(14);
    EXPECT_TRUE(T().Cell(14, 32).blink);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    T().Type("\x1b");  // a lone Esc, not the start of a key's sequence
    EXPECT_EQ(T().WaitForExit(), 0);
    const std::vector<std::string> words = EndWords();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "khinstall ended without starting the finance program: Esc at the box \"Single Floppy drive "
                        "Installation is not supported in this version\", with the program and the data both on A:. "
                        "Exit code 0.");
}

// A key script run by hand at a terminal: no screen, but how it ended on standard error.
TEST_F(InstallInTerminal, AScriptedRunAtATerminalSaysHowItEnded) {
    Start({{"DOSPC_KEYS", "yn"}});
    EXPECT_EQ(T().WaitForExit(), 0);
    EXPECT_EQ(EndWords(), (std::vector<std::string>{kWarningRefused, "Nothing on the drives was changed."}));
}

TEST_F(InstallInTerminal, ATerminalThatCannotMoveTheCursorIsRefused) {
    Start({{"TERM", "dumb"}});
    EXPECT_EQ(T().WaitForExit(), 251);
    EXPECT_TRUE(ScreenHas("TERM: \"dumb\" cannot move the cursor")) << T().Row(0);
}

// On a terminal of 25 rows there is no row for the drives: they are in the title, and a diskette
// key, here Shift-F11, shows them on the bottom row for a few seconds.
TEST_F(InstallInTerminal, WithoutAStatusRowTheDrivesAreInTheTitleAndShowOnADisketteKey) {
    const std::string first = dir_.Make("dist");
    const std::string second = dir_.Make("data40");
    Start({{"DOSPC_A", first + ":" + second}}, kScreenRowsOfProgram);
    WaitForTitleScreen();
    EXPECT_TRUE(T().WaitFor([&] { return T().Title().find("A: dist 1/2") != std::string::npos; })) << T().Title();
    EXPECT_NE(T().Title().find("F11 or Shift-F11: swap A:"), std::string::npos) << T().Title();
    T().Type("\x1b[23;2~");  // Shift-F11
    ASSERT_TRUE(T().WaitFor([&] { return T().Row(24).find("A: data40 2/2") != std::string::npos; })) << T().Row(24);
    EXPECT_TRUE(T().Cell(24, 2).reverse);
    EXPECT_NE(T().Title().find("A: data40 2/2"), std::string::npos) << T().Title();
    // Then the program's own bottom row again; it still waits for its answer.
    EXPECT_TRUE(T().WaitForText(24, 78, U"─┘", 6000)) << T().Row(24);
    EXPECT_EQ(T().Text(19, 21, 7), U"A color");
    T().Type("\x03");
    EXPECT_EQ(T().WaitForExit(), 255);
}

// Killed, install still gives the terminal its title back, as an end does.
TEST_F(InstallInTerminal, AKillGivesTheTitleBack) {
    Start({{"DOSPC_A", dir_.Make("dist") + ":" + dir_.Make("data40")}}, kScreenRowsOfProgram);
    WaitForTitleScreen();
    ASSERT_TRUE(T().WaitFor([&] { return T().Title().find("A: dist 1/2") != std::string::npos; })) << T().Title();
    kill(T().Pid(), SIGTERM);
    EXPECT_EQ(T().WaitForExit(), 128 + SIGTERM);
    EXPECT_EQ(T().Title(), "");
}

// The signals a process ignores, from its /proc/PID/status line "SigIgn:\t<hex mask>".
bool IgnoresSignal(const std::string& statusLine, int signalNumber) {
    const std::size_t tab = statusLine.rfind('\t');
    return tab != std::string::npos && (std::stoull(statusLine.substr(tab + 1), nullptr, 16) >> (signalNumber - 1)) & 1;
}

std::string SigIgnLine(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) return line;
    }
    return "";
}

// Started under nohup, install ignores the hang-up to its end on the terminal host, and so does
// the finance program it starts.
TEST_F(InstallInTerminal, AHangUpIgnoredAtTheStartStaysIgnoredInTheFinanceProgramToo) {
    const std::string a = dir_.Path() + "/dist";
    const std::string program = dir_.Path() + "/kh-signals";
    std::ofstream(program) << "#!/bin/sh\ngrep SigIgn /proc/$PPID/status /proc/self/status >SIGIGN.TXT\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    RunFixture("distribution " + a + " --standin " + program);
    struct sigaction before {}, ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);
    Start({{"DOSPC_A", a}});
    sigaction(SIGHUP, &before, nullptr);
    WaitForTitleScreen();
    EXPECT_TRUE(IgnoresSignal(SigIgnLine(T().Pid()), SIGHUP)) << SigIgnLine(T().Pid());
    AnswerAFirstInstallation();
    EXPECT_EQ(T().WaitForExit(10000), 0);
    std::ifstream lines(dir_.Path() + "/C/KHAVEN/SIGIGN.TXT");
    int seen = 0;
    for (std::string line; std::getline(lines, line); ++seen) EXPECT_TRUE(IgnoresSignal(line, SIGHUP)) << line;
    EXPECT_EQ(seen, 2);  // install, then the finance program
}

// The terminal closes while the DOS emulator runs and ignores the hang-up: install passes the
// end on to the emulator and all it started, and ends after them, with no private directory left;
// also when a shell without job control is the session's leader, which takes the hang-up and
// passes nothing on.
TEST_F(InstallInTerminal, TheTerminalClosedWhileTheEmulatorRunsEndsItFirst) {
    const std::string a = dir_.Path() + "/dist";
    const std::string program = dir_.Path() + "/kh.com";
    const std::string emulator = dir_.Path() + "/emulator";
    const std::string pids = dir_.Path() + "/pids";
    const std::string shell = dir_.Path() + "/run-install";
    std::ofstream(program) << "MZ a DOS program";
    std::ofstream(emulator) << "#!/bin/sh\n"
                               "trap '' HUP\n"
                               "sleep 600 &\n"
                               "echo $PPID $$ $! >'" << pids << ".new'\n"
                               "mv '" << pids << ".new' '" << pids << "'\n"
                               "wait\n";
    std::ofstream(shell) << "#!/bin/sh\n'" INSTALL_PROGRAM "'\n";  // no exec: the shell stays
    for (const std::string& path : {emulator, shell}) std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    RunFixture("distribution " + a + " --standin " + program);
    for (const std::string& leader : {std::string(INSTALL_PROGRAM), shell}) {
        SCOPED_TRACE(leader);
        std::filesystem::remove(pids);
        const std::string temp = dir_.Make("tmp-" + std::to_string(leader == shell));
        terminal_ = std::make_unique<PtyTerminal>(kRows, kColumns);
        ASSERT_TRUE(T().Start(leader, {{"DOSPC_A", a},
                                       {"DOSPC_C", dir_.Make("C-" + std::to_string(leader == shell))},
                                       {"DOSPC_START", "A:\\"},
                                       {"DOSPC_DOS_EMULATOR", emulator},
                                       {"TMPDIR", temp}}));
        AnswerAFirstInstallation();
        ASSERT_TRUE(T().WaitFor([&] { return std::filesystem::exists(pids); }, 10000));
        pid_t install = 0, script = 0, sleeper = 0;
        std::ifstream(pids) >> install >> script >> sleeper;
        T().HangUp();
        EXPECT_EQ(T().WaitForExit(10000), 128 + SIGHUP);
        for (pid_t pid : {install, script, sleeper}) EXPECT_TRUE(hostfiles::EndsSoon(pid)) << pid;
        EXPECT_TRUE(std::filesystem::is_empty(temp));
        for (pid_t pid : {install, script, sleeper}) {
            if (hostfiles::Running(pid)) kill(pid, SIGKILL);
        }
    }
}

// khfiles started in a fresh C: and waiting at its drive question.
bool StartKhfiles(PtyTerminal& terminal, const std::string& c, std::map<std::string, std::string> extra = {}) {
    extra["DOSPC_C"] = c;
    if (!extra.contains("DOSPC_START")) extra["DOSPC_START"] = "C:\\";
    if (extra["DOSPC_START"].empty()) extra.erase("DOSPC_START");
    if (!terminal.Start(KHFILES_PROGRAM, extra)) return false;
    return terminal.WaitFor([&] {
        for (int row = 0; row < kRows; ++row) {
            if (terminal.Row(row).find("Press the letter") != std::string::npos) return true;
        }
        return false;
    });
}

TEST(KhfilesInTerminal, EscAndCtrlCEndItAtTheQuestion) {
    const struct {
        std::string key;
        int exitCode;
    } cases[] = {{"\x1b", 0}, {"\x03", 255}};
    for (const auto& c : cases) {
        TempDir dir;
        PtyTerminal terminal(kRows, kColumns);
        ASSERT_TRUE(StartKhfiles(terminal, dir.Make("C")));
        terminal.Type(c.key);
        EXPECT_EQ(terminal.WaitForExit(), c.exitCode) << int(c.key[0]);
    }
}

// The drive question waits in a key read; a diskette key still counts the moment it comes.
TEST(KhfilesInTerminal, ADisketteKeyCountsWhileTheProgramWaitsInARead) {
    TempDir dir;
    PtyTerminal terminal(kRows, kColumns);
    const std::string trace = dir.Path() + "/trace.txt";
    ASSERT_TRUE(StartKhfiles(terminal, dir.Make("C"),
                             {{"DOSPC_A", dir.Make("one") + ":" + dir.Make("two")}, {"DOSPC_TRACE", trace}}));
    terminal.Type("\x1b[23~");  // F11
    EXPECT_TRUE(terminal.WaitFor([&] {
        std::ifstream file(trace);
        std::stringstream text;
        text << file.rdbuf();
        return text.str().find("swap A: two") != std::string::npos;
    }));
    terminal.Type("\x1b");
    EXPECT_EQ(terminal.WaitForExit(), 0);
}

// Started ignoring the hang-up, khfiles goes on ignoring it on the terminal's stream host.
TEST(KhfilesInTerminal, AHangUpIgnoredAtTheStartStaysIgnored) {
    TempDir dir;
    PtyTerminal terminal(kRows, kColumns);
    struct sigaction before {}, ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);
    const bool started = StartKhfiles(terminal, dir.Make("C"));
    sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(started);
    EXPECT_TRUE(IgnoresSignal(SigIgnLine(terminal.Pid()), SIGHUP)) << SigIgnLine(terminal.Pid());
    terminal.Type("\x1b");
    EXPECT_EQ(terminal.WaitForExit(), 0);
}

// khfiles asks for the drive it works on: it needs no start directory, and starts from a working
// directory that lies in no drive.
TEST(KhfilesInTerminal, StartsWithoutAStartDirectory) {
    TempDir dir;
    PtyTerminal terminal(kRows, kColumns);
    const std::string c = dir.Make("C");
    ASSERT_TRUE(StartKhfiles(terminal, c, {{"DOSPC_START", ""}})) << terminal.Row(0);
    terminal.Type("c");
    EXPECT_EQ(terminal.WaitForExit(), 0);
    EXPECT_TRUE(std::filesystem::exists(c + "/CONFIG.SYS"));
}

TEST(KhfilesInTerminal, CreatesConfigSysWithKeysReadRaw) {
    TempDir dir;
    PtyTerminal terminal(kRows, kColumns);
    const std::string c = dir.Make("C");
    ASSERT_TRUE(StartKhfiles(terminal, c));
    terminal.Type("3c");  // not a letter, ignored without echo; then c
    EXPECT_EQ(terminal.WaitForExit(), 0);
    std::ifstream file(c + "/CONFIG.SYS", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "files=20\r\n");
    // Its own lines, then on lines of their own how it ended and what changed.
    int row = 0, column = 0;
    terminal.Cursor(row, column);
    EXPECT_EQ(column, 0);
    ASSERT_GE(row, 3);
    EXPECT_EQ(terminal.Row(row - 3).find("khfiles finished: \"A CONFIG.SYS file was created.\" Exit code 0."), 0u)
        << terminal.Row(row - 3);
    EXPECT_EQ(terminal.Row(row - 1).find("  C:\\  1 new file; 10 bytes written"), 0u) << terminal.Row(row - 1);
    bool echoed = false, created = false;
    for (int row = 0; row < kRows; ++row) {
        const std::string line = terminal.Row(row);
        echoed = echoed || line.find("started from: C") != std::string::npos;
        created = created || line.find("A CONFIG.SYS file was created.") != std::string::npos;
        EXPECT_EQ(line.find('3'), std::string::npos) << line;
    }
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(created);
}

}  // namespace
