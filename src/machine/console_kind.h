// The two ways a program uses the PC's console, which decide what the hosts show.
#pragma once

enum class ConsoleKind {
    Screen,  // text screen: video memory, BIOS cursor, CRT console (install)
    Stream,  // DOS standard output as a byte stream, keys without echo (khfiles)
};
