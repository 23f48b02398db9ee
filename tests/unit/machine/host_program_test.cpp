// Starting a host command: looked up in PATH, run in its working directory, its exit status or
// the signal that ended it coming back, and a command that is not there told apart; it leads a
// process group of its own, and its output goes into the file named.
#include <gtest/gtest.h>

#include "machine/host_program.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

TEST(HostCommand, ExitStatusSignalAndAFailedStart) {
    EXPECT_EQ(RunHostCommand({"sh", "-c", "test \"$(pwd)\" = /; exit $((3 + $?))"}, "/"), 3);
    EXPECT_EQ(RunHostCommand({"sh", "-c", "kill -9 $$"}, "/"), 128 + 9);
    EXPECT_EQ(RunHostCommand({"/nonexistent/emulator"}, "/"), -1);
    EXPECT_EQ(RunHostCommand({}, "/"), -1);
}

// Field 5 of /proc/PID/stat is the process group: the child's own number, in either start.
TEST(HostCommand, TheChildLeadsAGroupOfItsOwnAndItsOutputGoesToTheFile) {
    const std::string dir = MakeTestDirectory("hostcommand");
    const std::string script = "echo said; echo complained >&2; test \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$";
    EXPECT_EQ(RunHostCommand({"sh", "-c", script}, "/", dir + "/output"), 0);
    EXPECT_EQ(hostfiles::Read(dir + "/output"), "said\ncomplained\n");
    hostfiles::Write(dir + "/program", "#!/bin/sh\n" + script + "\n");  // no exec bit: its #! line runs it
    EXPECT_EQ(RunHostProgram(dir + "/program", "/"), 0);
}

}  // namespace
