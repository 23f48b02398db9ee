// install on the scripted host, the data of a first installation: the sample-data question,
// an empty account list or the sample files on a hard disk, on a diskette in B or in A, and the
// way through temporary copies when the data diskette has to replace the installer's in A.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tools/shared/layout.h"
#include "scenario/harness.h"

namespace {

// Colour display and the warning accepted; the drive letters and the confirmation follow.
std::string DrivesKeys(char program, char data) { return std::string("YY") + program + data + "Y"; }

// The part of the trace from the first line holding `from` on.
std::string TraceFrom(const RunResult& run, const std::string& from) {
    const std::size_t at = run.trace.find(from);
    return at == std::string::npos ? std::string() : run.trace.substr(at);
}

// The trace from the question on: its picture is taken when the answer is typed.
std::string AfterQuestion(const RunResult& run) { return TraceFrom(run, "Do you want sample data files"); }

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    return names;
}

// The sample register as it should arrive: the end marker of the fixture's register (entry 2 of
// record 3) dated with the run's year and month and day 0, every other byte as on the diskette.
std::string StampedRegister(const std::string& source, int year, int month) {
    layout::Bytes bytes(source.begin(), source.end());
    const std::size_t record = 3 * layout::kNewRecordSize;
    const int entry = 2;
    layout::PutI16(bytes, record + layout::kYear + 2 * entry, static_cast<std::int16_t>(year));
    layout::PutU8(bytes, record + layout::kMonth + entry, static_cast<std::uint8_t>(month));
    layout::PutU8(bytes, record + layout::kDay + entry, 0);
    return std::string(bytes.begin(), bytes.end());
}

