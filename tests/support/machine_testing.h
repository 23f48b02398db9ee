// For unit tests: boots the machine in this process on the scripted host, with settings given
// as DOSPC_ name/value pairs instead of the environment.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "machine/host.h"
#include "machine/machine.h"

// Every call boots a fresh machine: open files closed, screen blank in light grey, heap empty,
// fault counters at 0. Keys come from settings["DOSPC_KEYS"] (none: an empty script). Without
// DOSPC_START and drives the machine has no current drive. A bad setting exits with 251.
void StartMachineForTest(const std::map<std::string, std::string>& settings = {},
                         ConsoleKind kind = ConsoleKind::Screen);

// A new, empty directory for one test, below $TEST_TMPDIR (or /tmp).
std::string MakeTestDirectory(std::string_view name);

// The drives as "A: one  B: (empty)  C: c": each letter with its folder's name.
std::string DriveNames(const std::vector<DriveView>& drives);
