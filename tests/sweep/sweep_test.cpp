// The failure sweep over whole runs: for each kind of file call, the 1st, 2nd, ... call of that
// kind in the run fails (or the power is cut there and the user runs install again), N rising
// until the run no longer gets that far. After every run: nothing outside the drives and none of
// the 4.0 data changed; a run that started the finance program handed it exactly the data of an
// undisturbed run; a run that started nothing ended with its message or its documented code.
// make test takes every SWEEP_STRIDE-th call only; make sweep (SWEEP_FULL=1) takes them all.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/sweep.h"

namespace {

using sweep::Role;
using sweep::Scenario;

const Settings kDated = {{"DOSPC_DATE", "1991-07-14"}};

Settings Dated(Settings settings) {
    settings.insert(kDated.begin(), kDated.end());
    return settings;
}

// Four accounts of 4.0, one of them without its register file.
const std::vector<std::string> kAccounts = {"--accounts", "CHK:Home,SAV:Savings,CHG:Card,CSH:Pocket",
                                            "--records",  "2",
                                            "--missing",  "CSH0.DTA"};

std::vector<std::string> Fixture(std::vector<std::string> args, const std::vector<std::string>& more = {}) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void Make(const std::vector<std::string>& args) { ASSERT_EQ(RunFixture(args), 0) << args[0]; }

// The distribution's finance program: a small script of 5,000 bytes, so that its copy takes a
// few reads and writes of 2,048 bytes in every build (the stand-in program is many times larger,
// and larger still with the sanitizers) and the sweep stays the same size.
void MakeDistribution(const TempDrives& d, const std::string& folder) {
    const std::string program = d.Path("finance-program");
    std::string script = "#!/bin/sh\n";
    while (script.size() < 4990) script += "# the finance program, as far as install is concerned\n";
    WriteFile(program, script + "exit 0\n");
    Make({"distribution", d.Drive(folder), "--standin", program});
    std::filesystem::remove(program);
}

// The program and the hand-off. Not the settings "Kh.dta": when the distribution's cannot be
// opened, the finance program gets the default settings, as it should.
const std::vector<std::string> kProgramFiles = {"KH.EXE", "KH.OVR", "1A.TMP"};

// The program and hand-off a started run leaves in the program folder, and the data folders.
std::vector<std::string> HandedOver(const std::string& programFolder, std::vector<std::string> data) {
    for (const std::string& name : kProgramFiles) data.push_back(programFolder + "/" + name);
    return data;
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> all;

    all.push_back({.name = "HardDiskUpgrade",
                   .program = INSTALL_PROGRAM,
                   .make =
                       [](const TempDrives& d) {
                           MakeDistribution(d, "A");
                           Make(Fixture({"install40", d.Drive("C"), "--layout", "harddisk"}, kAccounts));
                       },
                   .settings =
                       [](const TempDrives& d) {
                           return Dated({{"DOSPC_A", d.Path("A")}, {"DOSPC_C", d.Path("C")}, {"DOSPC_START", "A:\\"}});
                       },
                   .answers = "YYCCY",
                   .kept = {"A", "C/KHAVEN/DATA", "OUTSIDE"},
                   .handedOver = HandedOver("C/KHAVEN", {"C/KHAVEN/KHDATA"})});

    // Program diskette in B at the start; the 4.0 data diskette and a blank one are asked for,
    // and at the end the program diskette in A.
    all.push_back({.name = "DisketteUpgrade",
                   .program = INSTALL_PROGRAM,
                   .make =
                       [](const TempDrives& d) {
                           MakeDistribution(d, "DIST");
                           Make(Fixture({"install40", d.Drive("OLDDATA"), "--layout", "data-diskette"}, kAccounts));
                           Make({"install40", d.Drive("PROGRAM"), "--layout", "program-diskette"});
                           Make({"blank", d.Drive("NEWDATA")});
                       },
                   .settings =
                       [](const TempDrives& d) {
                           return Dated({{"DOSPC_A", d.Path("DIST") + ":" + d.Path("OLDDATA") + ":" + d.Path("PROGRAM")},
                                         {"DOSPC_B", d.Path("PROGRAM") + ":" + d.Path("NEWDATA")},
                                         {"DOSPC_START", "A:\\"}});
                       },
                   .answers = "YYABY",
                   .diskettes = {{Role::Program, "PROGRAM"}, {Role::OldData, "OLDDATA"}, {Role::NewData, "NEWDATA"}},
                   .kept = {"DIST", "OLDDATA", "OUTSIDE"},
                   .handedOver = HandedOver("PROGRAM", {"NEWDATA"})});

    // The 4.0 data on a diskette in A, the program on C: converted through the root of C and
    // copied onto a blank diskette in A.
    all.push_back({.name = "DataDisketteUpgrade",
                   .program = INSTALL_PROGRAM,
                   .make =
                       [](const TempDrives& d) {
                           MakeDistribution(d, "DIST");
                           Make(Fixture({"install40", d.Drive("OLDDATA"), "--layout", "data-diskette"}, kAccounts));
                           Make({"blank", d.Drive("NEWDATA")});
                           Make({"install40", d.Drive("C"), "--layout", "harddisk", "--missing", "ACCTS.DAT"});
                       },
                   .settings =
                       [](const TempDrives& d) {
                           return Dated({{"DOSPC_A", d.Path("DIST") + ":" + d.Path("OLDDATA") + ":" + d.Path("NEWDATA")},
                                         {"DOSPC_C", d.Path("C")},
                                         {"DOSPC_START", "A:\\"}});
                       },
                   .answers = "YYCAY",
                   .diskettes = {{Role::OldData, "OLDDATA"}, {Role::NewData, "NEWDATA"}},
                   .kept = {"DIST", "OLDDATA", "C/KHAVEN/DATA", "OUTSIDE"},
                   // The work area, the root of C, is left empty again.
                   .handedOver = HandedOver("C/KHAVEN", {"NEWDATA", "C/*"})});

    all.push_back({.name = "FirstInstallSampleDataOnC",
                   .program = INSTALL_PROGRAM,
                   .make = [](const TempDrives& d) { MakeDistribution(d, "A"); d.Drive("C"); },
                   .settings =
                       [](const TempDrives& d) {
                           return Dated({{"DOSPC_A", d.Path("A")}, {"DOSPC_C", d.Path("C")}, {"DOSPC_START", "A:\\"}});
                       },
                   .answers = "YYCCY",
                   .kept = {"A", "OUTSIDE"},
                   .handedOver = HandedOver("C/KHAVEN", {"C/KHAVEN/KHDATA"})});

    // No sample data, onto a data directory that holds an account list already (its program
    // directory gone): the list stays as it is, whatever fails.
    all.push_back({.name = "FirstInstallKeepsAnAccountList",
                   .program = INSTALL_PROGRAM,
                   .make =
                       [](const TempDrives& d) {
                           MakeDistribution(d, "A");
                           d.Drive("C");
                           std::filesystem::create_directories(d.Path("C/KHAVEN/KHDATA"));
                           WriteFile(d.Path("C/KHAVEN/KHDATA/ACTS.DAT"), "Home\r\nMain Street\r\nCHK\r\n");
                       },
                   .settings =
                       [](const TempDrives& d) {
                           return Dated({{"DOSPC_A", d.Path("A")}, {"DOSPC_C", d.Path("C")}, {"DOSPC_START", "A:\\"}});
                       },
                   .answers = "YYCCY",
                   .sampleAnswer = "N",
                   .kept = {"A", "C/KHAVEN/KHDATA", "OUTSIDE"},
                   .handedOver = HandedOver("C/KHAVEN", {})});

    // Data for A while install runs from A: the sample files of the distribution pass through
    // the root of C onto a blank diskette.
    all.push_back({.name = "FirstInstallSampleDataOnAFromA",
                   .program = INSTALL_PROGRAM,
                   .make =
                       [](const TempDrives& d) {
                           MakeDistribution(d, "DIST");
                           Make({"blank", d.Drive("NEWDATA")});
                           d.Drive("C");
                       },
                   .settings =
                       [](const TempDrives& d) {
                           return Dated({{"DOSPC_A", d.Path("DIST") + ":" + d.Path("NEWDATA")},
                                         {"DOSPC_C", d.Path("C")},
                                         {"DOSPC_START", "A:\\"}});
                       },
                   .answers = "YYCAY",
                   .diskettes = {{Role::NewData, "NEWDATA"}},
                   .kept = {"DIST", "OUTSIDE"},
                   // A temporary copy whose delete fails stays in the root of C, unreported.
                   .handedOver = HandedOver("C/KHAVEN", {"NEWDATA"})});

    all.push_back({.name = "Khfiles",
                   .program = KHFILES_PROGRAM,
                   .make =
                       [](const TempDrives& d) {
                           WriteFile(d.Path("C/CONFIG.SYS"), "DEVICE=C:\\DOS\\ANSI.SYS\r\nFILES=8\r\nBUFFERS=15\r\n");
                       },
                   .settings = [](const TempDrives& d) { return Settings{{"DOSPC_C", d.Path("C")}, {"DOSPC_START", "C:\\"}}; },
                   .answers = "c",
                   .kept = {"OUTSIDE"},
                   // Whole, old or new. (A scratch or backup copy that a failure leaves behind is
                   // put right by khfiles' next run.)
                   .beforeOrAfter = {"C/CONFIG.SYS"}});
    return all;
}

class Sweep : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        const RunResult run = sweep::MakeReference(GetParam(), reference);
        ASSERT_EQ(run.exitCode, 0) << "the undisturbed run: " << run.err;
        if (GetParam().program == INSTALL_PROGRAM) {
            ASSERT_TRUE(Contains(run.trace, "start kh.exe")) << "the undisturbed run";
        }
    }

    void Report(const std::string& fault, const std::vector<std::string>& problems) {
        for (const std::string& problem : problems) ADD_FAILURE() << GetParam().name << ", " << fault << ": " << problem;
    }

    sweep::Reference reference;
};