// The 1-based screen column of the first `glyph` on row y of the first screen picture in
// `trace`, or 0. A picture row is four blanks, a bar, then the 80 cells in UTF-8.
int GlyphColumn(const std::string& trace, int y, const std::string& glyph) {
    const std::size_t picture = trace.find("screen, cursor at");
    if (picture == std::string::npos) return 0;
    std::size_t line = trace.find('\n', picture) + 1;  // the frame's top line
    for (int row = 0; row < y; ++row) line = trace.find('\n', line) + 1;
    const std::string text = trace.substr(line + 5, trace.find('\n', line) - line - 5);
    const std::size_t at = text.find(glyph);
    if (at == std::string::npos) return 0;
    int column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

constexpr const char* kToday = "2031-07-15";

// The change into the program directory fails, so install stops right after the data phase and
// leaves that phase's screen in the dump.
constexpr const char* kStopAfterDataPhase = "chdir@KHAVEN:1:3";

TEST(FirstInstall, NoSampleDataOnCGivesAnEmptyAccountListAndKeepsAnExistingOne) {
    struct Case {
        const char* answer;
        const char* existing;  // an account list already there, or nullptr
    };
    for (const Case& c : {Case{"N", nullptr}, Case{"n", nullptr}, Case{"N", "CHK\r\nMine\r\nBank\r\n"}}) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
        const std::string list = drives.Path("C/KHAVEN/KHDATA/ACTS.DAT");
        if (c.existing) WriteFile(list, c.existing);
        const RunResult run = RunProgram(
            INSTALL_PROGRAM, {{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"}},
            DrivesKeys('C', 'C') + c.answer);

        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(FileExists(list)) << c.answer;
        EXPECT_EQ(ReadFile(list), c.existing ? c.existing : "");
        EXPECT_EQ(FilesIn(drives.Path("C/KHAVEN/KHDATA")).size(), 1u) << "no sample file";
        EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
    }
}

// An account list that is there but does not open is no missing one: created over, it would
// lose every account. The phase ends with the list's report, and nothing is started.
TEST(FirstInstall, AnAccountListThatDoesNotOpenIsNeitherEmptiedNorUsed) {
    struct Case {
        const char* label;
        const char* fault;  // on the look for the list
        bool readOnly;
        const char* report;
    };
    const Case cases[] = {
        {"refused", "open@ACTS.DAT:1:5", false, "C:\\Khaven\\KHdata\\Acts.dat File Access Denied..."},
        {"drive error", "open@ACTS.DAT:1:152", false, "C:\\Khaven\\KHdata\\Acts.dat  Drive Not Ready..."},
        {"read-only", "", true, "C:\\Khaven\\KHdata\\Acts.dat File Access Denied..."},
    };
    const std::string kept = "CHK\r\nMine\r\nBank\r\n";
    for (const Case& c : cases) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
        const std::string list = drives.Path("C/KHAVEN/KHDATA/ACTS.DAT");
        WriteFile(list, kept);
        if (c.readOnly) std::filesystem::permissions(list, std::filesystem::perms::owner_read);
        Settings settings{{"DOSPC_A", drives.Drive("A")}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"}};
        if (*c.fault) settings["DOSPC_FAULT"] = c.fault;
        const RunResult run = RunProgram(INSTALL_PROGRAM, settings, DrivesKeys('C', 'C') + "N");

        EXPECT_EQ(run.exitCode, 0) << c.label << run.err;
        EXPECT_EQ(ReadFile(list), kept) << c.label;
        EXPECT_EQ(run.RowText(10), c.report) << c.label;
        EXPECT_FALSE(Contains(run.trace, "start kh.exe")) << c.label;
    }
}

// The run is stopped by a failing create of the account list, so the dump still shows the
// question with its echo; the fatal report gives the create's code as the exit code.
TEST(FirstInstall, TheAnswerIsEchoedAndAnyOtherKeyBeepsAndAsksAgain) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A")},
                                      {"DOSPC_C", drives.Drive("C")},
                                      {"DOSPC_START", "A:\\"},
                                      {"DOSPC_FAULT", "create@ACTS.DAT:1:5"}},
                                     DrivesKeys('C', 'C') + "xn");

    EXPECT_EQ(run.exitCode, 5);
    EXPECT_TRUE(Contains(run.RowText(17), "Do you want sample data files (Y/N) ? NRuntime error 005"));
    EXPECT_EQ(run.CellChar(59, 17), 'N');
    EXPECT_EQ(run.CellAttr(59, 17), 0x0A);  // light green on black

    const std::string afterX = TraceFrom(run, "read 120");
    const std::string afterN = TraceFrom(run, "read 110");
    ASSERT_FALSE(afterN.empty());
    const std::string betweenKeys = afterX.substr(0, afterX.size() - afterN.size());
    EXPECT_TRUE(Contains(betweenKeys, "tone 1200 Hz\n"));
    EXPECT_TRUE(Contains(betweenKeys, "delay 75 ms\n"));
    EXPECT_TRUE(Contains(betweenKeys, "delay 100 ms\n"));
    EXPECT_TRUE(Contains(afterN, "delay 100 ms\n"));
    EXPECT_FALSE(Contains(afterN, "tone"));
    EXPECT_FALSE(FileExists(drives.Path("C/KHAVEN/KHDATA/ACTS.DAT")));
}

// Program on A, data on B: the new program diskette is written in B, then swapped for the data
// diskette, and finally moved to A for the start.
TEST(FirstInstall, NoSampleDataOnBComesAfterTheProgramDiskettePanel) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const std::string program = drives.Drive("B1");
    const std::string data = drives.Drive("B2");
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A") + ":" + program},
                                      {"DOSPC_B", program + ":" + data},
                                      {"DOSPC_START", "A:\\"}},
                                     DrivesKeys('A', 'B') + "k" /* diskette into B */ + "N" + "<swap:B>k" + "<swap:A>k");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string afterAnswer = AfterQuestion(run);
    EXPECT_TRUE(Contains(afterAnswer, "Remove program diskette from"));
    EXPECT_TRUE(Contains(afterAnswer, "Insert a blank diskette into"));
    EXPECT_TRUE(Contains(TraceFrom(run, "swap B: "), "Insert new program diskette"));
    EXPECT_FALSE(Contains(run.trace, "Copying new Coinhaven 4.1 Data Files"));
    EXPECT_EQ(ReadFile(data + "/ACTS.DAT"), "");
    EXPECT_EQ(FilesIn(data).size(), 1u);
    EXPECT_EQ(ReadFile(program + "/KH.EXE"), ReadFile(drives.Path("A/Kh.exe")));
    EXPECT_FALSE(FileExists(program + "/ACTS.DAT"));
    EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
}

