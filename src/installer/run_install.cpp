// The main sequence of install: start-up, the phases in their fixed order, the settings file
// carried into the program directory, the hand-off file, and the start of the finance program.
#include <algorithm>

#include "conversion/conversion.h"
#include "installer/installer.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "panels/panels.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

namespace {

constexpr int kRealExponent = 0;  // byte 0 of a Real48: the exponent, 0 for the value zero
constexpr int kRealSignByte = 5;  // bit 7 of byte 5: the sign
constexpr std::uint8_t kSignBit = 0x80;

constexpr Real48 kRealZero{0, 0, 0, 0, 0, 0};
constexpr Real48 kRealFour{0x83, 0, 0, 0, 0, 0};

bool IsNegative(const Real48& value) { return (value[kRealSignByte] & kSignBit) != 0 && value[kRealExponent] != 0; }

void DecodeSettings(const std::uint8_t* bytes, SettingsRecord& settings) {
    std::copy(bytes, bytes + 6, settings.firstValue.begin());
    std::copy(bytes + 6, bytes + 12, settings.secondValue.begin());
}

void EncodeSettings(const SettingsRecord& settings, std::uint8_t* bytes) {
    std::copy(settings.firstValue.begin(), settings.firstValue.end(), bytes);
    std::copy(settings.secondValue.begin(), settings.secondValue.end(), bytes + 6);
}

// Creates name in the current directory holding exactly bytes; any failure is a run-time error.
void WriteOneRecordFile(const char* name, const std::uint8_t* bytes, std::uint32_t size) {
    DosFile file;
    FileCreate(file, name);
    CheckIoResult();
    const std::uint32_t written = FileWrite(file, bytes, size);
    CheckIoResult();
    if (written != size) RunError(101);
    FileClose(file);
    CheckIoResult();
}

constexpr PromptPanel kProgramDiskettePanel{
    .rows = {{2, "Insert new program diskette"}, {3, "into drive A:"}, {9, " Hit any key when ready "}},
    .spans = {{2, 32, 42, kPromptHilite},  // "new program"
              {3, 36, 37, kPromptDrive},   // "A:"
              {9, 24, 48, kPromptBar}},    // the key prompt and the cell left of it
};

// Drawn into the same panel when the data diskette is asked for too.
constexpr PromptPanel kOldDataDiskettePanel{
    .rows = {{5, "Insert Coinhaven 4.0 data disk"}, {6, "into drive "}},
    .spans = {{5, 46, 49, kPromptHilite},  // "data"
              {6, 36, 37, kPromptDrive}},  // the data drive
    .fields = {{6, 36}},
};

// The box over the cleared screen when the finance program could not be started or ended with
// a return code other than 0; its two texts go through the console in errorFg on errorBg.
constexpr DialogAttr kStartFailureText{0x4F, 0x0F};
constexpr FramedBox StartFailureBox(std::string_view first, std::string_view second) {
    return {.frame = {9, 14, 43, 17},
            .style = 2,
            .frameAttr = kStartFailureText,
            .rows = {{15, first, kStartFailureText, 10}, {16, second, kStartFailureText, 10}},
            .rowsThroughConsole = true};
}
constexpr FramedBox kNoStartBox =
    StartFailureBox(" Not enough memory to execute... ", " Type KH <Return> to continue    ");
constexpr FramedBox kReturnCodeBox =
    StartFailureBox("  Check your Config.sys file on  ", "  Your \"BOOT\" Disk for Files=20  ");

void ShowProgramDiskettePanel() {
    ShowPanel(kPromptBox);
    DrawPromptPanel(kProgramDiskettePanel);
    // A previous installation without the 4.0 program: its data diskette is asked for too.
    if (state.oldVersionFound && !state.oldProgramFound) DrawPromptPanel(kOldDataDiskettePanel, {state.dataDrive});
    // The settings and the hand-off file are written onto this diskette and the program started
    // from it: a data diskette left in the drive must not receive them.
    WaitForDiskette('A', DisketteWanted::Program);
}

StepResult RunDataPhase() {
    if (!state.oldVersionFound) return SetUpData();
    if (state.oldProgramFound) return ConvertData();
    return {};
}

// The phases from the warning to the data, in their order, up to the first that stops.
StepResult RunPhases() {
    if (StepResult stop = WarningAndDrives(); stop.Stopped()) return stop;
    CheckOldProgram();
    EraseOldProgram();
    RestoreScreen(*state.screenBuf);
    ReadSettings();
    if (StepResult stop = CopyProgramFiles(); stop.Stopped()) return stop;
    if (StepResult stop = RunDataPhase(); stop.Stopped()) return stop;
    if (state.programDrive == "A:") ShowProgramDiskettePanel();
    // The data is converted: from now on the installation no longer counts as a 4.0 one. Where
    // it still would, nothing is handed over: the next run converts the 4.0 data again.
    if (state.oldProgramFound) return RemoveUpgradeMark();
    return {};
}

void StartFinanceProgram() {
    TextBackground(0);
    ClrScr();
    const std::uint16_t startError = ExecProgram("kh.exe");
    const std::uint16_t returnCode = startError == 0 ? ChildReturnCode() : 0;
    if (startError != 0) {
        ShowBox(kNoStartBox);
    } else if (returnCode != 0) {
        ShowBox(kReturnCodeBox);
    }
}

}  // namespace

