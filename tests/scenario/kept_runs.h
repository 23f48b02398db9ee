// Runs kept for the byte-identity harness (tools/byte-identity.sh). With SCENARIO_KEEP_RUNS set
// to a folder, every run of install or khfiles that the scenario harness makes is kept there with
// all it was given, so that tests/identity/replay_runs can make it again with other binaries:
//
//   KEEP/drives/HASH/      a drive folder as a run found it, kept once however many runs did
//   KEEP/runs/TEST/N/      one run of the test TEST (its Nth): the files role ("install" or
//                          "khfiles"), argv and env (each entry ended by a NUL byte), dir (its
//                          working directory) and drives (the HASH of each drive folder, a line each)
//
// In argv, env and dir "@RUN@/dI" stands for the Ith drive folder of the run and "@RUN@/scratch"
// for the folder its screen dump and trace went to, so that a replay puts them where it likes.
#pragma once

#include <string>
#include <vector>

struct KeptRun {
    std::string role;                 // "install" or "khfiles"
    std::vector<std::string> argv;    // argv[0] is the role; the program is found at the replay
    std::vector<std::string> env;     // NAME=VALUE
    std::string dir;                  // the working directory
    std::vector<std::string> drives;  // the HASH of each drive folder: "@RUN@/dI" is drives[I]
};

// The folder SCENARIO_KEEP_RUNS names; "" when runs are not kept.
std::string KeepRunsFolder();

// Keeps a run that is about to start. roots are the drive folders that may be in its arguments,
// environment or directory (those that are not go unkept); scratch is the folder of its screen
// dump and trace. test names the test ("Suite.Name").
void KeepRun(const std::string& keep, const std::string& test, KeptRun run, const std::vector<std::string>& roots,
             const std::string& scratch);

// The folders of the kept runs below KEEP/runs, sorted; and one run read back.
std::vector<std::string> KeptRunFolders(const std::string& keep);
KeptRun ReadKeptRun(const std::string& folder);
// A kept text with its run put at place: "@RUN@/d0" becomes place + "/d0".
std::string PlaceRun(const std::string& text, const std::string& place);

// Copies a folder as the programs find it: files with their permission bits, folders, symbolic
// links as links, FIFOs as new FIFOs; sockets and devices are left out.
void CopyHostTree(const std::string& from, const std::string& to);
