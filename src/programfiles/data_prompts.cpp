// The diskette prompts of the data set-up: four prompt panels with the spans that are
// repainted as highlights, and the swap that asks for a blank diskette in drive A.
#include "panels/panels.h"
#include "programfiles/programfiles.h"

const PromptPanel kProgramDiskSwapPanel{
    .rows = {{2, "Remove program diskette from "},
             {3, "drive B:"},
             {6, "Insert a blank diskette into"},
             {7, "drive B:"},
             {9, "Hit any key when Ready"}},
    .spans = {{3, 31, 32, kPromptDrive},   // the first "B:"
              {7, 31, 32, kPromptDrive},   // the second "B:"
              {2, 32, 38, kPromptHilite},  // program
              {6, 34, 38, kPromptHilite},  // blank
              {9, 24, 49, kPromptBar}},    // the key line
};

const PromptPanel kBlankDiskPanel{
    .rows = {{5, "Insert a blank diskette into"}, {6, "Drive B:"}, {9, "Hit any key when Ready"}},
    .spans = {{5, 34, 38, kPromptHilite},  // blank
              {9, 24, 49, kPromptBar},     // the key line
              {6, 31, 32, kPromptDrive}},  // the drive
    .fields = {{6, 31}},                   // over the "B:"
};

const PromptPanel kDistributionSwapPanel{
    .rows = {{2, "Remove distribution diskette"},
             {3, "from drive A:"},
             {5, "Insert a blank diskette into"},
             {6, "drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 32, 43, kPromptHilite},  // distribution
              {5, 34, 38, kPromptHilite},  // blank
              {6, 31, 32, kPromptDrive},   // "A:" of "drive A:"
              {3, 36, 37, kPromptDrive},   // "A:" of "from drive A:"
              {9, 24, 47, kPromptBar}},    // the key line, two columns shorter here
};

const PromptPanel kSampleDiskPanel{
    .rows = {{2, "Remove distribution diskette"},
             {3, "from drive A:"},
             {5, "Insert \"Sample Data\" diskette "},
             {6, "drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 32, 43, kPromptHilite},  // distribution
              {5, 32, 44, kPromptHilite},  // "Sample Data" with its quotes
              {9, 24, 49, kPromptBar},     // the key line
              {6, 31, 32, kPromptDrive},   // "A:" of "drive A:"
              {3, 36, 37, kPromptDrive}},  // "A:" of "from drive A:"
};

void AskBlankDiskInA() {
    DrawPromptPanel(kDistributionSwapPanel);
    // Shown also when the data goes to a hard disk (Esc at the sample prompt); nothing is
    // written to A then, so any diskette may stay there.
    if (DriveLetter(state.dataDrive) == 'A') {
        WaitForDiskette('A', DisketteWanted::Blank);
    } else {
        WaitKey();
    }
}