TEST(FirstInstall, NoSampleDataOnAStartedFromAEmptiesTheDisketteInA) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const std::string dataDisk = drives.Drive("A2");
    WriteFile(dataDisk + "/ACTS.DAT", "CHK\r\nOld list\r\nBank\r\n");
    const std::string distributionList = ReadFile(drives.Path("A/Acts.dat"));
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A") + ":" + dataDisk},
                                      {"DOSPC_C", drives.Drive("C")},
                                      {"DOSPC_START", "A:\\"}},
                                     DrivesKeys('C', 'A') + "N" + "<swap:A>k");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string afterAnswer = AfterQuestion(run);
    EXPECT_TRUE(Contains(afterAnswer, "Remove distribution diskette"));
    EXPECT_TRUE(Contains(afterAnswer, "from drive A:"));
    EXPECT_EQ(ReadFile(dataDisk + "/ACTS.DAT"), "");
    EXPECT_EQ(ReadFile(drives.Path("A/Acts.dat")), distributionList);
    EXPECT_FALSE(FileExists(drives.Path("C/KHAVEN/KHDATA")));
    EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
}

TEST(FirstInstall, SampleDataOnBIsListedCopiedAndDated) {
    struct Case {
        bool color;
        std::vector<std::string> fixtureArgs;
        std::vector<const char*> copied;  // host names on B
        std::vector<std::string> rows;    // rows panelTop + 3 to + 6 from column 26
    };
    const Case cases[] = {
        {true, {}, {"ACTS.DAT", "CHK0.DTA", "CHK0.NTE", "CHK0.SPL"}, {"Acts.dat", "Chk0.dta", "Chk0.nte", "Chk0.Spl"}},
        {false, {}, {"ACTS.DAT", "CHK0.DTA", "CHK0.NTE", "CHK0.SPL"}, {"Acts.dat", "Chk0.dta", "Chk0.nte", "Chk0.Spl"}},
        {true,
         {"--without", "Chk0.nte"},
         {"ACTS.DAT", "CHK0.DTA", "CHK0.SPL"},
         {"Acts.dat", "Chk0.dta", "", "Chk0.Spl"}},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        std::vector<std::string> args{"distribution", drives.Drive("A")};
        args.insert(args.end(), c.fixtureArgs.begin(), c.fixtureArgs.end());
        ASSERT_EQ(RunFixture(args), 0);
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A")},
                                          {"DOSPC_B", drives.Drive("B")},
                                          {"DOSPC_C", drives.Drive("C")},
                                          {"DOSPC_START", "A:\\"},
                                          {"DOSPC_DISPLAY", c.color ? "color" : "mono"},
                                          {"DOSPC_DATE", kToday},
                                          {"DOSPC_FAULT", kStopAfterDataPhase}},
                                         DrivesKeys('C', 'B') + "Y" + "k");

        EXPECT_EQ(run.exitCode, 3) << run.err;
        const std::string afterAnswer = AfterQuestion(run);
        EXPECT_TRUE(Contains(afterAnswer, "Insert a blank diskette into"));
        EXPECT_TRUE(Contains(afterAnswer, "Drive B:"));
        EXPECT_FALSE(Contains(afterAnswer, "Sample Data"));

        const int panelTop = c.color ? 13 : 14;
        EXPECT_EQ(run.RowText(panelTop + 1).substr(22, 36), "Copying new Coinhaven 4.1 Data Files");
        EXPECT_EQ(run.CellAttr(23, panelTop + 1), c.color ? 0xCF : 0x8F);
        for (int i = 0; i < 4; ++i) {
            const std::string row = run.RowText(panelTop + 3 + i);
            const std::string listed = row.size() > 25 ? row.substr(25, 9) : "";
            EXPECT_EQ(listed.substr(0, listed.find_last_not_of(' ') + 1), c.rows[i]) << "row " << panelTop + 3 + i;
            if (!c.rows[i].empty()) {
                EXPECT_EQ(run.CellAttr(26, panelTop + 3 + i), c.color ? 0x4F : 0x0F);
            }
        }

        EXPECT_EQ(FilesIn(drives.Drive("B")).size(), c.copied.size());
        for (const char* name : c.copied) EXPECT_TRUE(FileExists(drives.Path("B/") + name)) << name;
        EXPECT_EQ(ReadFile(drives.Path("B/ACTS.DAT")), ReadFile(drives.Path("A/Acts.dat")));
        EXPECT_EQ(ReadFile(drives.Path("B/CHK0.SPL")), ReadFile(drives.Path("A/Chk0.Spl")));
        EXPECT_EQ(ReadFile(drives.Path("B/CHK0.DTA")), StampedRegister(ReadFile(drives.Path("A/Chk0.dta")), 2031, 7));
    }
}

