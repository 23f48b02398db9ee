// The monochrome adapter test: bits 4 and 5 of the BIOS equipment word give the initial video
// mode (01 40x25 colour, 10 80x25 colour, 11 80x25 monochrome, 00 none).
#include "machine/video.h"
#include "screen/screen.h"

namespace {

constexpr std::uint16_t kInitialVideoBits = 0x0030;
constexpr std::uint16_t kMonochrome80x25 = 0x0030;

}  // namespace

bool IsMonoAdapter() { return (BiosEquipmentWord() & kInitialVideoBits) == kMonochrome80x25; }
