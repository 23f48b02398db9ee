// The copy of the new program files "Kh.exe" and "Kh.ovr" from the installer's directory to
// the program location: \Khaven on a hard disk, the current directory of drive B for diskettes.
#include "machine/dos.h"
#include "panels/panels.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t kMaxPathLength = 64;

// The copy panel: its title across the box, the two files below it.
constexpr PanelBox kCopyBox{23, 14, 57, 22};
constexpr PanelLine kCopyTitle{23, 0, kProgressTitle};
constexpr PanelList kCopiedFiles{28, 4, 2, 0, kPromptBar};

}  // namespace

StepResult CopyProgramFiles() {
    Canvas& canvas = *state.screenBuf;
    ShowPanel(kCopyBox);
    RestoreScreen(canvas);

    const bool hardDisk = IsHardDiskLetter(DriveLetter(state.programDrive));
    std::string directory = hardDisk ? state.programDrive + "\\Khaven" : std::string("B:");
    if (!state.oldVersionFound && hardDisk) {
        MakeDir(directory);
        IoResult();  // an existing directory is no obstacle; a missing one fails the copy below
    }
    if (hardDisk) directory += "\\";
    directory = Cut(directory, kMaxPathLength);

    HideCursor();
    ShowPanelLine(kCopyTitle, " Copying new Coinhaven 4.1 program ", 1);

    ShowListed(kCopiedFiles, 0, "Kh.exe");
    const StepResult program = CopyFile("Kh.exe", directory + "Kh.exe");
    // The overlay is copied also when the program was not: a good second copy does not make
    // up for the first, and the screen shows the report of the last that failed.
    ShowListed(kCopiedFiles, 1, "Kh.Ovr");
    const StepResult overlay = CopyFile("Kh.ovr", directory + "Kh.ovr");
    return overlay.Stopped() ? overlay : program;
}