// The data diskette fills up during the sample register: the copy's report stays on the
// screen, nothing after it is copied, the half-copied register is left undated and nothing is
// started.
TEST(FirstInstall, ADataDisketteThatFillsUpStopsTheCopies) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A")},
                                      {"DOSPC_B", drives.Drive("B")},
                                      {"DOSPC_C", drives.Drive("C")},
                                      {"DOSPC_START", "A:\\"},
                                      {"DOSPC_FREE_B", "600"}},
                                     DrivesKeys('C', 'B') + "Y" + "k");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.RowText(10), "B:\\Chk0.dta")) << run.RowText(10);
    EXPECT_TRUE(Contains(run.RowText(10), "Disk Write Error")) << run.RowText(10);
    const std::size_t left = 600 - ReadFile(drives.Path("A/Acts.dat")).size();
    EXPECT_EQ(ReadFile(drives.Path("B/CHK0.DTA")), ReadFile(drives.Path("A/Chk0.dta")).substr(0, left));
    EXPECT_FALSE(FileExists(drives.Path("B/CHK0.NTE")));
    EXPECT_FALSE(Contains(run.trace, "start kh.exe"));
}

// No sample files where the installer looks: the "Sample Data" prompt beeps before every key
// and only Esc leaves it, for an empty account list where there is none yet. From C no diskette
// in A can help, not even one holding the sample set.
TEST(FirstInstall, EscAtTheSamplePromptGivesAnEmptyAccountListWhereThereIsNone) {
    const std::string kept = "CHK\r\nMine\r\nBank\r\n";
    struct Case {
        const char* start;
        char dataDrive;
        const char* list;        // host path of the account list
        const char* existing;    // what it held before the run, or nullptr
        bool sampleSetInA;
    };
    const Case cases[] = {
        {"A:\\", 'C', "C/KHAVEN/KHDATA/ACTS.DAT", nullptr, false},
        {"A:\\", 'C', "C/KHAVEN/KHDATA/ACTS.DAT", kept.c_str(), false},
        {"C:\\DIST", 'A', "A/ACTS.DAT", nullptr, false},
        {"C:\\DIST", 'A', "A/Acts.dat", nullptr, true},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        const std::string distribution = c.start[0] == 'A' ? drives.Drive("A") : drives.Drive("C") + "/DIST";
        ASSERT_EQ(RunFixture({"distribution", distribution, "--no-sample"}), 0);
        if (c.sampleSetInA) {
            ASSERT_EQ(RunFixture({"sample", drives.Drive("A")}), 0);
        } else {
            drives.Drive("A");
        }
        if (c.existing) WriteFile(drives.Path(c.list), c.existing);
        const std::string before = ReadFile(drives.Path(c.list));
        const std::string blankPrompt = c.dataDrive == 'A' ? "k" : "";
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A")},
                                          {"DOSPC_C", drives.Drive("C")},
                                          {"DOSPC_START", c.start}},
                                         DrivesKeys('C', c.dataDrive) + "Y" + blankPrompt + "kk<Esc>" + "k");

        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string afterAnswer = AfterQuestion(run);
        ASSERT_TRUE(Contains(afterAnswer, "Insert \"Sample Data\" diskette")) << c.list;
        const std::string afterEsc = TraceFrom(run, "read 27");
        EXPECT_EQ(Count(afterAnswer, "tone 1200 Hz") - Count(afterEsc, "tone 1200 Hz"), 3) << "a beep before each key";
        EXPECT_TRUE(Contains(afterEsc, "Remove distribution diskette"));
        EXPECT_EQ(Count(afterEsc, "tone 1200 Hz"), 1);
        ASSERT_TRUE(FileExists(drives.Path(c.list))) << c.list;
        EXPECT_EQ(ReadFile(drives.Path(c.list)), before) << c.list;
        EXPECT_TRUE(Contains(afterEsc, "start kh.exe"));
    }
}

