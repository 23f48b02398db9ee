// The program of an earlier version at the program location: the check for the 4.0 program
// file, the removal of every earlier program file with the list of what was removed, and the
// removal of the 4.0 program file itself once its data is converted, a read-only one made
// writable first.
#include "machine/dos.h"
#include "panels/panels.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

const std::array<std::string_view, kOldProgramFileCount> oldProgramFiles{
    "Kh.Com", "Kh.000", "Kh.001", "Kh.002", "Kh.003", "Kh.004", "Kh.005", "Kh.006", "Kh.exe", "Kh.ovr",
};

namespace {

constexpr std::size_t kMaxPathLength = 64;

// The erase panel: its title across the box, and the names of the files deleted below it, five
// to a column.
constexpr PanelBox kEraseBox{23, 14, 56, 22};
constexpr PanelLine kEraseTitle{23, 0, kProgressTitle};
constexpr PanelList kErasedFiles{28, 4, 5, 9, kPromptBar};

// A floppy installation always writes its program diskette in drive B.
bool IsFloppyProgram() { return !IsHardDiskLetter(DriveLetter(state.programDrive)); }

std::string EraseDirectory() {
    return Cut(IsFloppyProgram() ? std::string("B:\\") : state.programDrive + "\\Khaven\\", kMaxPathLength);
}

// The installer's own sources may lie in the erase directory when it was started from there;
// deleting them would leave nothing to copy.
bool IsCopySource(const std::string& name) { return SameFile(name, "Kh.exe") || SameFile(name, "Kh.ovr"); }

// The 4.0 program file is what makes a run an upgrade. It stays until the data is converted, so
// that a run which stops before (a failure, a power cut) leaves an installation that the next
// run upgrades again from the untouched 4.0 data.
bool IsUpgradeMark(std::string_view name) { return name == oldProgramFiles[0]; }

// What the end says of a 4.0 program file that stays after all.
constexpr std::string_view kUpgradeMarkLeft =
    "the 4.0 program file is still there, the 4.0 data is converted, and the next run would convert it again";

// Deletes a file, made writable first when it has the read-only attribute. 0 when it is gone,
// or was never there; else the DOS code of the call that keeps it.
std::uint16_t RemoveWritable(const std::string& path) {
    const std::uint8_t attributes = GetFileAttributes(path);
    std::uint16_t code = IoResult();
    if (code == kDosOk && (attributes & kAttrReadOnly)) {
        SetFileAttributes(path, static_cast<std::uint8_t>(attributes & kSettableAttributes & ~kAttrReadOnly));
        code = IoResult();
    }
    if (code == kDosOk) {
        FileDelete(path);
        code = IoResult();
    }
    return code == kDosFileNotFound || code == kDosPathNotFound ? std::uint16_t{kDosOk} : code;
}

}  // namespace

void CheckOldProgram() {
    if (!state.oldVersionFound) {
        state.oldProgramFound = false;
        return;
    }
    const std::string path =
        Cut(IsFloppyProgram() ? std::string("B:\\Kh.COM") : state.programDrive + "\\KHaven\\Kh.COM", kMaxPathLength);
    // A program file that is there counts also when it cannot be opened (read-only, a passing
    // drive error): taken for missing, its data would never be converted.
    if (FileIsThere(path)) state.oldProgramFound = true;
}

void EraseOldProgram() {
    if (!state.oldVersionFound) return;

    Canvas& canvas = *state.screenBuf;
    SaveScreen(canvas);
    ShowPanel(kEraseBox);
    RestoreScreen(canvas);
    ShowPanelLine(kEraseTitle, "Erasing original Coinhaven Program", 1);

    const std::string directory = EraseDirectory();
    int listed = 0;
    for (std::string_view name : oldProgramFiles) {
        const std::string path = directory + std::string(name);
        // The 4.0 program file of an upgrade goes later, made writable when it is read-only.
        const bool upgradeMark = state.oldProgramFound && IsUpgradeMark(name);
        if (!(upgradeMark ? FileIsThere(path) : FileExists(path)) || IsCopySource(path)) continue;
        ShowListed(kErasedFiles, listed++, name);
        if (!upgradeMark) {
            FileDelete(path);
            // A failed delete is not reported, and must not be mistaken later for a failure of
            // the next file operation.
            IoResult();
        }
    }
}

StepResult RemoveUpgradeMark() {
    // On diskettes the program diskette is back in drive A by now (the program-diskette prompt).
    const std::string path = Cut(
        IsFloppyProgram() ? std::string("A:\\Kh.Com") : state.programDrive + "\\Khaven\\Kh.Com", kMaxPathLength);
    // While the file is there every run counts as an upgrade and converts the 4.0 data again,
    // over what the finance program will have written since: it is not started then.
    const std::uint16_t code = RemoveWritable(path);
    if (code != kDosOk) return ReportFileFailure(path, code, kUpgradeMarkLeft);
    return {};
}
