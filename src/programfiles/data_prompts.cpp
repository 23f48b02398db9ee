// The diskette prompts of the data set-up: four prompt panels with the spans that are
// repainted as highlights, and the swap that asks for a blank diskette in drive A.
#include "panels/panels.h"
#include "programfiles/programfiles.h"

const PromptPanel programDiskSwapPrompt{
    .rows = {{2, "Remove program diskette from "},
             {3, "drive B:"},
             {6, "Insert a blank diskette into"},
             {7, "drive B:"},
             {9, "Hit any key when Ready"}},
    .spans = {{3, 31, 32, PromptRole::Drive},   // the first "B:"
              {7, 31, 32, PromptRole::Drive},   // the second "B:"
              {2, 32, 38, PromptRole::Hilite},  // program
              {6, 34, 38, PromptRole::Hilite},  // blank
              {9, 24, 49, PromptRole::Bar}},    // the key line
};

const PromptPanel blankDiskPrompt{
    .rows = {{5, "Insert a blank diskette into"}, {6, "Drive B:"}, {9, "Hit any key when Ready"}},
    .spans = {{5, 34, 38, PromptRole::Hilite},  // blank
              {9, 24, 49, PromptRole::Bar},     // the key line
              {6, 31, 32, PromptRole::Drive}},  // the drive
    .drive = {6, 31},                           // over the "B:"
};

const PromptPanel distributionSwapPrompt{
    .rows = {{2, "Remove distribution diskette"},
             {3, "from drive A:"},
             {5, "Insert a blank diskette into"},
             {6, "drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 32, 43, PromptRole::Hilite},  // distribution
              {5, 34, 38, PromptRole::Hilite},  // blank
              {6, 31, 32, PromptRole::Drive},   // "A:" of "drive A:"
              {3, 36, 37, PromptRole::Drive},   // "A:" of "from drive A:"
              {9, 24, 47, PromptRole::Bar}},    // the key line, two columns shorter here
};

const PromptPanel sampleDiskPrompt{
    .rows = {{2, "Remove distribution diskette"},
             {3, "from drive A:"},
             {5, "Insert \"Sample Data\" diskette "},
             {6, "drive A:"},
             {9, "Hit any key when Ready"}},
    .spans = {{2, 32, 43, PromptRole::Hilite},  // distribution
              {5, 32, 44, PromptRole::Hilite},  // "Sample Data" with its quotes
              {9, 24, 49, PromptRole::Bar},     // the key line
              {6, 31, 32, PromptRole::Drive},   // "A:" of "drive A:"
              {3, 36, 37, PromptRole::Drive}},  // "A:" of "from drive A:"
};

void AskBlankDiskInA() {
    DrawPromptPanel(distributionSwapPrompt);
    // Shown also when the data goes to a hard disk (Esc at the sample prompt); nothing is
    // written to A then, so any diskette may stay there.
    if (DriveLetter(state.dataDrive) == 'A') {
        WaitForDiskette('A', DisketteWanted::Blank);
    } else {
        WaitKey();
    }
}
