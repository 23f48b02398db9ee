// Starting a host program for either host: it runs in its own working directory with this
// process's terminal as its terminal while the machine waits for it, and ends before the
// machine does when a fatal signal ends the machine.
#pragma once

#include <string>
#include <vector>

// Runs hostPath in workDir and waits for it: its exit status, non-zero after a death by signal,
// -1 when it could not be started.
int RunHostProgram(const std::string& hostPath, const std::string& workDir);
// Runs argv (argv[0] looked up in PATH, no shell) in workDir and waits for it: its exit status,
// 128 + the signal that ended it, -1 when it could not be started. Its standard output and
// error go into outputFile (made anew, 0600) unless that is empty.
int RunHostCommand(const std::vector<std::string>& argv, const std::string& workDir,
                   const std::string& outputFile = "");

// For a fatal signal: the child waited for now, and all it started, end (SIGTERM, then SIGKILL
// after kChildGraceMillis) and are waited for, and the terminal's foreground comes back to this
// process; with system calls alone. Nothing when no child runs.
void EndChildFromSignal();
inline constexpr int kChildGraceMillis = 3000;
