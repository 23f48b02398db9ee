// The upgrade of a 4.0 installation's data: where the data lies and where it goes, the
// diskette prompts, the account list, every register file with its progress row, and in the
// work-area case the copy of the results onto a fresh diskette in drive A.
#include "conversion/conversion.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "panels/panels.h"
#include "screen/screen.h"

namespace {

enum class Situation {
    None,       // a drive pair the 4.0 data cannot be converted between
    Diskettes,  // 4.0 data on A:, 4.1 data onto a blank diskette in B:
    HardDisks,  // from the program drive's \Khaven\Data into the data drive's \Khaven\Khdata
    WorkArea,   // 4.0 data on A:, converted into the program drive's root, copied back to A:
};

// ---- Prompt panels ----

constexpr PromptPanel kDataDiskSwapPanel{
    .rows = {{2, "Remove the distribution disk"},
             {3, "from drive A:"},
             {5, "Install the diskette you have"},
             {6, "been using for Coinhaven data"},
             {7, "into Drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 36, 47, PromptRole::Hilite},  // distribution
              {3, 36, 37, PromptRole::Drive},
              {6, 40, 53, PromptRole::Hilite},  // Coinhaven data
              {7, 36, 37, PromptRole::Drive},
              {9, 24, 49, PromptRole::Bar}},
};
constexpr PromptPanel kDataDiskInsertPanel{
    .rows = {{4, "Insert the diskette you have"},
             {5, "been using for Coinhaven data"},
             {6, "into drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{5, 40, 53, PromptRole::Hilite}, {6, 36, 37, PromptRole::Drive}, {9, 24, 49, PromptRole::Bar}},
};
constexpr PromptPanel kProgramOutBlankInPanel{
    .rows = {{2, "Remove the program diskette"},
             {3, "from drive B:"},
             {5, "Insert a blank diskette into"},
             {6, "drive B:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 36, 42, PromptRole::Hilite},  // program
              {3, 36, 37, PromptRole::Drive},
              {5, 34, 38, PromptRole::Hilite},  // blank
              {6, 31, 32, PromptRole::Drive},
              {9, 24, 49, PromptRole::Bar}},
};
constexpr PromptPanel kBlankIntoBPanel{
    .rows = {{5, "Insert a blank diskette into"}, {6, "drive B:"}, {9, "Hit any key when Ready"}},
    .spans = {{5, 34, 38, PromptRole::Hilite}, {6, 31, 32, PromptRole::Drive}, {9, 24, 49, PromptRole::Bar}},
};
constexpr PromptPanel kCopyBackPanel{
    .rows = {{2, "Remove your old Coinhaven data"},
             {3, "diskette from drive A:"},
             {5, "Insert a blank diskette into"},
             {6, "drive A:"},
             {9, "Hit any key when ready"}},
    .spans = {{2, 37, 49, PromptRole::Hilite},  // old Coinhaven
              {3, 45, 46, PromptRole::Drive},
              {5, 34, 38, PromptRole::Hilite},  // blank
              {6, 31, 32, PromptRole::Drive},
              {9, 24, 49, PromptRole::Bar}},
};

// A prompt for a diskette to write the 4.1 data onto: shown until a key is pressed with one in
// drive that is neither the distribution nor a 4.0 data diskette.
void AskForBlank(const PromptPanel& panel, char drive) {
    ShowPanel(kPromptBox);
    DrawPromptPanel(panel);
    WaitForDiskette(drive, DisketteWanted::Blank);
}

// ---- Situation and directories ----

constexpr std::size_t kDirLength = 64;
constexpr int kProgressX1 = 23;
constexpr int kProgressX2 = 57;
constexpr std::uint8_t kProgressWidth = kProgressX2 - kProgressX1 + 1;
constexpr int kProgressRows = 9;
constexpr int kCopyPageNames = 18;
constexpr int kCopyColumnNames = 6;

// Indices into the account tables, in the order the 4.1 list groups them.
constexpr int kConversionOrder[kAccountTypes] = {kChk, kChg, kSav, kCsh};

std::string convertedFiles[kAccountTypes * kAccountSlots];

bool StartedFromA() { return DriveLetter(state.sourceDrive) == 'A'; }

// Shown until a key is pressed with a diskette in A that is neither the distribution nor a
// program diskette.
void AskForDataDiskette() {
    ShowPanel(kPromptBox);
    DrawPromptPanel(StartedFromA() ? kDataDiskSwapPanel : kDataDiskInsertPanel);
    WaitForDiskette('A', DisketteWanted::OldData);
}

// Asks for the diskettes the situation needs and returns it.
Situation ChooseSituation() {
    const char program = DriveLetter(state.programDrive);
    const char data = DriveLetter(state.dataDrive);
    if (data == 'B' && program == 'A') {
        AskForBlank(kProgramOutBlankInPanel, 'B');
        AskForDataDiskette();
        return Situation::Diskettes;
    }
    if (!IsHardDiskLetter(program)) return Situation::None;
    if (IsHardDiskLetter(data)) return Situation::HardDisks;
    AskForDataDiskette();
    if (data != 'B') return Situation::WorkArea;
    AskForBlank(kBlankIntoBPanel, 'B');
    return Situation::Diskettes;
}

// The 4.1 data directory on a hard disk; both levels are made when missing. A level that
// exists already fails to be made, which is no fault, so the result is dropped.
std::string MakeHardDiskTarget() {
    MakeDir(state.dataDrive + "\\Khaven");
    IoResult();
    MakeDir(state.dataDrive + "\\Khaven\\Khdata");
    IoResult();
    return state.dataDrive + "\\Khaven\\Khdata\\";
}

// ---- Progress ----

void ShowProgressPanel() {
    ShowPanel({kProgressX1, 14, kProgressX2, 22});
    RestoreScreen(*state.screenBuf);
}

void ShowProgressLine(std::string_view text, int row, std::uint8_t attr) {
    ScreenWrite('H', CenterString(text, kProgressWidth, ' '), kProgressX1,
                static_cast<std::uint8_t>(state.panelTop + row), attr);
}

// Converts one register file from sourceDir into targetDir, with its progress row.
void ConvertAccount(const std::string& sourceDir, const std::string& targetDir, const std::string& fileName,
                    const std::string& accountName, int row) {
    ShowProgressLine("Converting " + accountName, row, static_cast<std::uint8_t>(state.barAttr + 128));
    DataFile oldFile;
    DataFile newFile;
    // The new file's record 0 takes over the old one's bytes 8 onward, so open first.
    DataFileOpen(oldFile, sourceDir + fileName, kOldRegisterRecordSize);
    DataFileCreate(newFile, targetDir + fileName, kRegisterRecordSize);
    TextColor(state.noticeFg);
    TextBackground(0);
    ConvertRegisterFile(oldFile, newFile, static_cast<std::int16_t>(row));
    ShowProgressLine(accountName, row, state.hiliteAttr);
    DataFileCloseRaw(oldFile);
    DataFileClose(newFile);
}

// Converts every listed account whose register file exists; returns how many were.
int ConvertAccounts(DosFile& newList, const std::string& sourceDir, const std::string& targetDir) {
    int count = 0;
    int row = 1;
    state.hiliteAttr = static_cast<std::uint8_t>(state.progressBg * 16);
    for (const int type : kConversionOrder) {
        for (int slot = 0; slot < state.accountCounts[type]; ++slot) {
            const std::string name = RegisterFileName(type, slot);
            convertedFiles[count] = name;
            // Only a register that is not there is left out; one that is there but cannot be
            // opened stops the conversion at its open with the data-file report.
            if (!FileIsThere(sourceDir + name)) continue;
            ++count;
            WriteAccountEntry(newList, type, slot);
            ConvertAccount(sourceDir, targetDir, name, accountNames[type][slot], row);
            ++row;
            if (row > kProgressRows) {
                RestoreScreen(*state.screenBuf);
                row = 1;
            }
        }
    }
    return count;
}

// ---- Copy back ----

constexpr std::int16_t kDiskWriteError = 101;

// Copies one work-area file to drive A and removes it from the work area once the copy
// succeeded. False at a failure, whose report is then on the screen and its code in
// installError: the work-area file stays, so that a converted file is never lost, and a copy the
// diskette could not take in full is taken off it again.
bool CopyToDiskette(const std::string& workDir, const std::string& name) {
    const std::string source = workDir + name;
    const std::string target = "A:\\" + name;
    CopyFile(source, target);
    if (state.installError != 0) {
        if (state.installError == kDiskWriteError) {
            FileDelete(target);
            IoResult();
        }
        return false;
    }
    FileDelete(source);
    const std::uint16_t deleteResult = IoResult();
    if (deleteResult != 0) {
        state.installError = static_cast<std::int16_t>(deleteResult);
        ReportFileFailure(source, deleteResult);
        return false;
    }
    return true;
}

// The results onto a fresh diskette in A. It stops at the first failure, leaving its report on
// the screen: the next page of names would draw over it.
void CopyBack(const std::string& workDir, int count) {
    AskForBlank(kCopyBackPanel, 'A');
    if (!CopyToDiskette(workDir, kNewListName)) return;
    for (int i = 0; i < count; ++i) {
        const int onPage = i % kCopyPageNames;
        const int column = onPage < kCopyColumnNames ? 25 : onPage < 2 * kCopyColumnNames ? 35 : 45;
        const int row = state.panelTop + (i % kCopyColumnNames) + 3;
        if (onPage == 0) {
            ShowProgressPanel();
            ShowProgressLine("Copying Converted files to A:", 1, static_cast<std::uint8_t>(state.barAttr + 128));
        }
        const std::string& name = convertedFiles[i];
        if (!FileIsThere(workDir + name)) continue;
        ScreenWrite('H', name, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), state.barAttr);
        if (!CopyToDiskette(workDir, name)) return;
    }
}

}  // namespace

void ConvertData() {
    const Situation situation = ChooseSituation();
    std::string sourceDir;
    std::string targetDir;
    switch (situation) {
        case Situation::None:
            StopConversion("Coinhaven 4.0 data cannot be converted with the program on drive " +
                           state.programDrive + " and the data on drive " + state.dataDrive);
            return;
        case Situation::Diskettes:
            sourceDir = "A:";
            targetDir = "B:";
            break;
        case Situation::HardDisks:
            sourceDir = state.programDrive + "\\Khaven\\Data\\";
            targetDir = MakeHardDiskTarget();
            break;
        case Situation::WorkArea:
            sourceDir = "A:";
            targetDir = state.programDrive + "\\";
            break;
    }
    sourceDir = Cut(sourceDir, kDirLength);
    targetDir = Cut(targetDir, kDirLength);

    if (!FindAccountList(sourceDir)) return;
    ShowProgressPanel();
    SetPromptAttrs();
    TextReader oldList;
    TextOpenRead(oldList, sourceDir + kOldListName);
    const bool listFits = ConvertAccountList(oldList);
    TextCloseRead(oldList);
    if (!listFits) {
        RefuseAccountList(sourceDir);
        return;
    }
    DosFile newList;
    TextCreate(newList, targetDir + kNewListName);
    const int count = ConvertAccounts(newList, sourceDir, targetDir);
    FileClose(newList);
    state.installError = static_cast<std::int16_t>(IoResult());
    if (state.installError != 0) {
        // The list may not have reached the disk whole: nothing is copied or started on it.
        ReportFileFailure(targetDir + kNewListName, static_cast<std::uint16_t>(state.installError));
        return;
    }
    if (situation == Situation::WorkArea) CopyBack(targetDir, count);
}
