// The console's colours set from a text attribute, for the boxes and reports written through
// the console.
#include "machine/console.h"
#include "screen/screen.h"

void SetConsoleAttr(std::uint8_t attr) {
    TextColor(attr & 0x0F);
    TextBackground((attr >> 4) & 0x07);
}
