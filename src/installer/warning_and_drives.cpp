// The warning and the drive choice: the backup warning, the program and data drive questions,
// the confirmation of the pair, and the refusal of a program and data pair on one floppy drive.
#include <array>
#include <cctype>
#include <string_view>

#include "installer/installer.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/timing.h"
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

using PanelRows = std::array<std::string_view, 9>;  // rows panelTop + 1 to + 9

constexpr PanelRows kWarningRows{
    "**  WARNING  **  WARNING  **",
    " ",
    "If you have previously been",
    "using  earlier  versions of",
    "Coinhaven.  You should have",
    "made a backup  of your data",
    "and program files...",
    " ",
    "Do you want to proceed (Y/N)? ",
};

constexpr PanelRows kProgramDriveRows{
    "", "Enter the drive you want to ", "run Coinhaven program on ", "", "", "Dual floppy systems select A:", "",
    " Enter your choice ", "",
};

constexpr PanelRows kDataDriveRows{
    "", "Enter the drive you want to ", "save Coinhaven data on", "", "", "Dual floppy systems select B:", "",
    " Enter your choice ", "",
};

constexpr std::uint8_t kEsc = 27;

// The first of two values applies on a colour display, the second on monochrome.
std::uint8_t ByMode(std::uint8_t color, std::uint8_t mono) { return state.colorMode ? color : mono; }

bool IsDriveLetter(std::uint8_t key) { return key >= 'A' && key <= 'F'; }

std::uint8_t UpperKey(std::uint8_t key) { return static_cast<std::uint8_t>(std::toupper(key)); }

// Writes the non-empty rows of a table at column 25 from row panelTop + firstOffset.
template <std::size_t N>
void WriteRows(const std::array<std::string_view, N>& rows, int firstOffset, std::uint8_t attr) {
    for (std::size_t k = 0; k < N; ++k) {
        if (!rows[k].empty()) CanvasWrite(*state.screenBuf, 'H', rows[k], 25, state.panelTop + firstOffset + k, attr);
    }
}

// The drive a key that is no drive letter falls back to. Only A to F can be installed to, so a
// start drive after F gives C:.
DriveSpec StartDriveDefault() {
    const char letter = DriveLetter(state.sourceDrive);
    if (letter >= 'A' && letter <= 'F') return std::string(1, letter) + ":";
    return "C:";
}

void ClearAroundTitleBox() {
    Canvas& canvas = *state.screenBuf;
    state.hiliteAttr = state.screenBg * 16;
    CanvasFill(canvas, 2, 2, 79, 2, ' ', state.hiliteAttr);
    CanvasFill(canvas, 2, 3, 3, 11, ' ', state.hiliteAttr);
    CanvasFill(canvas, 77, 3, 79, 11, ' ', state.hiliteAttr);
    CanvasFill(canvas, 2, 12, 79, 24, ' ', state.hiliteAttr);
    CanvasFrame(canvas, 4, 3, 76, 12, 2, 0x0F);
}

void AskWarning() {
    ShowPanel(kPromptBox);
    state.hiliteAttr = state.panelBg * 16;
    CanvasWrite(*state.screenBuf, 'H', CenterString(kWarningRows[0], 33, ' '), 24, state.panelTop + 1,
                state.barAttr + 128);
    for (int k = 2; k <= 9; ++k) {
        CanvasWrite(*state.screenBuf, 'H', kWarningRows[k - 1], 25, state.panelTop + k, state.hiliteAttr);
    }
    GotoXY(55, state.panelTop + 9);
    WaitKey();
    GotoXY(55, state.panelTop + 9);
    ConsoleWriteChar(static_cast<char>(state.lastKey));
    Delay(100);
    if (state.lastKey == 'Y' || state.lastKey == 'y') return;

    HeapRelease(state.heapMark);
    ClrScr();
    TextColor(state.noticeFg);
    TextBackground(0);
    GotoXY(5, 10);
    ConsoleWrite("Backup your data and program and data files at this time");
    GotoXY(5, 11);
    ConsoleWrite("and restart Install when ready.....");
    GotoXY(1, 13);
    TellLastScreen({.words = "the backup warning was not answered Y, and the screen says \"Backup your data and program "
                    "and data files at this time and restart Install when ready.....\""});
    Halt(0);
}

