// Handing a DOS program to a DOS emulator, without one: which files are DOS programs, the
// configuration and batch file written for a run, and a whole run against a stand-in launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "machine/dos_emulator.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Read;
using hostfiles::Write;

// Checks each stage of handing a program to the emulator: telling its kind, splitting the command,
// writing the scripts, running and reading the return code. The script tests call
// MakeEmulatorScripts directly and compare text, and RecordedCode plays the batch file's ending to
// see which code it would record. The whole-run tests pass RunInDosEmulator a launcher of their
// own, which looks at the private directory while it exists and leaves a record there. The last
// test starts real host processes through LaunchEmulator.
TEST(DosEmulator, TheKindOfAProgramIsToldByItsFirstBytes) {
    const struct {
        // A row built from a plain literal ends at its first NUL, so the MZ row arrives as three
        // bytes. The ELF row gives its length and is split after \x7f because E is a hex digit.
        std::string bytes;
        ProgramKind kind;
    } cases[] = {
        {std::string("\x7f" "ELF\x02\x01", 6), ProgramKind::kHost},
        {"#!/bin/sh\n", ProgramKind::kHost},
        {"MZ\x90\x00", ProgramKind::kDos},
        {"ZM", ProgramKind::kDos},                    // the other order old linkers wrote
        {"\xEB\x10" "1a.tmp", ProgramKind::kDos},     // a .COM image: no signature at all
        {"#", ProgramKind::kDos},                     // a lone "#" starts no script
        {"\x7f" "EL", ProgramKind::kDos},             // too short to be an ELF header
        {"", ProgramKind::kNone},                     // an empty file runs nowhere
    };
    for (const auto& c : cases) EXPECT_EQ(KindOfProgram(c.bytes), c.kind) << c.bytes;
}

// Tabs count as blanks, and a run of blanks or one at either end makes no empty word.
TEST(DosEmulator, TheCommandIsSplitOnBlanksOnly) {
    EXPECT_EQ(SplitEmulatorCommand("dosbox"), std::vector<std::string>{"dosbox"});
    EXPECT_EQ(SplitEmulatorCommand(" dosbox\t-machine  cga "),
              (std::vector<std::string>{"dosbox", "-machine", "cga"}));
    // No shell reads it: quotes and semicolons are plain characters of a word.
    EXPECT_EQ(SplitEmulatorCommand("dosbox 'a b';rm"),
              (std::vector<std::string>{"dosbox", "'a", "b';rm"}));
    // A command of blanks alone gives an empty list, not a list with one empty word.
    EXPECT_TRUE(SplitEmulatorCommand(" \t ").empty());
}

EmulatorRun TypicalRun() {
    EmulatorRun run;
    run.command = {"dosbox"};
    run.drives = {{'C', "/home/u/dos c", MountKind::kFolder},
                  {'A', "/home/u/disks/dist.img", MountKind::kDisketteImage},
                  {'B', "/home/u/blank", MountKind::kFolder},
                  {'D', "/home/u/data.img", MountKind::kHardDiskImage}};
    run.drives[3].sectorsPerTrack = 63;
    run.drives[3].heads = 16;
    run.drives[3].cylinders = 130;
    run.startDirectory = "c:\\Khaven\\";
    run.program = "kh.exe";
    return run;
}

TEST(DosEmulator, TheConfigurationMountsEveryDriveThenTheBatchFile) {
    EmulatorScripts scripts;
    std::string problem;
    ASSERT_TRUE(MakeEmulatorScripts(TypicalRun(), "/tmp/dospc-dos-x1", scripts, problem)) << problem;
    EXPECT_EQ(scripts.privateDrive, 'Y');
    EXPECT_EQ(scripts.config,
              "# One run of a DOS program; the machine removes this directory after it.\n"
              "[autoexec]\n"
              "@ECHO OFF\n"
              "MOUNT C \"/home/u/dos c\"\n"
              "IMGMOUNT A \"/home/u/disks/dist.img\" -t floppy\n"
              "MOUNT B \"/home/u/blank\" -t floppy\n"
              "IMGMOUNT D \"/home/u/data.img\" -t hdd -size 512,63,16,130\n"
              "MOUNT Y \"/tmp/dospc-dos-x1\"\n"
              "CALL Y:\\DOSPC.BAT\n"
              "EXIT\n");
    const std::string start = "@ECHO OFF\r\nC:\r\nCD \\KHAVEN\r\nIF NOT EXIST KH.EXE GOTO NOSTART\r\n"
                              "ECHO RUN >Y:\\RETURN.TXT\r\nKH.EXE\r\n";
    EXPECT_EQ(scripts.batch.substr(0, start.size()), start);
}

