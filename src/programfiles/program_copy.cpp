// The copy of the new program files "Kh.exe" and "Kh.ovr" from the installer's directory to
// the program location: \Khaven on a hard disk, the current directory of drive B for diskettes.
#include "machine/dos.h"
#include "panels/panels.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t kMaxPathLength = 64;

}  // namespace

void CopyProgramFiles() {
    Canvas& canvas = *state.screenBuf;
    ShowPanel({23, 14, 57, 22});
    RestoreScreen(canvas);
    state.installError = 0;

    const bool hardDisk = IsHardDiskLetter(DriveLetter(state.programDrive));
    std::string directory = hardDisk ? state.programDrive + "\\Khaven" : std::string("B:");
    if (!state.oldVersionFound && hardDisk) {
        MakeDir(directory);
        IoResult();  // an existing directory is no obstacle; a missing one fails the copy below
    }
    if (hardDisk) directory += "\\";
    directory = Cut(directory, kMaxPathLength);

    HideCursor();
    state.hiliteAttr = state.colorMode ? 0xCF : 0x8F;
    ScreenWrite('H', " Copying new Coinhaven 4.1 program ", 23, state.panelTop + 1, state.hiliteAttr);
    state.barAttr = state.colorMode ? 0x4F : 0x0F;

    ScreenWrite('H', "Kh.exe", 28, state.panelTop + 4, state.barAttr);
    CopyFile("Kh.exe", directory + "Kh.exe");
    const std::int16_t firstError = state.installError;

    ScreenWrite('H', "Kh.Ovr", 28, state.panelTop + 5, state.barAttr);
    CopyFile("Kh.ovr", directory + "Kh.ovr");
    // The first failure is the one that counts; a good second copy does not clear it.
    if (firstError != 0) state.installError = firstError;
}
