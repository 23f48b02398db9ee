// The failure sweep: one scenario run again and again with its Nth call of one kind failing,
// or cut off as by a power failure and then run once more, each run checked for what the user
// would lose. The runs are those of the scenario harness (built programs, scripted host).
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "scenario/harness.h"

namespace sweep {

// Every file below a host folder: its path relative to the folder ("C/KHAVEN/KH.DTA") and bytes.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const std::string& dir);

// What a diskette prompt asks to have in a drive; the scenario says which folder that is.
enum class Role { Program, OldData, NewData, Sample };

// One story the sweep runs: its drives, its settings and the answers the user gives.
struct Scenario {
    std::string name;
    std::string program;  // INSTALL_PROGRAM or KHFILES_PROGRAM
    // Makes the drives below the root (run once; each run gets a copy).
    std::function<void(const TempDrives&)> make;
    // The settings of a run on the drives below a root.
    std::function<Settings(const TempDrives&)> settings;
    // The keys up to the first diskette prompt; the rest is answered prompt by prompt.
    std::string answers;
    // The answer to the sample-data question.
    std::string sampleAnswer = "Y";
    // The folder (below the root) of each diskette a prompt may ask for.
    std::map<Role, std::string> diskettes{};
    // Folders and files (below the root) that no run may change: the distribution, the 4.0
    // data, anything outside the drives.
    std::vector<std::string> kept{};
    // Folders and files (below the root) that a run which started the finance program must
    // leave exactly as an undisturbed run does: the data handed over and the hand-off file.
    std::vector<std::string> handedOver{};
    // For a program that starts nothing (khfiles): files that must hold either what they held
    // before or what an undisturbed run leaves.
    std::vector<std::string> beforeOrAfter{};
};

// A scenario is shown by its name in test output.
void PrintTo(const Scenario& scenario, std::ostream* out);

// The kinds of call the sweep fails, as DOSPC_FAULT names them, with the code each fails with.
struct FaultKind {
    const char* op;
    const char* code;
};
const std::vector<FaultKind>& FaultKinds(const Scenario& scenario);

// Runs the program on the drives below root as a user who answers every prompt: the scenario's
// answers first, then, whenever the run stops at a diskette prompt or at the sample question for
// want of a key, the answer it asks for (the diskette it names put in, then a key), the drives
// put back as they were and the run made again with the longer script. extra settings (a fault)
// are added to every run.
RunResult RunAsUser(const Scenario& scenario, const TempDrives& drives, const Settings& settings,
                    const Settings& extra = {});

// The drives of a scenario as made once, and what a sweep run is compared with.
struct Reference {
    TempDrives made;  // the drives as the scenario makes them
    Tree before;      // their files
    Tree after;       // the files after an undisturbed run
};
// Makes the drives, copies them and runs the copy undisturbed; that run's result.
RunResult MakeReference(const Scenario& scenario, Reference& reference);
// Fresh drives for one run: a copy of the drives as made.
void CopyMadeDrives(const Reference& reference, const TempDrives& drives);

// The checks after a run; each problem found is one line of the result, empty when none. The
// first checks only what no run may change; the second also what a run that ended must leave.
std::vector<std::string> CheckKept(const Scenario& scenario, const Reference& reference, const TempDrives& drives);
std::vector<std::string> CheckRun(const Scenario& scenario, const Reference& reference, const TempDrives& drives,
                                  const RunResult& run);

// From one failing call of a kind to the next: 1 with SWEEP_FULL set, else SWEEP_STRIDE (the
// tests' setting), else 1.
int Stride();

}  // namespace sweep
