// Machine time, delays, the PC speaker and the DOS date. Machine time is what the program lets
// pass; the host makes it pass: in real time on a terminal, in virtual time on the scripted host.
#include <ctime>

#include "machine/core.h"

void Delay(std::uint16_t ms) {
    CheckInterrupt();
    TraceDelay(ms);
    ShowScreen(true);
    PassTime(static_cast<std::uint64_t>(ms) * 1000);
    CheckInterrupt();
}

void Sound(std::uint16_t hertz) {
    TraceLine("tone " + std::to_string(hertz) + " Hz");
    TheMachine().host->Tone(hertz);
}

void NoSound() {
    TraceLine("tone off");
    TheMachine().host->Tone(0);
}

std::uint64_t MachineMicros() { return TheMachine().machineMicros; }

DosDate GetDate() {
    const Machine& m = TheMachine();
    if (m.settings.date) return *m.settings.date;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DosDate{static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
                   static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_wday)};
}
