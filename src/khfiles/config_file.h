// CONFIG.SYS on the chosen drive: read whole as raw bytes, and a new text put in place so that
// a failed or short write never leaves the file that was there damaged.
#pragma once

#include <string>
#include <string_view>

enum class ConfigIo {
    Ok,
    Missing,       // the file could not be opened (for any reason): it is to be created
    ReadFailed,
    CreateFailed,  // a file could not be created or emptied for writing
    WriteFailed,   // a write failed or stored fewer bytes than the text holds
};

// "C:\config.sys" and the scratch file beside it.
std::string ConfigPath(char drive);
std::string ScratchPath(char drive);

// Reads the whole file, whatever its length.
ConfigIo ReadConfig(const std::string& path, std::string& text);

// Writes newText as the file at path. The text goes to the scratch file first and is read back;
// only a complete copy there lets the file itself be rewritten. With hadOld false (the file could
// not be opened) a file found there by then is kept: ReadFailed. When that rewrite fails part way,
// oldText goes back (or, with hadOld false, the part written is removed); the scratch file is
// kept only when even that fails, as the one complete copy of the new text.
ConfigIo PutConfigInPlace(const std::string& path, const std::string& scratch, std::string_view newText,
                          std::string_view oldText, bool hadOld);