// Data for A while the installer runs from A, the sample set on its own diskette: the files
// go to the root of the program drive first, then from there to the blank diskette in A.
TEST(FirstInstall, SampleDataForAFromAPassesThroughTemporaryCopies) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A"), "--no-sample"}), 0);
    const std::string sample = drives.Drive("SAMPLE");
    const std::string blank = drives.Drive("BLANK");
    ASSERT_EQ(RunFixture({"sample", sample}), 0);
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A") + ":" + sample + ":" + blank},
                                      {"DOSPC_C", drives.Drive("C")},
                                      {"DOSPC_START", "A:\\"},
                                      {"DOSPC_DATE", kToday}},
                                     DrivesKeys('C', 'A') + "Y" + "<swap:A>k" + "<swap:A>k");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(AfterQuestion(run), "Insert \"Sample Data\" diskette"));
    // After the first pass the distribution-swap prompt, in the wider copy panel, and a beep.
    const std::string secondPrompt = TraceFrom(run, "swap A: BLANK");
    ASSERT_FALSE(secondPrompt.empty());
    EXPECT_TRUE(Contains(TraceFrom(run, "swap A: SAMPLE"), "Remove distribution diskette"));
    EXPECT_TRUE(Contains(secondPrompt, "tone 1200 Hz"));
    // The panel's shadow: right of column 56 for the sample prompt, of column 58 for the copy panel.
    EXPECT_EQ(GlyphColumn(TraceFrom(run, "swap A: SAMPLE"), 14, "\u2584"), 57);
    EXPECT_EQ(GlyphColumn(secondPrompt, 14, "\u2584"), 59);

    EXPECT_EQ(ReadFile(blank + "/ACTS.DAT"), ReadFile(sample + "/Acts.dat"));
    EXPECT_EQ(ReadFile(blank + "/CHK0.NTE"), ReadFile(sample + "/Chk0.nte"));
    EXPECT_EQ(ReadFile(blank + "/CHK0.SPL"), ReadFile(sample + "/Chk0.Spl"));
    EXPECT_EQ(ReadFile(blank + "/CHK0.DTA"), StampedRegister(ReadFile(sample + "/Chk0.dta"), 2031, 7));
    EXPECT_TRUE(FilesIn(drives.Drive("C")).empty()) << "temporary copies left on C:\\";
    ASSERT_EQ(RunFixture({"sample", drives.Drive("FRESH")}), 0);
    EXPECT_EQ(ReadFile(sample + "/Chk0.dta"), ReadFile(drives.Path("FRESH/Chk0.dta"))) << "sample set untouched";
    EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
}

