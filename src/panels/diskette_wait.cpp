// The key wait of a diskette prompt: it ends only once the drive holds a diskette the prompt
// may go on with, so that a key pressed without changing the diskette writes over nothing.
#include <string>

#include "panels/panels.h"
#include "screen/screen.h"

namespace {

// Files that mark a diskette as one to keep: the program files are on the distribution and on
// a program diskette, the 4.0 account list on a 4.0 data diskette.
constexpr std::string_view kProgramFiles[] = {"Kh.exe", "Kh.ovr"};
constexpr std::string_view kOldAccountList = "Accts.dat";

bool HoldsFile(char drive, std::string_view name) {
    return FileIsThere(std::string(1, drive) + ":\\" + std::string(name));
}

bool MayGoOn(char drive, DisketteWanted wanted) {
    if (wanted == DisketteWanted::Program) {
        return FileExists(std::string(1, drive) + ":\\" + std::string(kProgramFiles[0]));
    }
    for (std::string_view name : kProgramFiles) {
        if (HoldsFile(drive, name)) return false;
    }
    return wanted == DisketteWanted::OldData || !HoldsFile(drive, kOldAccountList);
}

}  // namespace

void WaitForDiskette(char drive, DisketteWanted wanted) {
    WaitKey();
    while (!MayGoOn(drive, wanted)) {
        Beep(1200, 75, 1);
        WaitKey();
    }
}
