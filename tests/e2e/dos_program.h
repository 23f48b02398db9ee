// A tiny DOS program of our own, for runs in a real DOS emulator: the stand-in for a finance
// program that is a DOS program.
#pragma once

#include <cstdint>
#include <string>

// What the program writes into the data directory: the 54 bytes it read from "1a.tmp".
inline constexpr const char* kHandoffCopyName = "SEEN.TXT";
// Its return code when a DOS call fails or the data directory's length byte is above 52.
inline constexpr std::uint8_t kHandoffProgramFailed = 200;

// A .COM image (DOS loads a file without an "MZ" signature as one, whatever its name, so it can
// be saved as "Kh.exe"). It opens "1a.tmp" in the current directory, reads its record (byte 0
// the length of the data directory, bytes 1 to 52 its characters, byte 53 the display flag),
// closes it, creates SEEN.TXT in that data directory (adding a "\" when the directory does not
// end in one), writes the bytes it read there, closes it and ends with returnCode.
std::string HandoffCopyProgram(std::uint8_t returnCode);

// The bytes each file of TwoDrivesProgram holds.
inline constexpr std::uint32_t kTwoDrivesFileBytes = 3000;

// A .COM image that creates A:\ONE.TXT and then B:\TWO.TXT, writes kTwoDrivesFileBytes into each
// (its own image and what follows it in memory), closes them and ends with 0; with
// kHandoffProgramFailed when a DOS call fails.
std::string TwoDrivesProgram();

// A .COM image that asks whether an XMS driver is there (INT 2Fh, AX 4300h) and ends with
// return code 1 when it is, 0 when not: what the emulator's [dos] xms setting decides.
std::string XmsCheckProgram();