// The sections of the user's own DOSBox configuration come first, as they stand; the [autoexec]
// is the run's alone.
TEST(DosEmulator, TheUsersSectionsComeBeforeTheRunsAutoexec) {
    EmulatorRun run = TypicalRun();
    run.sections = "[cpu]\ncycles=max\n\n[dos]\nxms=false";
    EmulatorScripts scripts;
    std::string problem;
    ASSERT_TRUE(MakeEmulatorScripts(run, "/tmp/dospc-dos-x1", scripts, problem)) << problem;
    const std::string start = "# One run of a DOS program; the machine removes this directory after it.\n"
                              "[cpu]\ncycles=max\n\n[dos]\nxms=false\n"
                              "[autoexec]\n@ECHO OFF\nMOUNT C ";
    EXPECT_EQ(scripts.config.substr(0, start.size()), start);
    EXPECT_EQ(scripts.config.find("[autoexec]"), scripts.config.rfind("[autoexec]"));
}

// What a DOS shell does with the batch file's lines after the program: IF ERRORLEVEL N holds for
// every code from N up, GOTO jumps to a label, ECHO ... >FILE writes the words before ">".
std::string RecordedCode(const std::string& batch, int errorLevel) {
    std::vector<std::string> lines;
    std::istringstream in(batch);
    // Each line loses its CR so that it can be compared with a bare command or label.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "KH.EXE") ++at;
    std::string recorded;
    // Starts on the line behind the program. After a GOTO, at stands on the label, and this same
    // step moves on to the line below it.
    for (++at; at < lines.size(); ++at) {
        std::string line = lines[at];
        if (line.rfind("IF ERRORLEVEL ", 0) == 0) {
            const std::size_t number = std::string("IF ERRORLEVEL ").size();
            const std::size_t blank = line.find(' ', number);
            // A condition that does not hold skips the whole line: with code 9, IF ERRORLEVEL 10
            // is passed over and IF ERRORLEVEL 9 holds.
            if (errorLevel < std::stoi(line.substr(number, blank - number))) continue;
            // What is left is the command behind the condition, which the tests below treat like
            // any other line.
            line = line.substr(blank + 1);
        }
        if (line.rfind("GOTO ", 0) == 0) {
            const std::string label = ":" + line.substr(5);
            // Labels are looked for from the top of the file, so a jump may go backwards as well
            // as forwards.
            at = 0;
            while (at < lines.size() && lines[at] != label) ++at;
        } else if (line.rfind("ECHO ", 0) == 0) {
            // The blank before the > stays in the result, and a later ECHO replaces an earlier
            // one, as writing with a single > does.
            recorded = line.substr(5, line.find('>') - 5);
        }
    }
    return recorded;
}

TEST(DosEmulator, TheBatchFileRecordsEveryReturnCode) {
    EmulatorScripts scripts;
    std::string problem;
    ASSERT_TRUE(MakeEmulatorScripts(TypicalRun(), "/tmp/d", scripts, problem)) << problem;
    // The codes sit where the number of digits or the hundreds change, and at both ends of the
    // byte range. The expected text has a blank at its end because the ECHO line has one before
    // its >.
    for (int code : {0, 1, 2, 9, 10, 99, 100, 199, 200, 254, 255}) {
        EXPECT_EQ(RecordedCode(scripts.batch, code), std::to_string(code) + " ") << code;
    }
}

