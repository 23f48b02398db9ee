// The keyboard: a queue of key bytes. An extended key is 0 followed by its scan code.
#pragma once

#include <cstdint>

// Whether a key is waiting. Each test costs a little machine time, so a loop of tests is a
// real pause.
bool KeyPressed();
// The next key byte; waits for one when none is waiting. Ctrl-C ends the program cleanly.
std::uint8_t ReadKey();
