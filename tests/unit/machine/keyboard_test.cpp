// The keyboard on the scripted host: when scripted keys are typed, virtual time of tests and
// delays, and the end of a run whose keys are used up.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/testing.h"

namespace {

TEST(Keyboard, ScriptedKeyWaitsForATestThatFoundNothing) {
    StartMachineForTest({{"DOSPC_KEYS", "ab"}});
    EXPECT_FALSE(KeyPressed());  // the program is busy: nothing typed yet
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_FALSE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'b');
}

}  // namespace
