// What khfiles says: its texts and their output on DOS standard output, one byte at a time,
// exactly as written (a bare line feed inside a text moves down without returning).
#pragma once

#include <string_view>

inline constexpr std::string_view kNoChangeNeeded = "            Your CONFIG.SYS file does not need modification.\n";
inline constexpr std::string_view kFileCreated = "                     A CONFIG.SYS file was created.\n\n";
inline constexpr std::string_view kFileAdjusted = "                   Your CONFIG.SYS file was adjusted.\n\n";
inline constexpr std::string_view kReadWriteError = "Error reading/writing CONFIG.SYS file\n";
inline constexpr std::string_view kCreateError = "Error creating CONFIG.SYS file\n";

// The text as it stands, with no line end.
void WriteText(std::string_view text);
// The text, then CR LF.
void WriteLine(std::string_view text = {});
// The banner, what the program does, and the drive prompt (no line end after it).
void WriteIntroduction();
// How to make DOS read the new CONFIG.SYS.
void WriteRestartAdvice();