std::int16_t GetCurrentDrive() { return static_cast<std::int16_t>(DosGetDrive() + 1); }

void ReadToday() {
    const DosDate date = GetDate();
    state.today.year = date.year;
    state.today.month = date.month;
    state.today.day = date.day;
}

void MakeNonPositive(Real48& value) {
    if (value[kRealExponent] == 0) {
        value[kRealSignByte] &= static_cast<std::uint8_t>(~kSignBit);
    } else {
        value[kRealSignByte] |= kSignBit;
    }
}

void ReadSettings() {
    DosFile file;
    FileOpen(file, "Kh.dta", OpenAccess::ReadWrite);
    if (IoResult() != 0) {
        state.settings.firstValue = kRealZero;
        state.settings.secondValue = kRealFour;
    } else {
        std::uint8_t bytes[kSettingsRecordSize];
        const std::uint32_t got = FileRead(file, bytes, kSettingsRecordSize);
        CheckIoResult();
        if (got != kSettingsRecordSize) RunError(100);
        FileClose(file);
        CheckIoResult();
        DecodeSettings(bytes, state.settings);
        if (IsNegative(state.settings.secondValue)) MakeNonPositive(state.settings.firstValue);
    }
    MakeNonPositive(state.settings.secondValue);
}

void BuildHandoff() {
    state.handoff.fill(0);
    state.handoff[kHandoffColorDisplay] = state.colorMode ? 1 : 0;
    const std::string path = Cut(state.dataPath, kHandoffPathMax);
    state.handoff[kHandoffPathLength] = static_cast<std::uint8_t>(path.size());
    std::copy(path.begin(), path.end(), state.handoff.begin() + kHandoffPathChars);
}

void RunInstall() {
    state.accountCounts.fill(0);
    state.oldProgramFound = false;
    ReadToday();
    state.colorMode = false;
    TextColor(7);
    TextBackground(0);
    ClrScr();
    state.heapMark = HeapMark();
    state.screenBuf = static_cast<Canvas*>(HeapAlloc(sizeof(Canvas)));
    state.currentDrive = GetCurrentDrive();
    state.sourceDrive = std::string(1, static_cast<char>(state.currentDrive + 64)) + ":";

    TitleScreen();
    SetColorScheme();
    if (const StepResult stop = RunPhases(); stop.Stopped()) {
        // An orderly end: the message of the phase that stopped stays on the screen.
        TellLastScreen(stop.lastScreen);
        ShowCursor();
        HeapRelease(state.heapMark);
        Halt(0);
    }

    const std::string programDir = DriveLetter(state.programDrive) >= 'C' ? "\\KHaven" : "\\";
    HeapRelease(state.heapMark);
    state.screenBuf = nullptr;
    ShowCursor();
    ChangeDir(state.programDrive + programDir);
    CheckIoResult();

    std::uint8_t settings[kSettingsRecordSize];
    EncodeSettings(state.settings, settings);
    WriteOneRecordFile("Kh.dta", settings, kSettingsRecordSize);

    // Data on a hard disk lives in \Khaven\khdata of its drive, whichever drive holds the program.
    state.dataPath = IsHardDiskLetter(DriveLetter(state.dataDrive)) ? state.dataDrive + "\\Khaven\\khdata\\"
                                                                     : state.dataDrive + "\\";
    BuildHandoff();
    WriteOneRecordFile("1a.tmp", state.handoff.data(), kHandoffRecordSize);

    StartFinanceProgram();
    ShowCursor();
    ConsoleWrite("\r\n\r\n");
    Halt(0);
}