TEST(DosEmulator, ThePrivateDriveIsALetterNoDriveUses) {
    EmulatorRun run = TypicalRun();
    run.drives.push_back({'Y', "/y", MountKind::kFolder});
    run.drives.push_back({'X', "/x", MountKind::kFolder});
    EmulatorScripts scripts;
    std::string problem;
    ASSERT_TRUE(MakeEmulatorScripts(run, "/tmp/d", scripts, problem)) << problem;
    // Y and X are taken, so W is next, and both the MOUNT and the CALL must follow the change.
    EXPECT_EQ(scripts.privateDrive, 'W');
    EXPECT_NE(scripts.config.find("MOUNT W \"/tmp/d\"\nCALL W:\\DOSPC.BAT\n"), std::string::npos);

    // With C to Y all in use no private drive can be given. A and B are free here, yet they are
    // not used for it.
    run.drives.clear();
    for (char letter = 'C'; letter <= 'Y'; ++letter) {
        run.drives.push_back({letter, std::string("/d/") + letter, MountKind::kFolder});
    }
    EXPECT_FALSE(MakeEmulatorScripts(run, "/tmp/d", scripts, problem));
    EXPECT_NE(problem.find("letter"), std::string::npos) << problem;
}

// Names from the drives and the settings go into files that a shell reads: anything that is not a
// plain 8.3 name or a quotable absolute path stops the run before anything is written.
TEST(DosEmulator, NamesThatCannotBeWrittenSafelyAreRefused) {
    const struct {
        const char* why;
        // The lambdas capture nothing, so they convert to plain function pointers. Each spoils one
        // field of a run that is otherwise accepted, which ties the refusal to that field.
        void (*change)(EmulatorRun&);
    } cases[] = {
        {"a long directory name", [](EmulatorRun& r) { r.startDirectory = "C:\\Programs\\Coinhaven"; }},
        {"a percent sign", [](EmulatorRun& r) { r.startDirectory = "C:\\KH%PATH%"; }},
        {"a blank in a name", [](EmulatorRun& r) { r.startDirectory = "C:\\KH DATA"; }},
        {"an empty path part", [](EmulatorRun& r) { r.startDirectory = "C:\\\\KHAVEN"; }},
        {"no root", [](EmulatorRun& r) { r.startDirectory = "C:KHAVEN"; }},
        {"a start drive not mounted", [](EmulatorRun& r) { r.startDirectory = "E:\\"; }},
        {"a program name with two dots", [](EmulatorRun& r) { r.program = "kh.exe.bak"; }},
        {"a program name with a redirection", [](EmulatorRun& r) { r.program = "kh>nul"; }},
        {"a four-letter extension", [](EmulatorRun& r) { r.program = "kh.exec"; }},
        {"a quote in a host path", [](EmulatorRun& r) { r.drives[0].hostPath = "/a\" -t cdrom"; }},
        {"a line end in a host path", [](EmulatorRun& r) { r.drives[0].hostPath = "/a\nFORMAT C:"; }},
        {"a percent sign in a host path", [](EmulatorRun& r) { r.drives[0].hostPath = "/a%b"; }},
        {"a relative host path", [](EmulatorRun& r) { r.drives[0].hostPath = "dos/c"; }},
        {"drive Z, the emulator's own", [](EmulatorRun& r) { r.drives[1].letter = 'Z'; }},
        {"a letter given twice", [](EmulatorRun& r) { r.drives[1].letter = 'c'; }},
    };
    for (const auto& c : cases) {
        // A fresh run for each row, so that an earlier row's bad value cannot cause the refusal.
        EmulatorRun run = TypicalRun();
        c.change(run);
        EmulatorScripts scripts;
        std::string problem;
        EXPECT_FALSE(MakeEmulatorScripts(run, "/tmp/d", scripts, problem)) << c.why;
        EXPECT_FALSE(problem.empty()) << c.why;
    }
    EmulatorScripts scripts;
    std::string problem;
    // The private directory is written between quotes in the configuration too, so a quote in its
    // own path is refused like one in a drive's path.
    EXPECT_FALSE(MakeEmulatorScripts(TypicalRun(), "/tmp/odd\"dir", scripts, problem));
}

