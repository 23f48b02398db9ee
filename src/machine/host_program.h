// Starting a host program for either host: it runs in its own working directory with this
// process's terminal as its terminal while the machine waits for it.
#pragma once

#include <string>

// Runs hostPath in workDir and waits for it: its exit status, non-zero after a death by signal,
// -1 when it could not be started.
int RunHostProgram(const std::string& hostPath, const std::string& workDir);