// Each pass of the way through the program drive has its own title, seen by stopping the run
// inside it: a failing create of the third temporary copy stops the first pass, a failing change
// into the program directory stops the run just after the second.
TEST(FirstInstall, TheTwoPassesThroughTheProgramDriveCarryTheirTitles) {
    struct Case {
        const char* fault;
        int exitCode;
        const char* title;
        int listed;  // files listed from row panelTop + 3 on
    };
    const Case cases[] = {
        {"create@CHK0.NTE:1:5", 5, "Creating Temp work Files on drive C:", 3},
        {kStopAfterDataPhase, 3, "Copying new Coinhaven 4.1 Data Files", 4},
    };
    const char* labels[] = {"Acts.dat ", "Chk0.dta ", "Chk0.nte ", "Chk0.Spl "};
    for (const Case& c : cases) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A"), "--no-sample"}), 0);
        const std::string sample = drives.Drive("SAMPLE");
        ASSERT_EQ(RunFixture({"sample", sample}), 0);
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A") + ":" + sample + ":" + drives.Drive("BLANK")},
                                          {"DOSPC_C", drives.Drive("C")},
                                          {"DOSPC_START", "A:\\"},
                                          {"DOSPC_FAULT", c.fault}},
                                         DrivesKeys('C', 'A') + "Y" + "<swap:A>k" + "<swap:A>k");

        EXPECT_EQ(run.exitCode, c.exitCode) << c.fault << run.err;
        EXPECT_EQ(run.RowText(14).substr(22, 36), c.title) << c.fault;
        EXPECT_EQ(run.CellAttr(23, 14), 0xCF) << c.fault;
        for (int i = 0; i < 4; ++i) {
            const std::string row = run.RowText(16 + i) + std::string(80, ' ');
            EXPECT_EQ(row.substr(25, 9), i < c.listed ? labels[i] : "         ") << c.fault << " row " << 16 + i;
        }
    }
}

// Data on a hard disk that is not the program drive: its own \Khaven\KHdata, both levels made,
// the sample files copied there without any diskette prompt and the register dated.
TEST(FirstInstall, SampleDataOnAnotherHardDiskGoesIntoItsKhdata) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A")},
                                      {"DOSPC_C", drives.Drive("C")},
                                      {"DOSPC_D", drives.Drive("D")},
                                      {"DOSPC_START", "A:\\"},
                                      {"DOSPC_DATE", kToday}},
                                     DrivesKeys('C', 'D') + "Y");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Contains(AfterQuestion(run), "Insert")) << "no diskette is asked for";
    const std::string data = drives.Path("D/KHAVEN/KHDATA/");
    ASSERT_TRUE(FileExists(data));
    EXPECT_EQ(FilesIn(data).size(), 4u);
    EXPECT_EQ(ReadFile(data + "ACTS.DAT"), ReadFile(drives.Path("A/Acts.dat")));
    EXPECT_EQ(ReadFile(data + "CHK0.NTE"), ReadFile(drives.Path("A/Chk0.nte")));
    EXPECT_EQ(ReadFile(data + "CHK0.SPL"), ReadFile(drives.Path("A/Chk0.Spl")));
    EXPECT_EQ(ReadFile(data + "CHK0.DTA"), StampedRegister(ReadFile(drives.Path("A/Chk0.dta")), 2031, 7));
    EXPECT_FALSE(FileExists(drives.Path("C/KHAVEN/KHDATA")));
    EXPECT_TRUE(Contains(run.trace, "start kh.exe"));
}

// A file missing from the sample set is skipped by the first pass but not by the second: its
// temporary copy is missing, the copies after it are not made and nothing is started.
TEST(FirstInstall, ASampleFileMissingFromTheSetStopsTheSecondPass) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A"), "--no-sample"}), 0);
    const std::string sample = drives.Drive("SAMPLE");
    const std::string blank = drives.Drive("BLANK");
    ASSERT_EQ(RunFixture({"sample", sample}), 0);
    std::filesystem::remove(sample + "/Chk0.nte");
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", drives.Drive("A") + ":" + sample + ":" + blank},
                                      {"DOSPC_C", drives.Drive("C")},
                                      {"DOSPC_START", "A:\\"}},
                                     DrivesKeys('C', 'A') + "Y" + "<swap:A>k" + "<swap:A>k");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.RowText(10), "C:\\Chk0.nte File Not Found.......");
    EXPECT_TRUE(FileExists(blank + "/ACTS.DAT"));
    EXPECT_TRUE(FileExists(blank + "/CHK0.DTA"));
    EXPECT_FALSE(FileExists(blank + "/CHK0.SPL"));
    EXPECT_EQ(FilesIn(drives.Drive("C")), std::vector<std::string>{"CHK0.SPL"}) << "only the copy not yet made";
    EXPECT_FALSE(Contains(run.trace, "start kh.exe"));
    EXPECT_FALSE(FileExists(drives.Path("C/KHAVEN/1A.TMP")));
}

