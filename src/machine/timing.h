// Machine time, delays and the PC speaker.
#pragma once

#include <cstdint>

void Delay(std::uint16_t ms);
void Sound(std::uint16_t hertz);  // starts a tone on the speaker
void NoSound();
// Machine time in microseconds since the machine started: the time the program has let pass
// (delays, tones, keyboard tests, status-port reads, key reads), on either host.
std::uint64_t MachineMicros();