// One drive question; wordFirst..wordLast is the highlighted word of row panelTop + 3.
DriveSpec AskDrive(const PanelRows& rows, std::uint8_t wordFirst, std::uint8_t wordLast, const DriveSpec& byDefault) {
    ShowPanel(kPromptBox);
    state.hiliteAttr = 0x70;
    WriteRows(rows, 1, state.hiliteAttr);
    CanvasPaint(*state.screenBuf, wordFirst, state.panelTop + 3, wordLast, state.panelTop + 3, ByMode(0x0A, 0x0F));
    CanvasPaint(*state.screenBuf, 25, state.panelTop + 8, 42, state.panelTop + 8, ByMode(0x71, 0x70));
    TextColor(state.inputFg);
    TextBackground(0);
    CanvasWrite(*state.screenBuf, 'H', byDefault, 44, state.panelTop + 8, ByMode(0x0A, 0x0F));
    GotoXY(44, state.panelTop + 8);
    WaitKey();
    state.lastKey = UpperKey(state.lastKey);
    if (!IsDriveLetter(state.lastKey)) state.lastKey = static_cast<std::uint8_t>(DriveLetter(byDefault));
    DriveSpec drive = std::string(1, static_cast<char>(state.lastKey)) + ":";
    GotoXY(44, state.panelTop + 8);
    ConsoleWrite(drive);
    Delay(200);
    return drive;
}

void AskDataDrive() {
    for (;;) {
        const DriveSpec byDefault = StartDriveDefault() == "A:" ? DriveSpec("B:") : StartDriveDefault();
        state.dataDrive = AskDrive(kDataDriveRows, 40, 43, byDefault);
        if (!IsSingleFloppyPair()) return;
        SingleFloppyError();
    }
}

void ConfirmDrives() {
    for (;;) {
        ShowPanel(kPromptBox);
        state.hiliteAttr = 0x70;
        CanvasWrite(*state.screenBuf, 'H', " Program Drive =      " + state.programDrive, 25, state.panelTop + 2,
                    state.hiliteAttr);
        CanvasWrite(*state.screenBuf, 'H', " Data Drive    =      " + state.dataDrive, 25, state.panelTop + 4,
                    state.hiliteAttr);
        state.hiliteAttr = ByMode(0x71, 0x70);
        CanvasWrite(*state.screenBuf, 'H', "Is this correct (Y/N) ?", 25, state.panelTop + 6, state.hiliteAttr);
        state.hiliteAttr = ByMode(0x0A, 0x0F);
        CanvasPaint(*state.screenBuf, 47, state.panelTop + 2, 48, state.panelTop + 2, state.hiliteAttr);
        CanvasPaint(*state.screenBuf, 47, state.panelTop + 4, 48, state.panelTop + 4, state.hiliteAttr);
        for (;;) {
            GotoXY(49, state.panelTop + 6);
            WaitKey();
            state.lastKey = UpperKey(state.lastKey);
            GotoXY(49, state.panelTop + 6);
            ConsoleWriteChar(static_cast<char>(state.lastKey));
            if (state.lastKey == 'N' || state.lastKey == 'Y') break;
            Beep(1200, 75, 1);
        }
        if (state.lastKey == 'N') EditDrives();
        Delay(200);
        if (!IsSingleFloppyPair()) return;
        SingleFloppyError();
    }
}

}  // namespace

bool IsSingleFloppyPair() {
    return (state.programDrive == "A:" && state.dataDrive == "A:") ||
           (state.programDrive == "B:" && state.dataDrive == "B:");
}

void SingleFloppyError() {
    ScreenClear(20, 14, 57, 23, 0x00);
    ScreenFrame(20, 14, 57, 23, 2, state.errorFg);
    ScreenWrite('H', " **** ERROR **** ", 30, 15, state.errorFg + 16 * state.errorBg + 128);
    ScreenWrite('H', "Single Floppy drive Installation", 23, 17, state.errorFg);
    ScreenWrite('H', "is not supported in this version", 23, 18, state.errorFg);
    ScreenWrite('H', "of Coinhaven Home Finance ......", 23, 19, state.errorFg);
    ScreenWrite('H', "      Hit \"Esc\" to Abort        ", 23, 21, state.noticeFg);
    HideCursor();
    Beep(1200, 75, 1);
    AnimateLogoUntilKey();
    ReadKeyIntoLastKey();
    ShowCursor();
    if (state.lastKey != kEsc) return;
    ClrScr();
    HeapRelease(state.heapMark);
    TellLastScreen({.words = "Esc at the box \"Single Floppy drive Installation is not supported in this version\", with "
                    "the program and the data both on " + state.programDrive});
    Halt(0);
}

