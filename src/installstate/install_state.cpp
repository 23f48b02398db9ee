// The one InstallState of the run and the small helpers that read it.
#include "installstate/install_state.h"

#include <cctype>

InstallState state;

void SetColorScheme() {
    // colour display, then monochrome
    state.errorFg = 15;
    state.panelBg = 7;
    state.screenBg = state.colorMode ? 1 : 0;
    state.inputFg = state.colorMode ? 10 : 15;
    state.errorBg = state.colorMode ? 4 : 0;
    state.noticeFg = state.colorMode ? 14 : 15;
    state.progressBg = state.colorMode ? 2 : 7;
}

char DriveLetter(const DriveSpec& drive) {
    if (drive.empty()) return '\0';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
}

bool IsHardDiskLetter(char letter) { return letter >= 'C' && letter <= 'F'; }

std::string Cut(std::string text, std::size_t maximum) {
    if (text.size() > maximum) text.resize(maximum);
    return text;
}
