// The data of a first installation: the sample-data question, the four drive situations with
// their diskette prompts, an empty account list or the sample files copied and dated, and the
// two passes through temporary copies when the data diskette replaces the installer's in A.
#include <cctype>

#include "machine/console.h"
#include "machine/dos.h"
#include "machine/timing.h"
#include "panels/panels.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

DataSetupWork dataSetup;

const std::array<std::string_view, kDataFileCount> dataFileNames{"Acts.dat", "Chk0.dta", "Chk0.nte", "Chk0.Spl"};

namespace {

constexpr std::size_t kMaxPathLength = 64;
constexpr std::size_t kLabelWidth = 9;
constexpr std::uint8_t kEsc = 27;
constexpr int kSampleRegister = 2;  // "Chk0.dta"

// The one-question panel, in a box of its own: its row is row 17 on either display.
constexpr PanelBox kQuestionBox{20, 16, 60, 18};
constexpr PromptPanel kQuestionPanel{
    .rows = {{17, "Do you want sample data files (Y/N) ?  ", kPanelText, 21}},
    .answer = {17, 59},
    .screenRows = true,
};

// The copy panel: its title across the box, each file on a row of its own.
constexpr PanelBox kCopyBox{23, 14, 58, 22};
constexpr PanelLine kCopyTitle{23, 36, kProgressTitle};
constexpr PanelList kCopiedFiles{26, 3, kDataFileCount, 0, kPromptBar};

void Alert() { Beep(1200, 75, 1); }

std::uint8_t UpperKey() { return static_cast<std::uint8_t>(std::toupper(state.lastKey)); }

char DataLetter() { return DriveLetter(state.dataDrive); }

void SetTarget(std::string target) { dataSetup.dataTarget = Cut(std::move(target), kMaxPathLength); }

// Asks until the answer is Y or N, echoing each key in the input colour.
void AskForSampleData() {
    ShowCursor();
    dataSetup.dataSetupCase = kCaseUndecided;
    do {
        ShowPanel(kQuestionBox);
        RestoreScreen(*state.screenBuf);
        DrawPromptPanel(kQuestionPanel);
        PlaceAnswerCursor(kQuestionPanel);
        WaitKey();
        TextColor(state.inputFg);
        TextBackground(0);
        ConsoleWriteChar(static_cast<char>(UpperKey()));
        if (UpperKey() != 'Y' && UpperKey() != 'N') Alert();
        Delay(100);
    } while (UpperKey() != 'Y' && UpperKey() != 'N');
    dataSetup.sampleWanted = UpperKey() == 'Y';
    HideCursor();
}

// Shows the prompt that fits the drives and decides the case. False when the phase is over:
// no sample data for a diskette in A while the installer itself runs from A.
bool PrepareDataDisk() {
    const bool floppyProgram = !IsHardDiskLetter(DriveLetter(state.programDrive));
    if (DataLetter() == 'B') {
        ShowPanel(kPromptBox);
        if (floppyProgram) {
            DrawPromptPanel(kProgramDiskSwapPanel);
        } else {
            DrawPromptPanel(kBlankDiskPanel, {"B:"});
        }
        dataSetup.dataSetupCase = kCaseBlankInB;
        WaitForDiskette('B', DisketteWanted::Blank);
    } else if (DataLetter() == 'A' && DriveLetter(state.sourceDrive) == 'A') {
        ShowPanel(kPromptBox);
        if (!dataSetup.sampleWanted) {
            AskBlankDiskInA();
            SetTarget("A:");
            CreateEmptyAccountList();  // the diskette just put in is a blank one
            return false;
        }
        dataSetup.dataSetupCase = kCaseThroughProgram;
    } else if (DataLetter() == 'A') {
        ShowPanel(kPromptBox);
        DrawPromptPanel(kBlankDiskPanel, {"A:"});
        dataSetup.dataSetupCase = kCaseBlankInA;
        WaitForDiskette('A', DisketteWanted::Blank);
    } else {
        dataSetup.dataSetupCase = kCaseHardDisk;
    }
    return true;
}

void ChooseDataTarget() {
    switch (dataSetup.dataSetupCase) {
        case kCaseBlankInB: SetTarget("B:"); break;
        case kCaseThroughProgram: SetTarget(state.programDrive); break;
        case kCaseBlankInA: SetTarget("A:"); break;
        default: {
            // Both levels are made when missing; an existing directory is no obstacle, and a
            // missing one stops the first write into it.
            MakeDir(state.dataDrive + "\\Khaven");
            IoResult();
            SetTarget(state.dataDrive + "\\Khaven\\KHdata");
            MakeDir(dataSetup.dataTarget);
            IoResult();
            break;
        }
    }
}

// An empty account list unless one is there already. On the diskette just put into A while the
// installer runs from A there is nothing to keep: that diskette was asked for blank. Only a list
// that is not there is created; one that is there but does not open (read-only, a passing drive
// error) ends the phase with its report: created over, it would lose every account.
StepResult EmptyDataUnlessPresent() {
    if (dataSetup.dataSetupCase == kCaseThroughProgram) {
        SetTarget("A:");
        CreateEmptyAccountList();
        return {};
    }
    const std::string list = dataSetup.dataTarget + "\\Acts.dat";
    switch (const std::uint16_t code = FileOpenCode(list)) {
        case kDosOk: return {};
        case kDosFileNotFound:
        case kDosPathNotFound:
        case kDosInvalidDrive: CreateEmptyAccountList(); return {};  // no drive: the create fails
        default: return ReportFileFailure(list, code);
    }
}

// Looks for the sample files in the installer's directory, asking for the "Sample Data"
// diskette while they are missing. False when the user gave up with Esc.
bool FindSampleFiles() {
    ShowPanel(kPromptBox);
    if (FileExists("Acts.dat")) return true;
    DrawPromptPanel(kSampleDiskPanel);
    do {
        Alert();
        WaitKey();
    } while (!FileExists("Acts.dat") && state.lastKey != kEsc);
    return state.lastKey != kEsc;
}

StepResult GiveUpSampleData() {
    ShowPanel(kPromptBox);
    AskBlankDiskInA();
    Alert();
    return EmptyDataUnlessPresent();
}

void ShowCopyPanel() {
    ShowPanel(kCopyBox);
    RestoreScreen(*state.screenBuf);
    ShowDataCopyTitle();
}

// From the installer's directory into dataTarget; the sample register is dated on arrival.
// Fails at the first copy that does.
StepResult CopySampleFiles() {
    ShowCopyPanel();
    SetTarget(dataSetup.dataTarget + "\\");
    for (int i = 1; i <= kDataFileCount; ++i) {
        // A file that is not there is skipped and its row stays empty; one that is there but
        // cannot be opened is copied, and its failure reported, rather than left out unseen.
        if (!FileIsThere(dataFileNames[i - 1])) continue;
        if (StepResult copied = CopyDataFile(i); copied.Stopped()) return copied;
        if (i == kSampleRegister) StampSampleRegister(dataSetup.dataTarget + "Chk0.dta");
    }
    return {};
}

// From the temporary copies on the program drive to the diskette in A, each temporary copy
// removed once it has reached A. The blank diskette is asked for also when the sample files
// came from the distribution itself, which would otherwise be the diskette written.
StepResult CopyTemporaryFilesToA() {
    AskBlankDiskInA();  // over the empty copy panel
    Alert();
    dataSetup.dataSetupCase = kCaseBlankInA;  // this pass carries the title of a copy to A
    dataSetup.secondPass = true;
    ShowCopyPanel();
    for (int i = 1; i <= kDataFileCount; ++i) {
        if (StepResult copied = CopyDataFile(i); copied.Stopped()) return copied;
        FileDelete(dataSetup.dataTarget + std::string(dataFileNames[i - 1]));
        IoResult();  // a temporary copy left behind is not reported
    }
    return {};
}

}  // namespace