void EditDrives() {
    constexpr std::array<std::string_view, 4> kDriveEditRows{
        "Use cursor keys to select drive", "you wish to change.            ", "", " Hit Esc when done... "};
    HideCursor();
    if (state.colorMode) {
        state.hiliteAttr = 0x47;
        CanvasPaint(*state.screenBuf, 24, 19, 56, 22, 0x47);
    } else {
        state.hiliteAttr = 0x0F;
    }
    WriteRows(kDriveEditRows, 6, state.hiliteAttr);
    RestoreScreen(*state.screenBuf);
    // From here the editor draws on the screen only; the canvas keeps the panel.
    ScreenPaint(30, state.panelTop + 9, 32, state.panelTop + 9, ByMode(0x0E, 0x0F));
    state.barAttr = ByMode(state.panelBg + 16 * state.screenBg, 0x0F);  // the field being edited
    state.hiliteAttr = ByMode(0x0A, 0x70);                               // the other field
    const std::uint8_t active = state.barAttr;
    const std::uint8_t inactive = state.hiliteAttr;
    ScreenPaint(47, state.panelTop + 2, 48, state.panelTop + 2, active);
    GotoXY(47, state.panelTop + 2);
    bool onProgram = true;
    ShowCursor();
    do {
        AnimateLogoUntilKey();
        state.lastKey = ReadKey();
        if (state.lastKey == 0 && KeyPressed()) {
            state.lastKey = ReadKey();
            constexpr std::uint8_t kUp = 0x48;
            constexpr std::uint8_t kDown = 0x50;
            if (state.lastKey == kUp || state.lastKey == kDown) {
                onProgram = !onProgram;
            } else {
                state.lastKey = '.';
            }
        }
        state.lastKey = UpperKey(state.lastKey);
        if (state.lastKey != kEsc && state.lastKey != '.') {
            const int row = state.panelTop + (onProgram ? 2 : 4);
            const int otherRow = state.panelTop + (onProgram ? 4 : 2);
            GotoXY(47, row);
            ScreenPaint(47, row, 48, row, active);
            ScreenPaint(47, otherRow, 48, otherRow, inactive);
            if (IsDriveLetter(state.lastKey)) {
                DriveSpec& drive = onProgram ? state.programDrive : state.dataDrive;
                drive = std::string(1, static_cast<char>(state.lastKey)) + ":";
                ScreenWrite('H', drive, 47, row, active);
                GotoXY(47, row);
            }
        }
    } while (state.lastKey != kEsc);
}

void DetectPreviousVersion() {
    ShowPanel(kPromptBox);
    state.oldVersionFound = false;
    // A file that is there counts also when it cannot be opened: an installation taken for none
    // would be installed anew beside its untouched data.
    if (IsHardDiskLetter(DriveLetter(state.programDrive))) {
        const bool settings = FileIsThere(state.programDrive + "\\Khaven\\kh.Dta");
        const bool program = FileIsThere(state.programDrive + "\\Khaven\\kh.Com");
        state.oldVersionFound = settings || program;
        return;
    }
    constexpr std::array<std::string_view, 10> kFloppyDiskRows{
        "", "Please insert the diskette you", "are going to use for Coinhaven", "program into drive B:", "", "", "",
        "", "", " Hit any key to continue "};
    HideCursor();
    ShowPanel({24, 14, 58, 23});
    state.hiliteAttr = 0x70;
    WriteRows(kFloppyDiskRows, 1, state.hiliteAttr);
    state.hiliteAttr = ByMode(0x0A, 0x0F);
    state.barAttr = ByMode(0x4F, 0x0F);
    state.driveAttr = ByMode(0x74, 0x0F);
    CanvasPaint(*state.screenBuf, 25, state.panelTop + 4, 31, state.panelTop + 4, state.hiliteAttr);
    CanvasPaint(*state.screenBuf, 44, state.panelTop + 4, 45, state.panelTop + 4, state.driveAttr);
    CanvasPaint(*state.screenBuf, 24, state.panelTop + 10, 50, state.panelTop + 10, state.barAttr);
    WaitKey();
    // The new program diskette is always the one in drive B.
    const bool settings = FileIsThere("B:\\kh.Dta");
    const bool program = FileIsThere("B:\\Khaven\\kh.Com");
    state.oldVersionFound = settings || program;
}

void WarningAndDrives() {
    ClearAroundTitleBox();
    AskWarning();
    state.programDrive = AskDrive(kProgramDriveRows, 39, 45, StartDriveDefault());
    AskDataDrive();
    ConfirmDrives();
    DetectPreviousVersion();
}
