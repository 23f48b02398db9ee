// Program installation: the check for the 4.0 program, the removal of earlier program files,
// the copy of the new program files, and the data of a first installation. A phase that can
// stop the installation returns what it came to (StepResult, screen/screen.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "installstate/install_state.h"
#include "panels/panels.h"
#include "screen/screen.h"

struct RegisterRecord;

void CheckOldProgram();
// Deletes the earlier program files, all but the 4.0 program file of an upgrade: that one goes
// only with RemoveUpgradeMark, once the data is converted.
void EraseOldProgram();
// Copies "Kh.exe" and "Kh.ovr", both whatever becomes of the first; fails when either copy did,
// with the report of the last that failed on the screen.
StepResult CopyProgramFiles();
// Deletes the 4.0 program file of an upgrade whose data is converted: from the program
// directory on a hard disk, from the program diskette in drive A on diskettes; a read-only one
// is made writable first. One that stays all the same is reported on row 10 and fails the step.
StepResult RemoveUpgradeMark();

// The files of earlier program versions, in the order they are looked for and listed.
constexpr int kOldProgramFileCount = 10;
extern const std::array<std::string_view, kOldProgramFileCount> oldProgramFiles;

// The data set-up of a first installation: sample data or an empty account list. Fails when a
// data file could not be copied or an account list that is there could not be opened.
StepResult SetUpData();

// ---- The inner operations of SetUpData and the work variables they share ----

// Where the data goes, as decided from the drives.
enum DataSetupCase : std::int16_t {
    kCaseUndecided = 0,
    kCaseBlankInB = 1,        // a blank diskette in drive B
    kCaseThroughProgram = 2,  // a blank diskette in A while install runs from A: temporary copies
    kCaseHardDisk = 3,        // dataDrive\Khaven\KHdata
    kCaseBlankInA = 4,        // a blank diskette in A, install running from another drive
};

struct DataSetupWork {
    std::int16_t dataSetupCase = kCaseUndecided;
    std::string dataTarget;  // the data location of the current step, at most 64 characters
    bool sampleWanted = false;
    bool secondPass = false;       // copying the temporary copies on to drive A
};
extern DataSetupWork dataSetup;

constexpr int kDataFileCount = 4;
extern const std::array<std::string_view, kDataFileCount> dataFileNames;  // index 1..4 is [0]..[3]

// Draws the distribution-swap prompt into the canvas over what it holds and waits for a key;
// when the data goes onto drive A, until the diskette there is a blank one (WaitForDiskette).
void AskBlankDiskInA();
// Creates dataTarget\Acts.dat empty (an existing one is emptied).
void CreateEmptyAccountList();
// The copy panel's title, straight onto the screen.
void ShowDataCopyTitle();
// Lists data file index (1 to 4) and copies it.
StepResult CopyDataFile(int index);

// ---- Prompt panels of the data set-up ----

extern const PromptPanel kProgramDiskSwapPanel;   // program diskette out of B, a blank one in
extern const PromptPanel kBlankDiskPanel;         // a blank diskette into the drive it is drawn with
extern const PromptPanel kDistributionSwapPanel;  // distribution diskette out of A, a blank one in
extern const PromptPanel kSampleDiskPanel;        // distribution diskette out of A, "Sample Data" in

// ---- The sample register's end marker ----

// Dates the first entry (0 to 5) holding the end marker, or entry 6 when none does, with the
// year and month of today and day 0. Returns the entry stamped.
int StampEndMarker(RegisterRecord& record, const DosDay& today);
// The same on the 323 bytes of a stored register record, changing no other byte.
void PatchEndMarkerDate(std::uint8_t* bytes, const DosDay& today);
// Stamps the last record in use of the register file name with state.today.
void StampSampleRegister(std::string_view name);
