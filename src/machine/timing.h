// Machine time, delays and the PC speaker.
#pragma once

#include <cstdint>

void Delay(std::uint16_t ms);
void Sound(std::uint16_t hertz);  // starts a tone on the speaker
void NoSound();
// Machine time in microseconds since the machine started (real on the terminal host,
// virtual on the scripted host).
std::uint64_t MachineMicros();