// The Nth call of each kind fails with a DOS error code.
TEST_P(Sweep, EveryCallFailing) {
    const Scenario& scenario = GetParam();
    int runs = 0;
    for (const sweep::FaultKind& kind : sweep::FaultKinds(scenario)) {
        for (int n = 1;; n += sweep::Stride()) {
            TempDrives drives;
            sweep::CopyMadeDrives(reference, drives);
            const std::string fault = std::string(kind.op) + ":" + std::to_string(n) + ":" + kind.code;
            const RunResult run = sweep::RunAsUser(scenario, drives, scenario.settings(drives), {{"DOSPC_FAULT", fault}});
            if (!Contains(run.trace, "injected failure")) break;  // the run no longer gets that far
            ++runs;
            Report(fault, sweep::CheckRun(scenario, reference, drives, run));
        }
    }
    std::printf("%s: %d runs with a failing call\n", scenario.name.c_str(), runs);
}

// The power fails at the Nth call of each kind; then the user runs the program again with the
// same answers, and that run must end as an undisturbed one would, or with a message.
TEST_P(Sweep, EveryCallCutThenRunAgain) {
    const Scenario& scenario = GetParam();
    int runs = 0;
    for (const sweep::FaultKind& kind : sweep::FaultKinds(scenario)) {
        for (int n = 1;; n += sweep::Stride()) {
            TempDrives drives;
            sweep::CopyMadeDrives(reference, drives);
            const Settings settings = scenario.settings(drives);
            const std::string fault = std::string(kind.op) + ":" + std::to_string(n) + ":cut";
            const RunResult cut = sweep::RunAsUser(scenario, drives, settings, {{"DOSPC_FAULT", fault}});
            if (!Contains(cut.trace, "power cut")) break;
            ++runs;
            if (cut.exitCode != 252) Report(fault, {"the cut ended with " + std::to_string(cut.exitCode)});
            Report(fault, sweep::CheckKept(scenario, reference, drives));
            const RunResult again = sweep::RunAsUser(scenario, drives, settings);
            Report(fault + ", then again", sweep::CheckRun(scenario, reference, drives, again));
        }
    }
    std::printf("%s: %d runs cut off, each run again after\n", scenario.name.c_str(), runs);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Sweep, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
