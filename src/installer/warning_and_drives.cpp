// The warning and the drive choice: the backup warning, the program and data drive questions,
// the confirmation of the pair, and the refusal of a program and data pair on one floppy drive.
#include <cctype>
#include <string_view>

#include "installer/installer.h"
#include "machine/console.h"
#include "machine/keyboard.h"
#include "machine/timing.h"
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

// ---- Dialogs ----

constexpr DialogAttr kChosenDrive{0x0A, 0x0F};  // a drive answered, and the word it is asked for
constexpr DialogAttr kChoiceBar{0x71, 0x70};    // the line that asks for the choice

constexpr PromptPanel kWarningPanel{
    .rows = {{1, "**  WARNING  **  WARNING  **", {0xCF, 0x87}, 24, 33},  // blinking, centred in the box
             {3, "If you have previously been"},
             {4, "using  earlier  versions of"},
             {5, "Coinhaven.  You should have"},
             {6, "made a backup  of your data"},
             {7, "and program files..."},
             {9, "Do you want to proceed (Y/N)? "}},
    .answer = {9, 55},
};

constexpr PromptPanel kProgramDrivePanel{
    .rows = {{2, "Enter the drive you want to "},
             {3, "run Coinhaven program on "},
             {6, "Dual floppy systems select A:"},
             {8, " Enter your choice "}},
    .spans = {{3, 39, 45, kChosenDrive},  // program
              {8, 25, 42, kChoiceBar}},   // " Enter your choice" without its last blank
    .fields = {{8, 44, kChosenDrive}},    // the default answer
    .answer = {8, 44},
};

constexpr PromptPanel kDataDrivePanel{
    .rows = {{2, "Enter the drive you want to "},
             {3, "save Coinhaven data on"},
             {6, "Dual floppy systems select B:"},
             {8, " Enter your choice "}},
    .spans = {{3, 40, 43, kChosenDrive},  // data
              {8, 25, 42, kChoiceBar}},
    .fields = {{8, 44, kChosenDrive}},
    .answer = {8, 44},
};

constexpr PromptPanel kConfirmPanel{
    .rows = {{2, " Program Drive =      "}, {4, " Data Drive    =      "}, {6, "Is this correct (Y/N) ?", kChoiceBar}},
    .spans = {{2, 47, 48, kChosenDrive}, {4, 47, 48, kChosenDrive}},
    .fields = {{2, 47}, {4, 47}},  // the program drive, the data drive
    .answer = {6, 49},
};

// The drive editor: written over the confirmation in the canvas, then edited on the screen.
constexpr DialogAttr kEditText{0x47, 0x0F};
constexpr PromptPanel kDriveEditPanel{
    .rows = {{6, "Use cursor keys to select drive", kEditText},
             {7, "you wish to change.            ", kEditText},
             {9, " Hit Esc when done... ", kEditText}},
    // The lowest four rows of the body, on a colour display.
    .spans = {{6, 24, 56, kEditText, true},
              {7, 24, 56, kEditText, true},
              {8, 24, 56, kEditText, true},
              {9, 24, 56, kEditText, true}},
};
constexpr PromptSpan kEscWord{9, 30, 32, {0x0E, 0x0F}};
constexpr DialogAttr kEditedDrive{0x17, 0x0F};  // light grey on blue: panelBg on screenBg
constexpr DialogAttr kOtherDrive{0x0A, 0x70};
constexpr PromptField kEditedProgramDrive{2, 47, kEditedDrive};
constexpr PromptField kEditedDataDrive{4, 47, kEditedDrive};

constexpr FramedBox kSingleFloppyBox{
    .frame = {20, 14, 57, 23},
    .style = 2,
    .frameAttr = {0x0F, 0x0F},  // errorFg
    .cleared = true,
    .rows = {{15, " **** ERROR **** ", {0xCF, 0x8F}, 30},  // blinking errorFg on errorBg
             {17, "Single Floppy drive Installation", {0x0F, 0x0F}, 23},
             {18, "is not supported in this version", {0x0F, 0x0F}, 23},
             {19, "of Coinhaven Home Finance ......", {0x0F, 0x0F}, 23},
             {21, "      Hit \"Esc\" to Abort        ", {0x0E, 0x0F}, 23}},  // noticeFg
};