void CreateEmptyAccountList() {
    DosFile file;
    FileCreate(file, Cut(dataSetup.dataTarget + "\\Acts.dat", kMaxPathLength));
    CheckIoResult();
    FileClose(file);
    CheckIoResult();
}

void ShowDataCopyTitle() {
    const std::string title = dataSetup.dataSetupCase == kCaseThroughProgram
                                  ? "Creating Temp work Files on drive " + state.programDrive
                                  : std::string("Copying new Coinhaven 4.1 Data Files");
    ShowPanelLine(kCopyTitle, title, 1);
}

StepResult CopyDataFile(int index) {
    const std::string name(dataFileNames[index - 1]);
    std::string label = name;
    if (label.size() < kLabelWidth) label += ' ';
    ShowListed(kCopiedFiles, index - 1, label);
    if (dataSetup.secondPass) return CopyFile(dataSetup.dataTarget + name, "a:\\" + name);
    return CopyFile(name, dataSetup.dataTarget + name);
}

StepResult SetUpData() {
    dataSetup = DataSetupWork{};
    AskForSampleData();
    if (!PrepareDataDisk()) return {};
    ChooseDataTarget();
    if (!dataSetup.sampleWanted) return EmptyDataUnlessPresent();
    if (!FindSampleFiles()) return GiveUpSampleData();
    if (StepResult copied = CopySampleFiles(); copied.Stopped()) return copied;
    if (dataSetup.dataSetupCase == kCaseThroughProgram) return CopyTemporaryFilesToA();
    return {};
}
