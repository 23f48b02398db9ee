// What the file calls leave behind, and the end of a run in words: each call's trace line with
// its result, the summary of what changed on the drives (net: a file made and removed again is
// no change), and the end line for every way a run can end.
#include <gtest/gtest.h>

#include "machine/core.h"
#include "machine/machine.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

using hostfiles::Read;
using hostfiles::Write;

constexpr ExitMeaning kExitCodes[] = {{1, "the error screen", "stopped at the error screen"}};
constexpr ProgramAbout kInstaller = {"install", "1", "", "", "the finance program", kExitCodes, 1, true};
constexpr ProgramAbout kFixer = {"khfiles", "1", "", "", nullptr, nullptr, 0, false};

class EndOfRun : public ::testing::Test {
protected:
    void SetUp() override {
        base = MakeTestDirectory("endreport");
        Write(base + "/a/Kh.exe", "#!/bin/sh\nexit 3\n");
        Write(base + "/c/KHAVEN/KH.COM", "old program");
        Write(base + "/c/KHAVEN/KH.DTA", "123456");
        SetProgram(kInstaller);
    }
    void Boot(std::map<std::string, std::string> extra = {}) {
        extra["DOSPC_A"] = base + "/a:";  // the distribution, then an empty drive
        extra["DOSPC_C"] = base + "/c";
        extra["DOSPC_START"] = "A:\\";
        extra.emplace("DOSPC_TRACE", base + "/trace.txt");
        StartMachineForTest(extra);
        InstallCriticalErrorHandler();
    }
    static void WriteFile(std::string_view name, std::string_view text) {
        DosFile file;
        FileCreate(file, name);
        FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size()));
        FileClose(file);
    }
    std::string Trace() {
        TraceClose();  // flushed and closed, as at the end of a run
        return Read(base + "/trace.txt");
    }
    std::string base;
};

TEST_F(EndOfRun, EachFileCallIsTracedWithItsResult) {
    Boot();
    DosFile file;
    FileOpen(file, "Kh.exe", OpenAccess::Read);
    char buffer[64];
    FileRead(file, buffer, sizeof buffer);
    FileRead(file, buffer, sizeof buffer);
    FileClose(file);
    FileOpen(file, "C:\\KHAVEN\\NONE.DAT", OpenAccess::ReadWrite);
    FileOpen(file, "C:\\KHAVEN\\KH.DTA", OpenAccess::Read);  // not done: the failure is pending
    IoResult();
    MakeDir("C:\\KHAVEN\\KHDATA");
    ChangeDir("C:\\KHAVEN\\khdata");
    WriteFile("Acts.dat", "12345");
    FileDelete("C:\\KHAVEN\\KH.COM");
    SetFileAttributes("C:\\KHAVEN\\KH.DTA", kAttrReadOnly);
    GetFileAttributes("C:\\khaven\\kh.dta");
    SetFileAttributes("C:\\KHAVEN", kAttrDirectory);
    IoResult();
    FileCreate(file, "B:X");
    IoResult();
    const std::string trace = Trace();
    for (const char* line : {
             "open Kh.exe (A:\\KH.EXE) for reading: handle 5\n",
             "close handle 5 (A:\\KH.EXE): 2 reads, 17 bytes\n",
             "open C:\\KHAVEN\\NONE.DAT for reading and writing: failed, 2 (file not found)\n",
             "open C:\\KHAVEN\\KH.DTA for reading: not done, 2 is pending\n",
             "mkdir C:\\KHAVEN\\KHDATA: done\n",
             "chdir C:\\KHAVEN\\khdata: now C:\\KHAVEN\\KHDATA\n",
             "create Acts.dat (C:\\KHAVEN\\KHDATA\\ACTS.DAT): handle 5, a new file\n",
             "close handle 5 (C:\\KHAVEN\\KHDATA\\ACTS.DAT): 1 write, 5 bytes\n",
             "delete C:\\KHAVEN\\KH.COM: done, 11 bytes\n",
             "set attributes C:\\KHAVEN\\KH.DTA to read-only: done\n",
             "get attributes C:\\KHAVEN\\KH.DTA: read-only, archive\n",
             "set attributes C:\\KHAVEN to directory: failed, 5 (access denied)\n",
             "create B:X: failed, 15 (invalid drive)\n",
         }) {
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    }
}

