// The words of the drive status: the row below the screen (the drives on the left, then the
// diskettes of the box that are in no drive, the diskette keys on the right), and the same in one
// line for the terminal's title, where a terminal of 25 rows has no row for it. A row too narrow
// gives up the least useful words first, a step at a time (kSteps), before any drive is cut: host
// folders by their last name, the keys in their short form ("[Shift-]F11/F12"), "(ro)" for
// "(protected)", and only then the diskettes' places in their lists (or the box); then the box.
#include <algorithm>
#include <optional>

#include "machine/terminal/terminal.h"

namespace {

constexpr std::string_view kCut = "...";
constexpr std::size_t kGap = 2;  // blanks between two drives, and between the drives and the keys

enum class Form {
    Full,        // "A: dist 1/3", hard disks with their host directory, "(protected)"
    FolderName,  // hard disks by the last name of their host directory
    Compact,     // and "(ro)" for a protected drive
    Shortest,    // and no place in the list
};

// The forms of the row, longest first: the drives' form, and the keys in brief or in full.
struct Step {
    Form form;
    bool briefKeys;
};
constexpr Step kSteps[] = {
    {Form::Full, false}, {Form::FolderName, false}, {Form::FolderName, true}, {Form::Compact, true},
    {Form::Shortest, true},
};

std::string DriveText(const DriveView& drive, Form form) {
    std::string text = std::string(1, drive.letter) + ":";
    if (drive.diskette) {
        text += " " + (drive.name.empty() ? std::string("(empty)") : drive.name);
        if (drive.count > 1 && form != Form::Shortest) {
            text += " " + std::to_string(drive.inserted) + "/" + std::to_string(drive.count);
        }
    } else {
        text += " " + (form == Form::Full ? drive.name : drive.folder);
    }
    if (drive.writeProtected) text += form >= Form::Compact ? " (ro)" : " (protected)";
    return text;
}

std::string DrivesText(const std::vector<DriveView>& drives, Form form) {
    std::string text;
    for (const DriveView& drive : drives) {
        if (!text.empty()) text += std::string(kGap, ' ');
        text += DriveText(drive, form);
    }
    return text;
}

// The diskettes of the box that are in no drive, in its order: "box: data40 blank1"; "" when each
// is in a drive, or there is no box.
std::string BoxText(const std::vector<BoxView>& box) {
    std::string text;
    for (const BoxView& diskette : box) {
        if (diskette.drive == 0) text += (text.empty() ? "box: " : " ") + diskette.name;
    }
    return text;
}

// The shortest form cut after its last whole drive, marked.
std::string CutDrives(const std::vector<DriveView>& drives, std::size_t room) {
    const std::string text = DrivesText(drives, Form::Shortest);
    const std::size_t keep = room > kCut.size() ? room - kCut.size() : 0;
    std::size_t end = text.rfind(std::string(kGap, ' '), keep);
    if (end == std::string::npos || end == 0) end = keep;
    return text.substr(0, end) + std::string(kCut.substr(0, std::min(kCut.size(), room)));
}

}  // namespace

std::string DisketteKeysText(const std::vector<DriveView>& drives, bool brief) {
    bool a = false;
    bool b = false;
    for (const DriveView& drive : drives) {
        a = a || (drive.diskette && drive.letter == 'A');
        b = b || (drive.diskette && drive.letter == 'B');
    }
    if (a && b) return brief ? "[Shift-]F11/F12: swap A:/B:" : "F11/F12 or Shift-F11/F12: swap A:/B:";
    if (a) return brief ? "[Shift-]F11: swap A:" : "F11 or Shift-F11: swap A:";
    if (b) return brief ? "[Shift-]F12: swap B:" : "F12 or Shift-F12: swap B:";
    return {};
}

std::string StatusRowText(const std::vector<DriveView>& drives, int width, const std::vector<BoxView>& box) {
    const std::size_t total = static_cast<std::size_t>(std::max(width, 0));
    const std::string boxText = BoxText(box);
    std::string keys;
    std::size_t room = 0;
    std::optional<std::string> fitted;
    // With the box first, in every step; then without it.
    for (const bool withBox : {true, false}) {
        if (withBox && boxText.empty()) continue;
        for (const Step& step : kSteps) {
            keys = DisketteKeysText(drives, step.briefKeys);
            if (!keys.empty()) keys += " ";
            if (keys.size() > total) keys.resize(total);
            // One blank before the drives, and the gap before the keys when there are keys.
            const std::size_t frame = 1 + (keys.empty() ? 0 : kGap);
            room = total - keys.size() > frame ? total - keys.size() - frame : 0;
            std::string text = DrivesText(drives, step.form);
            if (withBox) text += std::string(kGap, ' ') + boxText;
            if (text.size() <= room) {
                fitted = std::move(text);
                break;
            }
        }
        if (fitted) break;
    }
    std::string left = " " + (fitted ? *fitted : CutDrives(drives, room));
    left.resize(total - keys.size(), ' ');
    return left + keys;
}

std::string TitleText(const std::vector<DriveView>& drives, const std::vector<BoxView>& box) {
    std::string title = DrivesText(drives, Form::FolderName);
    if (const std::string boxText = BoxText(box); !boxText.empty()) title += std::string(kGap, ' ') + boxText;
    const std::string keys = DisketteKeysText(drives);
    if (!keys.empty()) title += " | " + keys;
    return title;
}
