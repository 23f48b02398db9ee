// The seam between the machine's core and its two hosts. A host decides only where keys
// come from, where the screen goes, what time it is, and how a child program runs.
// Internal to the machine: the system's code never includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"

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

class Host {
public:
    virtual ~Host() = default;

    // Called when the keyboard queue is empty. waiting: the program has already found no key
    // (so a scripted key may now be typed); block: a key read that must not return without
    // a key (a host that has none left ends the run). Returns the bytes typed, maybe none.
    virtual std::string TakeKeys(bool waiting, bool block) = 0;

    // Machine time in microseconds, and letting it pass (a real sleep on the terminal host,
    // virtual time on the scripted host). Pass may return early when a key arrives.
    virtual std::uint64_t NowMicros() = 0;
    virtual void Pass(std::uint64_t micros) = 0;

    // The screen changed. now: the program is about to wait, pause, start a child or end,
    // so the picture must be current; otherwise the host may hold it back (about 60 a second).
    virtual void Show(const ScreenView& view, bool now) = 0;

    // Speaker: a tone of hertz, 0 switches it off.
    virtual void Tone(std::uint16_t hertz) = 0;

    // Runs a host executable with workDir as its working directory, the terminal as its
    // terminal. Returns its exit status (a death by signal counts as non-zero), or -1 when it
    // could not be started.
    virtual int RunChild(const std::string& hostPath, const std::string& workDir) = 0;

    // Stream console: one byte to standard output.
    virtual void WriteStdout(char ch) = 0;

    // The program ends: restore the terminal, keep the last screen visible.
    virtual void Finish(int exitCode, const ScreenView& view) = 0;
};

// Machine settings read from the environment (see README).
struct MachineSettings;

// error receives one line naming the problem when the terminal cannot be used.
std::unique_ptr<Host> CreateTerminalHost(ConsoleKind kind, std::string& error);

// Services of the core that the terminal host uses for its status row and diskette keys.
std::string DriveStatusLine();        // e.g. "A: dist  B: blank1  C: /tmp/c"
bool SwapDiskette(char drive);        // next diskette into A or B; false when not a list
void RequestInterrupt();              // Ctrl-C: the program ends cleanly at its next machine call
