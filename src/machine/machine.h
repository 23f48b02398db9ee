// The stand-in PC: everything install and khfiles expect of MS-DOS, the BIOS, the text
// adapter, the keyboard and the speaker. The programs call only what these headers offer.
#pragma once

#include "machine/console.h"
#include "machine/console_kind.h"
#include "machine/dos.h"
#include "machine/heap.h"
#include "machine/keyboard.h"
#include "machine/timing.h"
#include "machine/video.h"

// Reads the DOSPC_ settings, picks the host (scripted when DOSPC_KEYS is set, else the
// terminal) and boots the machine. A missing or unusable setting ends the process with one
// line on standard error and exit code 251 before the program starts. A program links the
// library machine_terminal for it (machine/terminal/start.cpp), the one that links curses.
void StartMachine(ConsoleKind kind);
