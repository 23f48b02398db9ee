// The alert tone: count tones on the PC speaker, each followed by a pause as long as itself.
#include "machine/timing.h"
#include "screen/screen.h"

void Beep(std::uint16_t freq, std::uint16_t duration, std::int16_t count) {
    for (int k = 0; k < count; ++k) {
        Sound(freq);
        Delay(duration);
        NoSound();
        Delay(duration);
    }
}
