// The private directory a child runs from (a host program's runnable copy, the DOS emulator's
// configuration and batch file): made below $TMPDIR or /tmp, only this user may enter it, and
// it goes when the child has ended or, should the program be ended by a fatal signal while the
// child runs, in that signal's last moments. One at a time. Internal to the machine; it takes no
// state of the core, so the emulator's code stays testable on its own.
#pragma once

#include <optional>
#include <string>

// Where the private directories go: TMPDIR named from the root (from the working directory
// when it is relative), or /tmp.
std::string ScratchBase();
// At the start: a relative TMPDIR is made absolute in the environment too, so that a child
// started in a directory of its own finds the same one.
void MakeTempDirectoryAbsolute();
// A new directory "<ScratchBase()>/<prefix>XXXXXX", mode 0700; none when it cannot be made.
std::optional<std::string> MakeScratchDirectory(const char* prefix);
// Removes the directory with all it holds.
void RemoveScratchDirectory(const std::string& directory);
// For a fatal signal: removes the directory made last and not removed yet, with all it holds
// (the DOS emulator's copy of a diskette is a tree), with system calls alone.
void RemoveScratchFromSignal();
