// Any bytes as a DOSBox configuration. Whatever it holds, the drives are letters A: to Z:, each
// once, in the order of their lines, a list only for A: and B:; every line of [autoexec] is a
// drive or left with its number; the sections kept for the emulator never open an [autoexec] of
// their own. HOME is a scratch folder, so that ~ leads nowhere real; a DOS path on a folder drive
// lists that folder, and nothing more is ever looked at.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "machine/dosbox_conf.h"
#include "machine/text.h"

namespace {

using fuzz::Require;

const fuzz::ScratchDirectory& Home() {
    static const fuzz::ScratchDirectory home("dosbox-conf-fuzz");
    return home;
}

// Whether a line opens the [autoexec] section, as the reader tells sections.
bool OpensAutoexec(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] != '[') return false;
    const std::size_t close = line.find(']', first);
    std::string name(line.substr(first + 1, close == std::string_view::npos ? std::string_view::npos : close - first - 1));
    const std::size_t start = name.find_first_not_of(" \t\r");
    const std::size_t end = name.find_last_not_of(" \t\r");
    name = start == std::string::npos ? "" : name.substr(start, end - start + 1);
    return close != std::string_view::npos && SameIgnoringCase(name, "autoexec");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setenv("HOME", Home().path().c_str(), 1);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DosboxConf conf = ReadDosboxConf(text);

    bool seen[26] = {};
    int lastLine = 0;
    for (const ConfDrive& drive : conf.drives) {
        Require(drive.letter >= 'A' && drive.letter <= 'Z', "a drive is a letter A to Z");
        Require(!seen[drive.letter - 'A'], "each letter once");
        seen[drive.letter - 'A'] = true;
        Require(drive.line > lastLine, "the drives in the order of their lines");
        lastLine = drive.line;
        Require(!drive.paths.empty(), "a drive has its folder or image");
        Require(drive.paths.size() == 1 || (drive.image && drive.letter <= 'B'), "a list only for A: and B:");
        Require(!(drive.cdrom && drive.image), "a CD-ROM drive is a folder");
        Require(!drive.text.empty() && drive.text.find('\n') == std::string::npos, "the line as written, one line");
    }
    lastLine = 0;
    for (const ConfLine& line : conf.left) {
        Require(line.line > lastLine, "the lines left in their order");
        lastLine = line.line;
        Require(!line.text.empty() && line.text.find('\n') == std::string::npos, "a line left is one line");
    }
    std::string_view sections = conf.sections;
    Require(sections.size() <= text.size() + 1, "the sections are no more than the text");
    while (!sections.empty()) {
        const std::size_t end = sections.find('\n');
        Require(!OpensAutoexec(sections.substr(0, end)), "the sections open no [autoexec]");
        sections.remove_prefix(end == std::string_view::npos ? sections.size() : end + 1);
    }
    return 0;
}