constexpr PromptPanel kFloppyDiskPanel{
    .rows = {{2, "Please insert the diskette you"},
             {3, "are going to use for Coinhaven"},
             {4, "program into drive B:"},
             {10, " Hit any key to continue "}},
    .spans = {{4, 25, 31, kChosenDrive},   // program
              {4, 44, 45, kPromptDrive},   // B:
              {10, 24, 50, kPromptBar}},   // the key line
};
constexpr PanelBox kFloppyDiskBox{24, 14, 58, 23};

constexpr std::uint8_t kEsc = 27;

// ---- Steps ----

bool IsDriveLetter(std::uint8_t key) { return key >= 'A' && key <= 'F'; }

std::uint8_t UpperKey(std::uint8_t key) { return static_cast<std::uint8_t>(std::toupper(key)); }

// The drive a key that is no drive letter falls back to. Only A to F can be installed to, so a
// start drive after F gives C:.
DriveSpec StartDriveDefault() {
    const char letter = DriveLetter(state.sourceDrive);
    if (letter >= 'A' && letter <= 'F') return std::string(1, letter) + ":";
    return "C:";
}

// Everything inside the title screen's outer frame but the title box, which now ends at row 12.
void ClearAroundTitleBox() {
    Canvas& canvas = *state.screenBuf;
    const auto ground = static_cast<std::uint8_t>(state.screenBg * 16);
    CanvasFill(canvas, 2, 2, 79, 2, ' ', ground);
    CanvasFill(canvas, 2, 3, 3, 11, ' ', ground);
    CanvasFill(canvas, 77, 3, 79, 11, ' ', ground);
    CanvasFill(canvas, 2, 12, 79, 24, ' ', ground);
    CanvasFrame(canvas, 4, 3, 76, 12, 2, 0x0F);
}

StepResult AskWarning() {
    ShowPanel(kPromptBox);
    DrawPromptPanel(kWarningPanel);
    PlaceAnswerCursor(kWarningPanel);
    WaitKey();
    PlaceAnswerCursor(kWarningPanel);
    ConsoleWriteChar(static_cast<char>(state.lastKey));
    Delay(100);
    if (state.lastKey == 'Y' || state.lastKey == 'y') return {};

    ClrScr();
    TextColor(state.noticeFg);
    TextBackground(0);
    GotoXY(5, 10);
    ConsoleWrite("Backup your data and program and data files at this time");
    GotoXY(5, 11);
    ConsoleWrite("and restart Install when ready.....");
    GotoXY(1, 13);
    return {StepEnd::UserStopped,
            {.words = "the backup warning was not answered Y, and the screen says \"Backup your data and program and "
                      "data files at this time and restart Install when ready.....\""}};
}

// One drive question.
DriveSpec AskDrive(const PromptPanel& panel, const DriveSpec& byDefault) {
    ShowPanel(kPromptBox);
    TextColor(state.inputFg);
    TextBackground(0);
    DrawPromptPanel(panel, {byDefault});
    PlaceAnswerCursor(panel);
    WaitKey();
    state.lastKey = UpperKey(state.lastKey);
    if (!IsDriveLetter(state.lastKey)) state.lastKey = static_cast<std::uint8_t>(DriveLetter(byDefault));
    DriveSpec drive = std::string(1, static_cast<char>(state.lastKey)) + ":";
    PlaceAnswerCursor(panel);
    ConsoleWrite(drive);
    Delay(200);
    return drive;
}

StepResult AskDataDrive() {
    for (;;) {
        const DriveSpec byDefault = StartDriveDefault() == "A:" ? DriveSpec("B:") : StartDriveDefault();
        state.dataDrive = AskDrive(kDataDrivePanel, byDefault);
        if (!IsSingleFloppyPair()) return {};
        if (StepResult refused = SingleFloppyError(); refused.Stopped()) return refused;
    }
}

