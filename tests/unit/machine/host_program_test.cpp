// Starting a host command: looked up in PATH, run in its working directory, its exit status or
// the signal that ended it coming back, and a command that is not there told apart.
#include <gtest/gtest.h>

#include "machine/host_program.h"

namespace {

TEST(HostCommand, ExitStatusSignalAndAFailedStart) {
    EXPECT_EQ(RunHostCommand({"sh", "-c", "test \"$(pwd)\" = /; exit $((3 + $?))"}, "/"), 3);
    EXPECT_EQ(RunHostCommand({"sh", "-c", "kill -9 $$"}, "/"), 128 + 9);
    EXPECT_EQ(RunHostCommand({"/nonexistent/emulator"}, "/"), -1);
    EXPECT_EQ(RunHostCommand({}, "/"), -1);
}

}  // namespace