// A whole run with a launcher that plays the emulator: it checks what it was handed and leaves
// in the private directory what the batch file would.
class EmulatorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp = MakeTestDirectory("dosemu-temp");
        setenv("TMPDIR", temp.c_str(), 1);
        run = TypicalRun();
        run.command = {"dosbox", "-machine", "cga"};
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    // Runs with a launcher that writes record (none: nothing) and output, and returns status.
    EmulatorResult RunLeaving(std::optional<std::string> record, int status, const std::string& output = "") {
        return RunInDosEmulator(run, [&](const std::vector<std::string>& argv, const std::string& dir,
                                         const std::string& outputFile) {
            seenArgv = argv;
            seenDir = dir;
            seenOutput = outputFile;
            if (!output.empty()) Write(outputFile, output);
            struct stat st {};
            stat(dir.c_str(), &st);
            seenMode = st.st_mode & 07777;
            seenBatch = Read(dir + "/DOSPC.BAT");
            if (record) Write(dir + "/return.txt", *record);  // any case of the name will do
            Write(dir + "/LEFT/BY.DOS", "a file the DOS program left on the private drive");
            return status;
        });
    }

    std::string temp;
    EmulatorRun run;
    std::vector<std::string> seenArgv;
    std::string seenDir;
    std::string seenBatch;
    std::string seenOutput;
    unsigned seenMode = 0;
};

TEST_F(EmulatorRunTest, TheRecordedCodeComesBackAndThePrivateDirectoryGoes) {
    const EmulatorResult result = RunLeaving("7 \r\n", 0);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.returnCode, 7);
    ASSERT_EQ(seenArgv.size(), 5u);
    EXPECT_EQ(seenArgv[0], "dosbox");
    EXPECT_EQ(seenArgv[2], "cga");
    EXPECT_EQ(seenArgv[3], "-conf");
    EXPECT_EQ(seenArgv[4], seenDir + "/dospc.conf");
    EXPECT_EQ(std::filesystem::path(seenDir).parent_path(), temp);
    EXPECT_EQ(seenMode, 0700u);
    EXPECT_NE(seenBatch.find("KH.EXE\r\n"), std::string::npos);
    EXPECT_EQ(seenOutput, seenDir + "/OUTPUT.TXT");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// What the emulator says comes back for the trace, also when it did not run the program, and
// only its first part when it says much.
TEST_F(EmulatorRunTest, TheEmulatorsOutputComesBack) {
    EmulatorResult result = RunLeaving("0 \r\n", 0, "DOSBox version 0.74\n");
    EXPECT_EQ(result.output, "DOSBox version 0.74\n");
    EXPECT_EQ(result.outputBytes, 20u);
    result = RunLeaving(std::nullopt, 1, "Exit to error: no video\n");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.output, "Exit to error: no video\n");
    result = RunLeaving("0 \r\n", 0, std::string(kOutputKept + 100, 'x'));
    EXPECT_EQ(result.output, std::string(kOutputKept, 'x'));
    EXPECT_EQ(result.outputBytes, kOutputKept + 100);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(EmulatorRunTest, WhatTheRecordSaysOfTheStart) {
    const struct {
        const char* why;
        std::optional<std::string> record;
        int status;
        bool started;
        // Compared with one of two fields, depending on started. NOSTART gives start error 2, a
        // record still at RUN gives return code 255, and no record gives 11 whatever the launcher
        // returned. 256 is beyond the byte range of a return code and also gives 11.
        int code;  // the return code when started, else the start error
    } cases[] = {
        {"no program in the start directory", "NOSTART \r\n", 0, false, 2},
        {"the emulator closed while the program ran", "RUN \r\n", 0, true, 255},
        {"the emulator could not be started", std::nullopt, -1, false, 11},
        {"the emulator ended before the batch file", std::nullopt, 1, false, 11},
        {"a record that is no code", "256\r\n", 0, false, 11},
    };
    for (const auto& c : cases) {
        const EmulatorResult result = RunLeaving(c.record, c.status);
        EXPECT_EQ(result.started, c.started) << c.why;
        EXPECT_EQ(result.started ? result.returnCode : result.startError, c.code) << c.why;
        // A problem text is there exactly when the program did not start.
        EXPECT_EQ(result.problem.empty(), c.started) << c.why;
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << c.why;
    }
}

TEST_F(EmulatorRunTest, ARefusedNameStartsNothing) {
    run.program = "kh%1.exe";
    bool launched = false;
    const EmulatorResult result = RunInDosEmulator(run, [&](const auto&, const auto&, const auto&) {
        launched = true;
        return 0;
    });
    EXPECT_FALSE(launched);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.startError, 11);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

}  // namespace
