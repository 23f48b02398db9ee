// The installer's global state: one set of variables that every phase reads and updates. What a
// phase came to is not kept here: it returns it (StepResult, screen/screen.h). Nor are a
// dialog's colours: they stand in its record (panels/panels.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/heap.h"

struct Canvas;

// A drive letter and a colon ("A:").
using DriveSpec = std::string;

// A 6-byte real: byte 0 the exponent biased by 129 (0 means zero), bytes 1-5 the fraction,
// least significant first; bit 7 of byte 5 is the sign.
using Real48 = std::array<std::uint8_t, 6>;

// The 12-byte record of "Kh.dta".
struct SettingsRecord {
    Real48 firstValue{};   // bytes 0-5
    Real48 secondValue{};  // bytes 6-11
};
constexpr int kSettingsRecordSize = 12;

// The 54-byte record of "1a.tmp".
constexpr int kHandoffRecordSize = 54;
constexpr int kHandoffPathLength = 0;   // byte 0: length of the data path (0..52)
constexpr int kHandoffPathChars = 1;    // bytes 1-52: its characters, zero after them
constexpr int kHandoffPathMax = 52;
constexpr int kHandoffColorDisplay = 53;  // byte 53: 1 colour display, 0 monochrome
using HandoffRecord = std::array<std::uint8_t, kHandoffRecordSize>;

struct DosDay {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
};

// Account types, in the order of the account tables.
enum AccountType { kChk = 0, kSav = 1, kChg = 2, kCsh = 3 };

struct InstallState {
    HeapMarker heapMark = 0;
    Canvas* screenBuf = nullptr;
    DosDay today;
    std::uint8_t lastKey = 0;
    std::int16_t currentDrive = 0;  // 1 = A:
    DriveSpec sourceDrive;
    DriveSpec programDrive;
    DriveSpec dataDrive;
    std::int16_t lastLogoColor = 0;
    std::string dataPath;  // at most 64 characters
    bool colorMode = false;
    // The colour scheme.
    std::uint8_t errorFg = 0;
    std::uint8_t panelBg = 0;
    std::uint8_t screenBg = 0;
    std::uint8_t inputFg = 0;
    std::uint8_t errorBg = 0;
    std::uint8_t noticeFg = 0;
    std::uint8_t progressBg = 0;
    bool oldVersionFound = false;
    SettingsRecord settings;
    bool oldProgramFound = false;
    std::array<std::uint8_t, 4> accountCounts{};  // per AccountType
    HandoffRecord handoff{};
};

extern InstallState state;

// Sets the seven colour roles from colorMode.
void SetColorScheme();

// The letter of a DriveSpec, upper case ('\0' when empty).
char DriveLetter(const DriveSpec& drive);
bool IsHardDiskLetter(char letter);  // C to F

// Cuts a string to a declared maximum, as storing into a length-prefixed string does.
std::string Cut(std::string text, std::size_t maximum);
