// CONFIG.SYS on the chosen drive: read whole as raw bytes, and a new text put in its place by
// renames, never by rewriting the file in place. Whatever fails, and wherever the run stops, the
// root holds a complete CONFIG.SYS, old or new; only between the two renames of a replacement
// does it hold none, and then the old text is under the backup name and the new under the
// scratch name, which the next run puts right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ConfigIo {
    Ok,
    Missing,       // no such file (DOS 2 or 3): it is to be created
    NoDrive,       // the letter has no drive behind it
    ReadFailed,    // the file is there but would not open or read, or an earlier run's
                   // leftover could not be put right
    CreateFailed,  // the new file could not be created, or the file there may not be written
    WriteFailed,   // the new text could not be written whole, or not put in place
};

// How it went, and for a failure the call that decided it, so that the end can say why.
struct ConfigResult {
    ConfigIo io = ConfigIo::Ok;
    std::string file{};      // that call's file ("C:\CONFIG.$$$"), "" when none failed
    std::uint16_t code = 0;  // its DOS code; 101 for a text the drive took only part of
};

// Reads the drive's CONFIG.SYS whole, whatever its length, after putting right what an earlier
// run left: with no CONFIG.SYS, the old text under the backup name comes back; with one, a
// backup is removed; a scratch file is removed either way.
ConfigResult ReadConfig(char drive, std::string& text);

// Makes newText the drive's CONFIG.SYS. With replacing, it takes the place of the one read;
// without, none was there, and one that has appeared since is kept (WriteFailed). Nothing is
// left beside CONFIG.SYS when the result is Ok.
ConfigResult WriteConfig(char drive, std::string_view newText, bool replacing);
