// Starting a built program as the scenario tests do: exactly the environment given, standard
// input from /dev/null, standard output and error into files, ended by SIGALRM after a minute.
// The scenario harness and the byte-identity replayer (tests/identity/) both start runs so.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv (argv[0] a path) with exactly env as its environment, in workDir (the caller's
// directory when empty); its process id, or -1.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& outFile, const std::string& errFile, const std::string& workDir);
// The exit code of a started process once it has ended, or 128 + the signal.
int WaitFor(pid_t pid);
// Start and WaitFor: the exit code, or 128 + the signal.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& outFile, const std::string& errFile, const std::string& workDir);
