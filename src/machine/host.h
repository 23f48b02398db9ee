// The seam between the machine's core and its two hosts (the scripted host, scripted_host.cpp,
// and the terminal host, terminal/). A host decides only where keys come from, where the screen
// goes, what time it is, and how a child program runs. Internal to the machine: the system's
// code never includes this header.
//
// The seam is one-way. The core calls the host; the host never calls back into the core (it
// uses only the core's helpers: cp437.h, end_words.h, and host_program.h, whose one piece of
// state is the child it waits for, kept for the end at a fatal signal). What the host sees (keys,
// diskette keys, Ctrl-C, a terminal that has gone, a key script used up) it only reports, in the
// HostReport that TakeKeys and Pass return, and the core's keyboard code
// (keyboard.cpp) decides what follows: it queues the keys, swaps the diskettes, ends the
// program. What the host shows comes down to it the same way: the screen in a ScreenView, the
// drives through ShowDrives, how the run ended through Finish. To change the status row below
// the screen: what it knows of each drive is DriveViews (drives.cpp), the words are
// StatusRowText (terminal/status_row.cpp), and the screen host draws it (terminal/screen_host.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/console_kind.h"

// What the screen shows at one moment.
struct ScreenView {
    const std::uint8_t* cells = nullptr;  // kScreenBytes bytes of video memory
    bool mono = false;                    // mode byte 7
    std::uint8_t cursorRow = 0;           // 0-based
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorStart = 6;         // scan lines; bit 5 of start hides the cursor
    std::uint8_t cursorEnd = 7;
    bool displayEnabled = true;           // bit 3 of the colour adapter's mode control port
};

// One mapped drive, as the status row and the terminal's title name it.
struct DriveView {
    char letter = 'A';
    bool diskette = false;  // A: or B:, whose folders are a list of diskettes
    std::string name;       // the diskette's folder name ("" for an empty drive); for other
                            // drives the host directory
    std::string folder;     // the last part of the host directory ("" for an empty drive)
    int inserted = 0;       // which diskette of the list (or of the box) is in the drive, 1-based
    int count = 0;          // diskettes in the list (or in the box; 0 for a drive the box left empty)
    bool writeProtected = false;
};

// One diskette of the box of diskettes, in the box's order.
struct BoxView {
    std::string name;  // the last part of its folder's or image's host path
    char drive = 0;    // 'A' or 'B' where it is in a drive, else 0
};

// How the run ended, for the terminal after the last screen (never into video memory).
struct EndReport {
    int exitCode = 0;
    std::string line;                  // "install finished ... Exit code 0."; "" to say nothing
    std::vector<std::string> changes;  // what changed on the drives: a heading, then a line for
                                       // each directory; empty when DOSPC_SUMMARY=off
};

// What a host saw since the core last asked: the core applies it in this order.
struct HostReport {
    std::string swaps;          // diskette keys, 'A' or 'B', in the order they came
    bool interrupt = false;     // Ctrl-C: the program is to end at its next machine call
    bool inputGone = false;     // the terminal has gone: nobody can type any more
    bool scriptUsedUp = false;  // no scripted keys left while the program waits for one
    std::string keys;           // bytes typed for the program (an extended key is two)
};

class Host {
public:
    virtual ~Host() = default;

    // Called when the keyboard queue is empty. waiting: the program has already found no key
    // (so a scripted key may now be typed); block: a key read, which waits until the host has
    // something to report (a key, a diskette key, Ctrl-C, ...). Returns all the host saw, keys
    // included.
    virtual HostReport TakeKeys(bool waiting, bool block) = 0;

    // Machine time in microseconds, and letting it pass (a real sleep on the terminal host,
    // virtual time on the scripted host). Pass may return early when a key arrives; it reports
    // what came meanwhile, but keeps the keys for the next TakeKeys, when the program looks.
    virtual std::uint64_t NowMicros() = 0;
    virtual HostReport Pass(std::uint64_t micros) = 0;

    // How much machine time from now is sure to bring nothing while the program waits: every
    // keyboard test in it would find no key and the host would report nothing. The core lets
    // that much pass at once, with one Pass, instead of making the tests (no TakeKeys, no Show
    // for them). A host on real time cannot know when a key comes: it tells how long nothing
    // is due but what would wake its Pass (a key, a diskette key, a resize), and its Pass
    // returns early when that comes; the core counts only the time that passed. 0: the host
    // cannot tell, so each test is made.
    virtual std::uint64_t QuietMicros() { return 0; }

    // The screen changed. now: the program is about to wait, pause, start a child or end,
    // so the picture must be current; otherwise the host may hold it back (about 60 a second).
    virtual void Show(const ScreenView& view, bool now) = 0;
    // False for a host whose Show does nothing (no screen to show): the core then skips it.
    virtual bool ShowsScreen() const { return true; }

    // The mapped drives and the box of diskettes (empty without one), told once at the start
    // and again after every diskette key; refused: the key had no diskettes behind it, so
    // nothing changed.
    virtual void ShowDrives(const std::vector<DriveView>& drives, const std::vector<BoxView>& box, bool refused) = 0;

    // Speaker: a tone of hertz, 0 switches it off.
    virtual void Tone(std::uint16_t hertz) = 0;

    // Runs a host executable with workDir as its working directory, the terminal as its
    // terminal (RunHostProgram, host_program.h). Returns its exit status (a death by signal
    // counts as non-zero), or -1 when it could not be started.
    virtual int RunChild(const std::string& hostPath, const std::string& workDir) = 0;
    // Runs a command the same way: argv[0] looked up in PATH, no shell, its standard output and
    // error into outputFile (RunHostCommand, host_program.h). Returns its exit status (128 + the
    // signal that ended it), or -1 when it could not be started.
    virtual int RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                           const std::string& outputFile) = 0;

    // Stream console: one byte to standard output.
    virtual void WriteStdout(char ch) = 0;

    // The program ends: restore the terminal, keep the last screen visible, and say below it
    // how the run ended.
    virtual void Finish(const ScreenView& view, const EndReport& report) = 0;

    // A fatal signal ends the process (fatal_signals.cpp) and this is the last of its steps: put
    // the terminal back as it was before the program took it, with system calls alone (a
    // signal handler runs this), unless Finish has already. Nothing of the host runs after.
    virtual void GiveBackAtSignal() {}
};
