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
    .spans = {{2, 36, 47, kPromptHilite},  // distribution
              {3, 36, 37, kPromptDrive},
              {6, 40, 53, kPromptHilite},  // Coinhaven data
              {7, 36, 37, kPromptDrive},
              {9, 24, 49, kPromptBar}},
};
constexpr PromptPanel kDataDiskInsertPanel{
    .rows = {{4, "Insert the diskette you have"},
             {5, "been using for Coinhaven data"},
             {6, "into drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{5, 40, 53, kPromptHilite}, {6, 36, 37, kPromptDrive}, {9, 24, 49, kPromptBar}},
};
constexpr PromptPanel kProgramOutBlankInPanel{
    .rows = {{2, "Remove the program diskette"},
             {3, "from drive B:"},
             {5, "Insert a blank diskette into"},
             {6, "drive B:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 36, 42, kPromptHilite},  // program
              {3, 36, 37, kPromptDrive},
              {5, 34, 38, kPromptHilite},  // blank
              {6, 31, 32, kPromptDrive},
              {9, 24, 49, kPromptBar}},
};
constexpr PromptPanel kBlankIntoBPanel{
    .rows = {{5, "Insert a blank diskette into"}, {6, "drive B:"}, {9, "Hit any key when Ready"}},
    .spans = {{5, 34, 38, kPromptHilite}, {6, 31, 32, kPromptDrive}, {9, 24, 49, kPromptBar}},
};
constexpr PromptPanel kCopyBackPanel{
    .rows = {{2, "Remove your old Coinhaven data"},
             {3, "diskette from drive A:"},
             {5, "Insert a blank diskette into"},
             {6, "drive A:"},
             {9, "Hit any key when ready"}},
    .spans = {{2, 37, 49, kPromptHilite},  // old Coinhaven
              {3, 45, 46, kPromptDrive},
              {5, 34, 38, kPromptHilite},  // blank
              {6, 31, 32, kPromptDrive},
              {9, 24, 49, kPromptBar}},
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

// ---- The progress panel ----

// One line for each register: blinking while it is converted, then on the progress colour
// (progressBg); the title of the copy back blinks as well. Each is centred across the box.
constexpr PanelBox kProgressBox{23, 14, 57, 22};
constexpr std::uint8_t kProgressWidth = 57 - 23 + 1;
constexpr PanelLine kBlinkingLine{23, kProgressWidth, kProgressTitle};
constexpr PanelLine kConvertedLine{23, kProgressWidth, {0x20, 0x70}};
constexpr int kProgressRows = 9;
// The names copied back to A:, six to a column, three columns to a page.
constexpr int kCopyPageNames = 18;
constexpr PanelList kCopiedBack{25, 3, 6, 10, kPromptBar};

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
    ShowPanel(kProgressBox);
    RestoreScreen(*state.screenBuf);
}

// Converts one register file from sourceDir into targetDir, with its progress row.
void ConvertAccount(const std::string& sourceDir, const std::string& targetDir, const std::string& fileName,
                    const std::string& accountName, int row) {
    ShowPanelLine(kBlinkingLine, "Converting " + accountName, static_cast<std::int16_t>(row));
    DataFile oldFile;
    DataFile newFile;
    // The new file's record 0 takes over the old one's bytes 8 onward, so open first.
    DataFileOpen(oldFile, sourceDir + fileName, kOldRegisterRecordSize);
    DataFileCreate(newFile, targetDir + fileName, kRegisterRecordSize);
    TextColor(state.noticeFg);
    TextBackground(0);
    ConvertRegisterFile(oldFile, newFile, static_cast<std::int16_t>(row));
    ShowPanelLine(kConvertedLine, accountName, static_cast<std::int16_t>(row));
    DataFileCloseRaw(oldFile);
    DataFileClose(newFile);
}

// Converts every listed account whose register file exists; returns how many were.
int ConvertAccounts(DosFile& newList, const std::string& sourceDir, const std::string& targetDir) {
    int count = 0;
    int row = 1;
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
// succeeded. Fails at a failure, whose report is then on the screen: the work-area file stays,
// so that a converted file is never lost, and a copy the diskette could not take in full is
// taken off it again.
StepResult CopyToDiskette(const std::string& workDir, const std::string& name) {
    const std::string source = workDir + name;
    const std::string target = "A:\\" + name;
    if (StepResult copied = CopyFile(source, target); copied.Stopped()) {
        if (copied.lastScreen.code == kDiskWriteError) {
            FileDelete(target);
            IoResult();
        }
        return copied;
    }
    FileDelete(source);
    if (const std::uint16_t code = IoResult(); code != 0) return ReportFileFailure(source, code);
    return {};
}

// The results onto a fresh diskette in A. It stops at the first failure, leaving its report on
// the screen: the next page of names would draw over it.
StepResult CopyBack(const std::string& workDir, int count) {
    AskForBlank(kCopyBackPanel, 'A');
    if (StepResult copied = CopyToDiskette(workDir, kNewListName); copied.Stopped()) return copied;
    for (int i = 0; i < count; ++i) {
        const int onPage = i % kCopyPageNames;
        if (onPage == 0) {
            ShowProgressPanel();
            ShowPanelLine(kBlinkingLine, "Copying Converted files to A:", 1);
        }
        const std::string& name = convertedFiles[i];
        if (!FileIsThere(workDir + name)) continue;
        ShowListed(kCopiedBack, onPage, name);
        if (StepResult copied = CopyToDiskette(workDir, name); copied.Stopped()) return copied;
    }
    return {};
}

}  // namespace

StepResult ConvertData() {
    const Situation situation = ChooseSituation();
    std::string sourceDir;
    std::string targetDir;
    switch (situation) {
        case Situation::None:
            return StopConversion("Coinhaven 4.0 data cannot be converted with the program on drive " +
                                  state.programDrive + " and the data on drive " + state.dataDrive);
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

    if (StepResult found = FindAccountList(sourceDir); found.Stopped()) return found;
    ShowProgressPanel();
    TextReader oldList;
    TextOpenRead(oldList, sourceDir + kOldListName);
    const bool listFits = ConvertAccountList(oldList);
    TextCloseRead(oldList);
    if (!listFits) return RefuseAccountList(sourceDir);
    DosFile newList;
    TextCreate(newList, targetDir + kNewListName);
    const int count = ConvertAccounts(newList, sourceDir, targetDir);
    FileClose(newList);
    // The list may not have reached the disk whole: nothing is copied or started on it.
    if (const std::uint16_t code = IoResult(); code != 0) return ReportFileFailure(targetDir + kNewListName, code);
    if (situation == Situation::WorkArea) return CopyBack(targetDir, count);
    return {};
}
