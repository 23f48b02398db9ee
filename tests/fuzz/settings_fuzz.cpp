// Any bytes as DOSPC_ settings, one NAME=VALUE a line, read and then booted with. Host paths
// (the drives, the screen and trace files) are taken beneath a scratch tree of our own, so
// that nothing outside it is ever looked at or opened. A refused setting is named in its
// error; an accepted one holds exactly what its text says.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "machine/core.h"
#include "machine/text.h"
#include "support/host_files.h"

namespace {

using fuzz::Require;

// Directories and files the settings may name: drives with a little tree, a file that is no
// diskette image, an existing output file.
struct SettingsTree {
    SettingsTree() {
        hostfiles::Write(dir.path() + "/c/KHAVEN/DATA/Accts.dat", "");
        hostfiles::Write(dir.path() + "/d/readme.txt", "d");
        hostfiles::Write(dir.path() + "/a1/Kh.exe", "");
        hostfiles::Write(dir.path() + "/a2/.keep", "");
        hostfiles::Write(dir.path() + "/file", "not a directory");
        hostfiles::Write(dir.path() + "/trace.txt", "");
    }
    fuzz::ScratchDirectory dir{"settings-fuzz"};
};

const fuzz::ScratchDirectory& Tree() {
    static const SettingsTree tree;
    return tree.dir;
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t end = text.find(separator);
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

bool NamesHostPath(const std::string& name) {
    return (name.size() == 7 && name.starts_with("DOSPC_") && name[6] >= 'A' && name[6] <= 'Z') ||
           name == "DOSPC_SCREEN" || name == "DOSPC_TRACE" || name == "DOSPC_DISKETTES" || name == "DOSPC_DOSBOX_CONF";
}

// A path beneath the tree; false for one that could climb out of it.
bool BeneathTree(std::string& path) {
    if (path.empty()) return true;
    for (const std::string& part : Split(path, '/')) {
        if (part == "..") return false;
    }
    path = Tree().path() + "/" + path;
    return true;
}

bool ReadSettings(std::string_view text, std::map<std::string, std::string>& values) {
    for (const std::string& line : Split(text, '\n')) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (NamesHostPath(name)) {
            // A and B take a list of diskettes, and so does the box.
            const bool list = name == "DOSPC_A" || name == "DOSPC_B" || name == "DOSPC_DISKETTES";
            std::string mapped;
            for (std::string& part : list ? Split(value, ':') : std::vector<std::string>{value}) {
                if (!BeneathTree(part)) return false;
                mapped += (mapped.empty() ? "" : ":") + part;
            }
            value = mapped;
        }
        values[name] = value;
    }
    return true;
}

std::string WithoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CheckDate(const std::string& text, const DosDate& date) {
    using namespace std::chrono;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04u-%02u-%02u", date.year, date.month, date.day);
    Require(text == expected, "the date is the one given");
    const year_month_day day{year{date.year}, month{date.month}, std::chrono::day{date.day}};
    Require(day.ok(), "the date exists");
    Require(weekday{sys_days{day}}.c_encoding() == date.dayOfWeek, "the day of the week");
}

void CheckAccepted(const std::map<std::string, std::string>& values, const MachineSettings& settings) {
    Require(settings.raw == values, "every setting is kept as given");
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const std::string name = std::string("DOSPC_") + static_cast<char>('A' + drive);
        // A box of diskettes maps the two diskette drives.
        const bool boxed = drive < 2 && !settings.box.empty();
        Require(settings.mapped[drive] == (values.contains(name) || boxed), "a drive is mapped when it is named");
        for (const std::string& dir : settings.drives[drive]) {
            Require((dir.empty() && drive < 2) || IsDirectory(dir) || IsRegularFile(dir),
                    "a drive is a directory or a diskette image");
        }
        const auto free = values.find("DOSPC_FREE_" + std::string(1, static_cast<char>('A' + drive)));
        if (free != values.end()) {
            Require(settings.freeBytes[drive] && std::to_string(*settings.freeBytes[drive]) ==
                                                     WithoutLeadingZeros(free->second),
                    "the free bytes are the number given");
        }
    }
    if (const auto date = values.find("DOSPC_DATE"); date != values.end()) {
        Require(settings.date.has_value(), "a date given is taken");
        CheckDate(date->second, *settings.date);
    }
    const auto faults = values.find("DOSPC_FAULT");
    if (faults == values.end() || faults->second.empty()) {
        Require(settings.faults.empty(), "no failures are injected unless given");
    } else {
        const std::vector<std::string> items = Split(faults->second, ',');
        Require(items.size() == settings.faults.size(), "one failure for each item");
        for (std::size_t i = 0; i < items.size(); ++i) {
            // OP or OP@NAME, whose NAME may hold a drive's colon, then N and CODE.
            std::vector<std::string> fields = Split(items[i], ':');
            Require(fields.size() >= 3, "a failure has its three parts");
            const std::string code = fields.back();
            fields.pop_back();
            const std::string call = fields.back();
            fields.pop_back();
            std::string head = fields[0];
            for (std::size_t f = 1; f < fields.size(); ++f) head += ":" + fields[f];
            const std::size_t at = head.find('@');
            const FaultRule& rule = settings.faults[i];
            Require(std::string_view(kFaultOpNames[rule.op]) == head.substr(0, at), "the failure's operation");
            if (at == std::string::npos) {
                Require(rule.name.empty(), "a failure without a name counts every call");
            } else {
                std::string name = UpperAscii(head.substr(at + 1));
                for (char& ch : name) ch = ch == '/' ? '\\' : ch;
                Require(rule.name == name && !name.empty() && name.back() != '\\', "the failure's name");
            }
            Require(std::to_string(rule.call) == WithoutLeadingZeros(call), "the failure's call number");
            if (code == "cut") {
                Require(rule.cut, "a power cut is taken as one");
            } else {
                Require(!rule.cut && std::to_string(rule.code) == WithoutLeadingZeros(code), "the failure's code");
            }
        }
    }
    Require(settings.scripted == values.contains("DOSPC_KEYS"), "a key script chooses the scripted host");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::map<std::string, std::string> values;
    if (!ReadSettings(std::string_view(reinterpret_cast<const char*>(data), size), values)) return 0;

    MachineSettings settings;
    std::string error;
    if (!ParseSettings(values, settings, error)) {
        bool named = false;
        // Named as it is, control characters shown escaped, so that the message stays one line.
        for (const auto& [name, value] : values) named = named || error.starts_with(Escaped(name) + ": ");
        Require(error.find_first_of("\r\n") == std::string::npos, "the error is one line");
        Require(named, "a refused setting is named first in its error");
        return 0;
    }
    CheckAccepted(values, settings);

    // The trace would leave a new file for every name tried; the boot is the same without it.
    settings.traceFile.clear();
    if (!BootMachine(settings, ConsoleKind::Stream, StartRule::Required, error)) {
        Require(error.starts_with("DOSPC_START: ") || error.starts_with("DOSPC_A .. DOSPC_Z: "),
                "only the start directory, or no drive at all, can fail the boot");
        return 0;
    }
    Require(DosGetDrive() >= 0 && TheMachine().drives[DosGetDrive()].mapped, "the start drive is mapped");
    return 0;
}