TEST_F(EndOfRun, AFullDiskAndAFailedWriteGetLinesOfTheirOwn) {
    Boot({{"DOSPC_FREE_C", "4"}, {"DOSPC_FAULT", "write:2:160"}});
    DosFile file;
    FileCreate(file, "C:\\FULL.DAT");
    FileWrite(file, "123456", 6);
    FileWrite(file, "7", 1);
    IoResult();
    FileClose(file);
    const std::string trace = Trace();
    EXPECT_NE(trace.find("write handle 5 (C:\\FULL.DAT): 4 of 6 bytes, the disk is full\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("write handle 5 (C:\\FULL.DAT): failed, 160 (write fault)\n"), std::string::npos) << trace;
}

TEST_F(EndOfRun, TheSummaryTellsTheNetChangeOfEachDirectory) {
    Boot();
    MakeDir("C:\\KHAVEN\\KHDATA");
    WriteFile("C:\\KHAVEN\\KHDATA\\ACTS.DAT", "12345");
    WriteFile("C:\\KHAVEN\\KHDATA\\CHK0.DTA", std::string(1200, 'r'));
    WriteFile("C:\\KHAVEN\\KH.DTA", "1234567890");  // replaced
    FileDelete("C:\\KHAVEN\\KH.COM");
    WriteFile("C:\\KHAVEN\\1A.TMP", "scratch");  // made and removed again: no change
    FileDelete("C:\\KHAVEN\\1A.TMP");
    DosFile file;
    FileOpen(file, "A:\\KH.EXE", OpenAccess::ReadWrite);  // opened for writing, never written
    FileClose(file);
    EXPECT_EQ(ChangeSummary(), (std::vector<std::string>{
                                   "What changed on the drives:",
                                   "  C:\\KHAVEN\\KHDATA  directory made, 2 new files; 1,205 bytes written",
                                   "  C:\\KHAVEN         1 file replaced, 1 removed; 10 bytes written",
                               }));
}

// How a new CONFIG.SYS takes the old one's place: the renames and the scratch files leave one
// replaced file, and the trace names both ends of each rename.
TEST_F(EndOfRun, RenamesMoveAFileAndScratchFilesLeaveNoTrace) {
    Write(base + "/c/CONFIG.SYS", "FILES=8\r\n");
    Boot();
    WriteFile("C:\\CONFIG.$$$", "FILES=20\r\n");
    FileRename("C:\\CONFIG.SYS", "C:\\CONFIG.$$B");
    FileRename("C:\\CONFIG.$$$", "C:\\CONFIG.SYS");
    FileDelete("C:\\CONFIG.$$B");
    FileRename("C:\\NONE", "C:\\OTHER");
    IoResult();
    EXPECT_EQ(ChangeSummary(), (std::vector<std::string>{"What changed on the drives:",
                                                         "  C:\\  1 file replaced; 10 bytes written"}));
    const std::string trace = Trace();
    EXPECT_NE(trace.find("rename C:\\CONFIG.$$$ to C:\\CONFIG.SYS: done\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("rename C:\\NONE to C:\\OTHER: failed, 2 (file not found)\n"), std::string::npos) << trace;
}

// A diskette is the same in either drive: named by its folder, not by the drive it is in.
TEST_F(EndOfRun, ADisketteIsNamedByItsFolderAndAQuietSummaryIsEmpty) {
    Boot({{"DOSPC_SUMMARY", "off"}});
    WriteFile("A:\\NEW.DAT", "x");
    EXPECT_EQ(ChangeSummary(), (std::vector<std::string>{"What changed on the drives:",
                                                         "  \\ on a  1 new file; 1 byte written"}));
    EXPECT_TRUE(BuildEndReport(0).changes.empty());
    EXPECT_EQ(BuildEndReport(0).line, "install ended without starting the finance program. Exit code 0.");
}

TEST_F(EndOfRun, TheEndLineSaysHowTheRunEnded) {
    Boot();
    EXPECT_EQ(BuildEndReport(0).changes, std::vector<std::string>{"Nothing on the drives was changed."});
    EXPECT_EQ(BuildEndReport(1).line, "install stopped at the error screen. Exit code 1.");
    Machine& m = TheMachine();
    m.endKind = EndKind::Interrupt;
    EXPECT_EQ(BuildEndReport(255).line, "install was interrupted by Ctrl-C. Exit code 255.");
    m.endKind = EndKind::Abort;
    EXPECT_EQ(BuildEndReport(3).line, "install was ended by the answer Abort to \"Abort, Retry, Fail?\". Exit code 3.");
    m.endKind = EndKind::InputGone;
    EXPECT_EQ(BuildEndReport(255).line, "");  // nobody is there to read it
    m.endKind = EndKind::Halt;
    SetProgram(kFixer);
    EXPECT_EQ(BuildEndReport(0).line, "khfiles finished. Exit code 0.");
}

TEST_F(EndOfRun, TheFinanceProgramRanOrWhyItDidNot) {
    Boot();
    EXPECT_EQ(ExecProgram("NONE.EXE"), 2);
    EXPECT_EQ(BuildEndReport(0).line, "install ended without starting the finance program: A:\\NONE.EXE could not "
                                      "be started (DOS error 2, file not found). Exit code 0.");
    Write(base + "/a/DOS.EXE", "MZ a program of another PC");
    EXPECT_EQ(ExecProgram("DOS.EXE"), 11);
    EXPECT_EQ(BuildEndReport(0).line, "install ended without starting the finance program: A:\\DOS.EXE could not "
                                      "be started (DOS error 11, it is a DOS program; DOSPC_DOS_EMULATOR would "
                                      "run it). Exit code 0.");
    Write(base + "/a/EMPTY.EXE", "");
    EXPECT_EQ(ExecProgram("EMPTY.EXE"), 11);
    EXPECT_EQ(BuildEndReport(0).line, "install ended without starting the finance program: A:\\EMPTY.EXE could not "
                                      "be started (DOS error 11, it is no program this PC can run). Exit code 0.");
    EXPECT_EQ(ExecProgram("kh.exe"), 0);
    EXPECT_EQ(BuildEndReport(0).line, "install finished and started the finance program (return code 3). Exit code 0.");
}

// A run-time error names DOS's name for its code and the call that failed; for a drive that is
// not there, which setting would give it.
TEST_F(EndOfRun, ARunTimeErrorNamesTheFailedCall) {
    const struct {
        std::function<void()> call;
        std::uint16_t code;
        const char* words;
    } cases[] = {
        {[] { WriteFile("B:ACTS.DAT", ""); }, 15, "run-time error 015 (invalid drive): B: is not mapped, DOSPC_B would map it"},
        {[] { ChangeDir("A:\\"); SwapDiskette('A'); WriteFile("A:\\X", ""); }, 152,
         "run-time error 152 (drive not ready): there is no diskette in A:"},
        {[] { MakeDir("C:\\KHAVEN"); }, 5,
         "run-time error 005 (access denied) when it tried to make the directory C:\\KHAVEN; it is there already"},
        {[] { DosFile f; FileOpen(f, "C:\\NO\\WHERE.DAT", OpenAccess::Read); }, 3,
         "run-time error 003 (path not found) when it tried to open C:\\NO\\WHERE.DAT"},
        // The cause behind a refusal: the read-only attribute, and where it comes from.
        {[] { SetFileAttributes("C:\\KHAVEN\\KH.DTA", kAttrReadOnly); WriteFile("C:\\KHAVEN\\kh.dta", ""); }, 5,
         "run-time error 005 (access denied) when it tried to create C:\\KHAVEN\\KH.DTA; C:\\KHAVEN\\KH.DTA has the "
         "read-only attribute, as its host file has no write permission"},
    };
    for (const auto& c : cases) {
        Boot();
        c.call();
        ASSERT_EQ(IoResult(), c.code) << c.words;
        TheMachine().endKind = EndKind::RunTimeError;
        EXPECT_EQ(BuildEndReport(c.code).line,
                  "install stopped with " + std::string(c.words) + ". Exit code " + std::to_string(c.code) + ".");
    }
    Boot({{"DOSPC_PROTECT", "C"}});
    WriteFile("C:\\X", "");
    ASSERT_EQ(IoResult(), 150);
    TheMachine().endKind = EndKind::RunTimeError;
    EXPECT_EQ(BuildEndReport(150).line, "install stopped with run-time error 150 (disk write-protected): C: is "
                                        "write-protected (DOSPC_PROTECT). Exit code 150.");
    // A directory not made on the protected drive, unchecked: the file in it is not found, and
    // the protection is named as the cause. A read that fails there says nothing of it.
    Boot({{"DOSPC_PROTECT", "C"}});
    MakeDir("C:\\NEW");
    ASSERT_EQ(IoResult(), 150);
    WriteFile("C:\\NEW\\KH.EXE", "");
    ASSERT_EQ(IoResult(), 3);
    TheMachine().endKind = EndKind::RunTimeError;
    EXPECT_EQ(BuildEndReport(3).line, "install stopped with run-time error 003 (path not found) when it tried to "
                                      "create C:\\NEW\\KH.EXE; C: is write-protected (DOSPC_PROTECT). Exit code 3.");
    DosFile missing;
    FileOpen(missing, "C:\\NEW\\KH.EXE", OpenAccess::Read);
    ASSERT_EQ(IoResult(), 3);
    EXPECT_EQ(BuildEndReport(3).line, "install stopped with run-time error 003 (path not found) when it tried to "
                                      "open C:\\NEW\\KH.EXE. Exit code 3.");
    // A write the disk took only part of, which the program stopped at, names the drive's limit.
    Boot({{"DOSPC_FREE_C", "4"}});
    WriteFile("C:\\KHAVEN\\1A.TMP", "123456");
    TheMachine().endKind = EndKind::RunTimeError;
    EXPECT_EQ(BuildEndReport(101).line, "install stopped with run-time error 101 (disk write error); C: is held to "
                                        "4 free bytes by DOSPC_FREE_C: C:\\KHAVEN\\1A.TMP was cut short at 4 bytes. "
                                        "Exit code 101.");
}

// What the program says its last screen shows stands in the end line, with the cause the
// machine knows behind the failure it names; a finance program that ran is the end line's own.
TEST_F(EndOfRun, WhatTheLastScreenSaysComesWithTheCauseBehindIt) {
    const struct {
        std::map<std::string, std::string> settings;
        std::function<void()> before;  // what happened first
        const char* file;
        std::uint16_t code;
        const char* cause;  // "" for none
    } cases[] = {
        {{}, [] {}, "C:\\KHAVEN\\KH.COM", 5, ""},
        {{}, [] { SetFileAttributes("C:\\KHAVEN\\KH.COM", kAttrReadOnly); }, "C:\\khaven\\kh.com", 5,
         "C:\\KHAVEN\\KH.COM has the read-only attribute, as its host file has no write permission"},
        {{}, [] {}, "C:\\KHAVEN", 5, "C:\\KHAVEN is a directory"},
        {{}, [] {}, "Q:\\CONFIG.SYS", 15, "Q: is not mapped, DOSPC_Q would map it"},
        {{}, [] { SwapDiskette('A'); }, "A:\\Accts.dat", 152, "there is no diskette in A:"},
        {{}, [] {}, "A:\\Accts.dat", 2, "A: holds the diskette a"},
        {{}, [] {}, "C:\\KHAVEN\\Accts.dat", 2, ""},
        {{{"DOSPC_PROTECT", "C"}}, [] {}, "C:\\KHAVEN\\KH.COM", 150, "C: is write-protected (DOSPC_PROTECT)"},
        {{{"DOSPC_FREE_C", "10"}}, [] { WriteFile("C:\\A.DAT", "123456"); WriteFile("C:\\B.DAT", "123456"); },
         "C:\\B.DAT", 101, "C: is held to 10 free bytes by DOSPC_FREE_C: C:\\B.DAT was cut short at 4 bytes"},
        {{{"DOSPC_FAULT", "delete:1:5"}}, [] { FileDelete("C:\\KHAVEN\\KH.COM"); IoResult(); }, "C:\\Khaven\\Kh.Com", 5,
         "DOSPC_FAULT failed delete call 1 with code 5"},
        // A rule with a name names the call by its number in the run, as the form without one would.
        {{{"DOSPC_FAULT", "delete@KH.COM:1:5"}}, [] {
             FileDelete("C:\\NONE.DAT");
             IoResult();
             FileDelete("C:\\KHAVEN\\KH.COM");
             IoResult();
         },
         "C:\\Khaven\\Kh.Com", 5, "DOSPC_FAULT failed delete call 2 with code 5"},
    };
    for (const auto& c : cases) {
        Boot(c.settings);
        c.before();
        TellLastScreen({"the screen says \"it failed\"", c.file, c.code});
        const std::string cause = *c.cause ? std::string("; ") + c.cause : "";
        EXPECT_EQ(BuildEndReport(0).line,
                  "install ended without starting the finance program: the screen says \"it failed\"" + cause +
                      ". Exit code 0.")
            << c.file;
    }
    ASSERT_EQ(ExecProgram("kh.exe"), 0);
    EXPECT_EQ(BuildEndReport(0).line, "install finished and started the finance program (return code 3). Exit code 0.");
}

}  // namespace