// Data for A while the installer runs from A: the distribution diskette is asked out of the
// drive before anything is written to A, also when the sample files come from the distribution
// itself and pass through the program drive. A key pressed with the distribution still in A
// beeps and asks again; the distribution is never written.
TEST(FirstInstall, TheDistributionLeftInAIsAskedOutAgain) {
    struct Case {
        const char* answer;
        bool leftIn;  // a key is pressed once without changing the diskette
        std::vector<const char*> data;  // host names on the blank diskette afterwards
    };
    const std::vector<const char*> sample = {"ACTS.DAT", "CHK0.DTA", "CHK0.NTE", "CHK0.SPL"};
    const Case cases[] = {
        {"N", true, {"ACTS.DAT"}},
        {"Y", false, sample},
        {"Y", true, sample},
    };
    for (const Case& c : cases) {
        TempDrives drives;
        ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
        const std::string blank = drives.Drive("BLANK");
        std::vector<std::pair<std::string, std::string>> distribution;
        for (const std::string& name : FilesIn(drives.Path("A"))) {
            distribution.push_back({name, ReadFile(drives.Path("A/") + name)});
        }
        const RunResult run = RunProgram(INSTALL_PROGRAM,
                                         {{"DOSPC_A", drives.Drive("A") + ":" + blank},
                                          {"DOSPC_C", drives.Drive("C")},
                                          {"DOSPC_START", "A:\\"},
                                          {"DOSPC_DATE", kToday}},
                                         DrivesKeys('C', 'A') + c.answer + (c.leftIn ? "k" : "") + "<swap:A>k");

        const std::string label = std::string(c.answer) + (c.leftIn ? ", left in" : "");
        EXPECT_EQ(run.exitCode, 0) << label << run.err;
        const std::string asked = TraceFrom(run, "Remove distribution diskette");
        ASSERT_FALSE(asked.empty()) << label;
        // Left in: the next key finds the same prompt again, after a beep.
        const std::string afterFirstKey = asked.substr(asked.find("typed"));
        const std::string untilNext = afterFirstKey.substr(0, afterFirstKey.find("typed", 1));
        EXPECT_EQ(Contains(untilNext, "screen unchanged"), c.leftIn) << label;
        for (const auto& [name, bytes] : distribution) {
            EXPECT_EQ(ReadFile(drives.Path("A/") + name), bytes) << label << " " << name;
        }
        EXPECT_EQ(FilesIn(drives.Path("A")).size(), distribution.size()) << label;
        std::vector<std::string> expected(c.data.begin(), c.data.end());
        std::vector<std::string> onBlank = FilesIn(blank);
        std::sort(onBlank.begin(), onBlank.end());
        EXPECT_EQ(onBlank, expected) << label;
        if (c.data.size() > 1) {
            EXPECT_EQ(ReadFile(blank + "/CHK0.DTA"), StampedRegister(ReadFile(drives.Path("A/Chk0.dta")), 2031, 7));
        }
        EXPECT_TRUE(FilesIn(drives.Drive("C")).empty()) << "temporary copies left on C:\\";
        EXPECT_TRUE(Contains(run.trace, "start kh.exe")) << label;
    }
}

}  // namespace

namespace {

// Drives named relative to the working directory, as a person types them: the finance program
// starts in C:\KHAVEN, yet finds the data drive, since the machine hands it the drives named
// from the root.
TEST(FirstInstall, DrivesGivenRelativeToTheWorkingDirectoryReachTheFinanceProgram) {
    TempDrives drives;
    ASSERT_EQ(RunFixture({"distribution", drives.Drive("A")}), 0);
    drives.Drive("C");
    const RunResult run = RunProgram(INSTALL_PROGRAM, {{"DOSPC_A", "A"}, {"DOSPC_C", "./C"}, {"DOSPC_START", "A:\\"}},
                                     DrivesKeys('C', 'C') + "N", drives.root);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadFile(drives.Path("C/KHAVEN/KHSTANDIN.LOG"));
    EXPECT_NE(log.find("datadir: " + drives.root + "/C/KHAVEN/KHDATA"), std::string::npos) << log;
}

}  // namespace
