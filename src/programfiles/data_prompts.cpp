// The diskette prompts of the data set-up: four tables of eight rows with the spans that are
// repainted as highlights, and the drawing of one of them into the canvas.
#include "installer/installer.h"
#include "programfiles/programfiles.h"
#include "screen/screen.h"

namespace {

constexpr int kTextColumn = 25;
constexpr int kBlankDriveColumn = 31;
constexpr int kBlankDriveOffset = 6;

constexpr PromptSpan kProgramDiskSwapSpans[]{
    {3, 31, 32, PromptRole::Drive},   // "B:" of row 2
    {7, 31, 32, PromptRole::Drive},   // "B:" of row 6
    {2, 32, 38, PromptRole::Hilite},  // program
    {6, 34, 38, PromptRole::Hilite},  // blank
    {9, 24, 49, PromptRole::Bar},     // the key line
};

constexpr PromptSpan kBlankDiskSpans[]{
    {5, 34, 38, PromptRole::Hilite},  // blank
    {9, 24, 49, PromptRole::Bar},     // the key line
    {6, 31, 32, PromptRole::Drive},   // the drive of row 5
};

constexpr PromptSpan kDistributionSwapSpans[]{
    {2, 32, 43, PromptRole::Hilite},  // distribution
    {5, 34, 38, PromptRole::Hilite},  // blank
    {6, 31, 32, PromptRole::Drive},   // "A:" of row 5
    {3, 36, 37, PromptRole::Drive},   // "A:" of row 2
    {9, 24, 47, PromptRole::Bar},     // the key line, two columns shorter here
};

constexpr PromptSpan kSampleDiskSpans[]{
    {2, 32, 43, PromptRole::Hilite},  // distribution
    {5, 32, 44, PromptRole::Hilite},  // "Sample Data" with its quotes
    {9, 24, 49, PromptRole::Bar},     // the key line
    {6, 31, 32, PromptRole::Drive},   // "A:" of row 5
    {3, 36, 37, PromptRole::Drive},   // "A:" of row 2
};

const PromptTable kProgramDiskSwap{
    {"Remove program diskette from ", "drive B:", "", "", "Insert a blank diskette into", "drive B:", "",
     "Hit any key when Ready"},
    kProgramDiskSwapSpans,
};

const PromptTable kBlankDisk{
    {"", "", "", "Insert a blank diskette into", "Drive B:", "", "", "Hit any key when Ready"},
    kBlankDiskSpans,
};

const PromptTable kDistributionSwap{
    {"Remove distribution diskette", "from drive A:", "", "Insert a blank diskette into", "drive A:", "", "",
     "Hit any key when Ready"},
    kDistributionSwapSpans,
};

const PromptTable kSampleDisk{
    {"Remove distribution diskette", "from drive A:", "", "Insert \"Sample Data\" diskette ", "drive A:", "", "",
     "Hit any key when Ready"},
    kSampleDiskSpans,
};

}  // namespace

const PromptTable& PromptTableOf(Prompt prompt) {
    switch (prompt) {
        case Prompt::ProgramDiskSwap: return kProgramDiskSwap;
        case Prompt::BlankDisk: return kBlankDisk;
        case Prompt::DistributionSwap: return kDistributionSwap;
        case Prompt::SampleDisk: return kSampleDisk;
    }
    return kBlankDisk;
}

void DrawPrompt(Prompt prompt, std::string_view driveText) {
    Canvas& canvas = *state.screenBuf;
    const PromptTable& table = PromptTableOf(prompt);
    const std::uint8_t text = state.panelBg * 16;  // black on the panel colour
    for (std::size_t row = 1; row <= table.rows.size(); ++row) {
        const std::string_view line = table.rows[row - 1];
        if (!line.empty()) CanvasWrite(canvas, 'H', line, kTextColumn, state.panelTop + 1 + row, text);
    }
    if (prompt == Prompt::BlankDisk) {
        CanvasWrite(canvas, 'H', driveText, kBlankDriveColumn, state.panelTop + kBlankDriveOffset, text);
    }
    PaintPromptSpans(table.spans);
}

void AskBlankDiskInA() {
    DrawPrompt(Prompt::DistributionSwap);
    WaitKey();
}
