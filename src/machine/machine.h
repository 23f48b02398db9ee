// The stand-in PC: everything install and khfiles expect of MS-DOS, the BIOS, the text
// adapter, the keyboard and the speaker. The programs call only what these headers offer.
#pragma once

#include <cstdint>
#include <string>

#include "machine/console.h"
#include "machine/console_kind.h"
#include "machine/dos.h"
#include "machine/heap.h"
#include "machine/keyboard.h"
#include "machine/timing.h"
#include "machine/video.h"

// What one of the program's own exit codes means: for --help, and for the line that tells at
// the end how the run ended ("khinstall stopped at the data-file error screen. Exit code 1.").
struct ExitMeaning {
    int code;
    const char* help;  // "the data-file error screen was shown"
    const char* end;   // how the end line says it, after the program's name; null: the
                       // machine's own words (with a started program: whether it ran)
};

// What a program tells the machine of itself, for --help, --version and the end line.
struct ProgramAbout {
    const char* name;       // "khinstall": how it is started, and how the end line names it
    const char* version;    // "4.10 (...)"
    const char* purpose;    // what it does, a few lines for --help
    const char* example;    // command lines for --help, each indented two blanks
    const char* childName;  // what it starts, "the finance program"; null when it starts nothing
    const ExitMeaning* exitCodes;  // its own codes besides the machine's (250, 251, 255)
    int exitCodeCount;
    bool runTimeErrors;     // it can stop with a run-time error, whose number is the exit code
    bool namesItsDrives = false;  // it asks for the drives it works on: without DOSPC_START it
                                  // starts on the first mapped drive, wherever it is started
};

// What the program's last screen says when the run ends without doing its job (install: the
// finance program not started; khfiles: an error message), for the line below the screen that
// tells how the run ended: "install ended without starting the finance program: WORDS; CAUSE;
// CONSEQUENCE."
struct LastScreen {
    std::string words{};     // what the screen says, in the program's own words
    std::string file{};      // the file of the failure behind it, as the program named it; "" for none
    std::uint16_t code = 0;  // that failure's code: a DOS error, or 101 for a file the drive took
                             // only part of
    std::string consequence{};  // what follows from it, in the program's words; "" for nothing
};
// The machine adds to the words the cause it knows of the failure, as it stands now: a file with
// the read-only attribute (and on a folder, the host file's missing write permission), a drive
// held to its size by DOSPC_FREE_<L> with the files cut short, a write-protected drive, a drive
// not mapped or without its diskette, a failure injected by DOSPC_FAULT. A later call takes the
// place of an earlier one; the words are told only at an end of the program's own (Halt) without
// a started program.
void TellLastScreen(const LastScreen& screen);

// Answers the program's arguments (--help, -h, --version print and exit 0; any other is
// refused with exit code 251), reads the DOSPC_ settings, picks the host (scripted when
// DOSPC_KEYS is set, else the terminal) and boots the machine. A missing or unusable setting
// ends the process with one line on standard error and exit code 251 before the program
// starts. A program links the library machine_terminal for it (machine/terminal/start.cpp),
// the one that links curses.
void StartMachine(ConsoleKind kind, int argc, char** argv, const ProgramAbout& about);
