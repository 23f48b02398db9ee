// The keyboard: a queue of key bytes. An extended key is 0 followed by its scan code.
#pragma once

#include <cstdint>

// Whether a key is waiting. Each test costs a little machine time, so a loop of tests is a
// real pause.
bool KeyPressed();
// Tests for a key up to tests times, as a loop of KeyPressed does, and stops at the first test
// that finds one: whether one did. Tests that cannot find a key pass at once where the host
// can tell (virtual time), so a long wait costs no more than a short one.
bool KeyPressedWithin(std::uint32_t tests);
// The next key byte; waits for one when none is waiting. Ctrl-C ends the program cleanly.
std::uint8_t ReadKey();