StepResult ConfirmDrives() {
    for (;;) {
        ShowPanel(kPromptBox);
        DrawPromptPanel(kConfirmPanel, {state.programDrive, state.dataDrive});
        for (;;) {
            PlaceAnswerCursor(kConfirmPanel);
            WaitKey();
            state.lastKey = UpperKey(state.lastKey);
            PlaceAnswerCursor(kConfirmPanel);
            ConsoleWriteChar(static_cast<char>(state.lastKey));
            if (state.lastKey == 'N' || state.lastKey == 'Y') break;
            Beep(1200, 75, 1);
        }
        if (state.lastKey == 'N') EditDrives();
        Delay(200);
        if (!IsSingleFloppyPair()) return {};
        if (StepResult refused = SingleFloppyError(); refused.Stopped()) return refused;
    }
}

}  // namespace

// Two equal hard disk letters, such as C: and C:, are allowed, and so is A: with B:. The
// comparison is exact, so drives must be stored as an upper-case letter and a colon.
bool IsSingleFloppyPair() {
    return (state.programDrive == "A:" && state.dataDrive == "A:") ||
           (state.programDrive == "B:" && state.dataDrive == "B:");
}

StepResult SingleFloppyError() {
    ShowBox(kSingleFloppyBox);
    HideCursor();
    Beep(1200, 75, 1);
    AnimateLogoUntilKey();
    ReadKeyIntoLastKey();
    ShowCursor();
    if (state.lastKey != kEsc) return {};
    ClrScr();
    return {StepEnd::UserStopped,
            {.words = "Esc at the box \"Single Floppy drive Installation is not supported in this version\", with the "
                      "program and the data both on " + state.programDrive}};
}

void EditDrives() {
    HideCursor();
    DrawPromptPanel(kDriveEditPanel);
    RestoreScreen(*state.screenBuf);
    // From here the editor draws on the screen only; the canvas keeps the panel.
    ShowSpan(kEscWord);
    const auto spanOf = [](const PromptField& field, DialogAttr attr) {
        return PromptSpan{field.offset, field.column, static_cast<std::uint8_t>(field.column + 1), attr};
    };
    ShowSpan(spanOf(kEditedProgramDrive, kEditedDrive));
    PlaceCursorOn(kEditedProgramDrive);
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
            const PromptField& field = onProgram ? kEditedProgramDrive : kEditedDataDrive;
            const PromptField& other = onProgram ? kEditedDataDrive : kEditedProgramDrive;
            PlaceCursorOn(field);
            ShowSpan(spanOf(field, kEditedDrive));
            ShowSpan(spanOf(other, kOtherDrive));
            if (IsDriveLetter(state.lastKey)) {
                DriveSpec& drive = onProgram ? state.programDrive : state.dataDrive;
                drive = std::string(1, static_cast<char>(state.lastKey)) + ":";
                ShowFieldText(field, drive);
                PlaceCursorOn(field);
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
    HideCursor();
    ShowPanel(kFloppyDiskBox);
    DrawPromptPanel(kFloppyDiskPanel);
    WaitKey();
    // The new program diskette is always the one in drive B.
    const bool settings = FileIsThere("B:\\kh.Dta");
    const bool program = FileIsThere("B:\\Khaven\\kh.Com");
    state.oldVersionFound = settings || program;
}

StepResult WarningAndDrives() {
    ClearAroundTitleBox();
    if (StepResult refused = AskWarning(); refused.Stopped()) return refused;
    state.programDrive = AskDrive(kProgramDrivePanel, StartDriveDefault());
    if (StepResult refused = AskDataDrive(); refused.Stopped()) return refused;
    if (StepResult refused = ConfirmDrives(); refused.Stopped()) return refused;
    DetectPreviousVersion();
    return {};
}
