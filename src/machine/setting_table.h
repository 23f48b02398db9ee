// The machine's settings, each once: its environment variable, its option on the command line,
// the option's argument, what it means and its default. The option parser, the check of DOSPC_
// names and --help (and so the manual pages made from it) all read this one table. Internal to
// the machine.
#pragma once

#include <string>
#include <string_view>

// How many variables one row of the table stands for.
enum class SettingFamily {
    kOne,         // one variable: DOSPC_START, --start=DIR
    kDrive,       // DOSPC_A .. DOSPC_Z: -a PATH .. -z PATH, --drive=L:PATH
    kDriveBytes,  // DOSPC_FREE_A .. DOSPC_FREE_Z: --free=L:N
};

struct SettingInfo {
    SettingFamily family;
    const char* variable;  // "DOSPC_START"; for a family the part before the letter, "DOSPC_FREE_"
    const char* option;    // the long option without its dashes: "start", "drive", "free"
    const char* argument;  // what the option takes, as --help names it: "DIR", "L:PATH"
    const char* meaning;   // for --help: one paragraph, broken into lines there
    const char* fallback;  // what holds without the setting, for --help's "Default: ..."; "" for none said
};

// In the order --help tells them.
inline constexpr SettingInfo kSettingTable[] = {
    {SettingFamily::kDrive, "DOSPC_", "drive", "L:PATH",
     "host folder, or FAT12/FAT16 image file (a diskette, or a hard disk: its first FAT partition, "
     "FILE@N partition N), behind the drive (relative to the working directory). For A: and B: a colon-separated list of diskettes, the first one in the drive; an "
     "empty entry is an empty drive. H: has no short option (-h is the help).",
     "unmapped"},
    {SettingFamily::kOne, "DOSPC_DISKETTES", "diskettes", "LIST",
     "the box of diskettes: folders and images, colon-separated. A diskette key puts the next one "
     "of the box that is in no drive into A: or B:; without -a, A: starts with the first.",
     "none (the keys go through the lists of A: and B:)"},
    {SettingFamily::kOne, "DOSPC_DOSBOX_CONF", "dosbox-conf", "FILE",
     "a DOSBox configuration: its [autoexec] mount and imgmount lines are the drives (a drive given "
     "here takes the place of its line), its other sections go to the emulator.",
     "none"},
    {SettingFamily::kOne, "DOSPC_START", "start", "DIR", "start drive and directory, e.g. 'A:\\'.",
     "the working directory, when it lies in a mapped drive"},
    {SettingFamily::kOne, "DOSPC_DISPLAY", "display", "color|mono", "the display adapter.", "color"},
    {SettingFamily::kOne, "DOSPC_DATE", "date", "YYYY-MM-DD", "the DOS date.", "today"},
    {SettingFamily::kOne, "DOSPC_PROTECT", "protect", "LETTERS", "letters of write-protected drives, e.g. A.",
     "none"},
    {SettingFamily::kDriveBytes, "DOSPC_FREE_", "free", "L:N", "bytes drive L can still take.", "unlimited"},
    {SettingFamily::kOne, "DOSPC_FAULT", "fault", "LIST",
     "injected failures OP:N:CODE,...: the Nth call of OP fails with DOS code CODE (OP: {ops}); CODE "
     "cut cuts the power at that call. OP@NAME:N:CODE counts only the calls on a file or directory "
     "whose DOS path ends with NAME (KH.EXE, KHAVEN\\KH.EXE, C:\\KHAVEN).",
     "none"},
    {SettingFamily::kOne, "DOSPC_DOS_EMULATOR", "dos-emulator", "COMMAND",
     "a DOS emulator command, e.g. dosbox: a finance program that is a DOS program runs there, on the "
     "same drives.",
     "none (a DOS program cannot be started)"},
    {SettingFamily::kOne, "DOSPC_KEYS", "keys", "SCRIPT", "a key script (below): no terminal, virtual time.",
     "the keys of this terminal"},
    {SettingFamily::kOne, "DOSPC_SCREEN", "screen", "FILE", "file for the 4,000 bytes of video memory at the end.",
     ""},
    {SettingFamily::kOne, "DOSPC_TRACE", "trace", "FILE", "file for a readable log of the run.", ""},
    {SettingFamily::kOne, "DOSPC_SUMMARY", "summary", "on|off",
     "off: no summary of the changes to the drives at the end.", "on"},
};

// The variable of a family's letter: DOSPC_C, DOSPC_FREE_C; a kOne row's own.
inline std::string SettingVariable(const SettingInfo& info, char letter) {
    if (info.family == SettingFamily::kOne) return info.variable;
    return std::string(info.variable) + letter;
}
