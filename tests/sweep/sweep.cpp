// The failure sweep's machinery: trees of files, the user who answers each prompt, the
// reference run and the checks after every run.
#include "sweep/sweep.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace sweep {
namespace {

constexpr int kScriptUsedUp = 250;
constexpr int kMostAnswers = 12;  // more prompts than any scenario shows

// A prompt the user answers: the text that tells it, and the diskette it wants in which drive
// (drive 0: the sample-data question, answered as the scenario says).
struct PromptAnswer {
    const char* text;
    char drive;
    Role role;
};

// The more particular texts first: the sample prompt also says "Remove distribution diskette",
// and the program-diskette prompt of a previous installation also names the data diskette.
const PromptAnswer kPrompts[] = {
    {"Do you want sample data files", 0, Role::NewData},
    {"Insert \"Sample Data\" diskette", 'A', Role::Sample},
    {"Remove your old Coinhaven data", 'A', Role::NewData},
    {"been using for Coinhaven data", 'A', Role::OldData},
    {"Insert new program diskette", 'A', Role::Program},
    {"program into drive B:", 'B', Role::Program},
    {"Remove distribution diskette", 'A', Role::NewData},
    {"Remove the program diskette", 'B', Role::NewData},
    {"Remove program diskette from", 'B', Role::NewData},
    {"Insert a blank diskette into\nDrive B:", 'B', Role::NewData},
    {"Insert a blank diskette into\ndrive B:", 'B', Role::NewData},
    {"Insert a blank diskette into\ndrive A:", 'A', Role::NewData},
    {"Insert a blank diskette into\nDrive A:", 'A', Role::NewData},
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The text of the prompt panel's rows, each trimmed, one a line.
std::string PanelText(const RunResult& run) {
    std::string text;
    for (int y = 14; y <= 23; ++y) {
        std::string row = run.RowText(y);
        const std::size_t first = row.find_first_not_of(" \xB3\xBA\xDB\xB1");
        row = first == std::string::npos ? "" : row.substr(first);
        const std::size_t last = row.find_last_not_of(" \xB3\xBA\xDB\xB1\xDC\xDF");
        text += (last == std::string::npos ? "" : row.substr(0, last + 1)) + "\n";
    }
    return text;
}

// The diskettes in A and B as the machine swaps them: the next of the drive's list, passing
// by the one the other drive holds, which is never in both drives at once.
class DisketteDrives {
public:
    explicit DisketteDrives(const Settings& settings) {
        for (int drive = 0; drive < 2; ++drive) {
            const auto setting = settings.find(std::string("DOSPC_") + static_cast<char>('A' + drive));
            if (setting != settings.end()) lists_[drive] = Split(setting->second, ':');
            in_[drive] = -1;
            if (!lists_[drive].empty()) InsertFrom(drive, 0);
        }
    }

    // The swaps of a key script so far, in their order.
    void Replay(const std::string& keys) {
        for (std::size_t at = keys.find("<swap:"); at != std::string::npos; at = keys.find("<swap:", at + 1)) {
            Swap(keys[at + 6] - 'A');
        }
    }

    void Swap(int drive) {
        if (!lists_[drive].empty()) InsertFrom(drive, in_[drive] + 1);
    }
    std::string Holds(int drive) const { return in_[drive] < 0 ? "" : lists_[drive][in_[drive]]; }
    std::size_t Count(int drive) const { return lists_[drive].size(); }

private:
    void InsertFrom(int drive, int from) {
        const int count = static_cast<int>(lists_[drive].size());
        in_[drive] = -1;
        for (int step = 0; step < count && in_[drive] < 0; ++step) {
            const int at = (from + step) % count;
            const std::string& diskette = lists_[drive][at];
            if (diskette.empty() || diskette != Holds(1 - drive)) in_[drive] = at;
        }
    }

    std::vector<std::string> lists_[2];
    int in_[2] = {-1, -1};  // the entry in the drive, -1 for none
};

// The key script's answer to the prompt the run stopped at: the swaps that bring the wanted
// diskette into its drive (the other drive lets go of it first), then a key. "" when the run
// did not stop at a prompt it can answer.
std::string Answer(const Scenario& scenario, const TempDrives& drives, const Settings& settings,
                   const std::string& keys, const RunResult& run) {
    const std::string panel = PanelText(run);
    for (const PromptAnswer& prompt : kPrompts) {
        if (panel.find(prompt.text) == std::string::npos) continue;
        if (prompt.drive == 0) return scenario.sampleAnswer;
        std::string answer;
        // A previous installation without the 4.0 program asks for its data diskette in B too.
        std::vector<std::pair<char, Role>> wanted{{prompt.drive, prompt.role}};
        if (prompt.role == Role::Program && panel.find("data disk\ninto drive B:") != std::string::npos) {
            wanted.push_back({'B', Role::NewData});
        }
        DisketteDrives inDrives(settings);
        inDrives.Replay(keys);
        for (const auto& [letter, role] : wanted) {
            // A diskette the scenario does not have: the user presses a key as it stands (the
            // prompt may be asking again after a passing failure).
            const auto folder = scenario.diskettes.find(role);
            if (folder == scenario.diskettes.end()) continue;
            const int drive = letter - 'A';
            if (inDrives.Count(drive) == 0) return "";
            const std::string want = drives.Path(folder->second);
            for (const int from : {1 - drive, drive}) {
                const std::string tag = std::string("<swap:") + static_cast<char>('A' + from) + ">";
                for (std::size_t k = 0; k <= inDrives.Count(from); ++k) {
                    if ((inDrives.Holds(from) == want) == (from == drive)) break;
                    answer += tag;
                    inDrives.Swap(from);
                }
            }
            if (inDrives.Holds(drive) != want) return "";
        }
        return answer + "x";
    }
    return "";
}

void CopyTree(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The part of a tree that a name of Scenario::kept or ::handedOver covers: that file, everything
// below that folder, or with "/*" the files directly in the folder.
Tree Part(const Tree& tree, const std::string& name) {
    Tree part;
    const bool direct = name.size() > 2 && name.compare(name.size() - 2, 2, "/*") == 0;
    const std::string folder = direct ? name.substr(0, name.size() - 1) : name + "/";
    for (const auto& [path, bytes] : tree) {
        const bool inside = path.compare(0, folder.size(), folder) == 0;
        if (path == name || (inside && (!direct || path.find('/', folder.size()) == std::string::npos))) {
            part[path] = bytes;
        }
    }
    return part;
}

// Names the first path where two trees differ.
std::string Difference(const Tree& expected, const Tree& found) {
    for (const auto& [path, bytes] : expected) {
        const auto it = found.find(path);
        if (it == found.end()) return path + " is missing";
        if (it->second != bytes) return path + " differs";
    }
    for (const auto& [path, bytes] : found) {
        if (!expected.count(path)) return path + " is new";
    }
    return "";
}

bool HasText(const RunResult& run, const std::string& text) {
    for (int y = 1; y <= 25; ++y) {
        if (run.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
}

// How install ended when it started nothing: "" when with a message or a documented code.
std::string InstallEnd(const RunResult& run) {
    if (run.exitCode == 0) {
        // The reports of Can't Find, CopyFile and the conversion clear the screen and write row 10.
        for (int y = 1; y < 10; ++y) {
            if (!run.RowText(y).empty()) return "ended with 0 and no message on a cleared screen";
        }
        return run.RowText(10).empty() ? "ended with 0 and an empty screen" : "";
    }
    if (run.exitCode == 1) return HasText(run, "Coinhaven I/O error") ? "" : "ended with 1 without the report";
    if (run.exitCode >= 2 && run.exitCode <= 162) {
        char text[32];
        std::snprintf(text, sizeof text, "Runtime error %03d at", run.exitCode);
        return HasText(run, text) ? "" : "ended with " + std::to_string(run.exitCode) + " without its run-time error";
    }
    return "ended with " + std::to_string(run.exitCode);
}

std::string KhfilesEnd(const RunResult& run) {
    if (run.exitCode == 0 && run.out.find("CONFIG.SYS") != std::string::npos) return "";
    if (run.exitCode == 1 && run.out.find("Error") != std::string::npos) return "";
    return "ended with " + std::to_string(run.exitCode) + " without its message";
}

std::vector<std::string> Kept(const Scenario& scenario, const Reference& reference, const Tree& now) {
    std::vector<std::string> problems;
    for (const std::string& name : scenario.kept) {
        const std::string difference = Difference(Part(reference.before, name), Part(now, name));
        if (!difference.empty()) problems.push_back("changed what must stay: " + difference);
    }
    return problems;
}

}  // namespace

Tree ReadTree(const std::string& dir) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            tree[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
        }
    }
    return tree;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

const std::vector<FaultKind>& FaultKinds(const Scenario& scenario) {
    // install fails a critical error without asking; khfiles would ask Abort, Retry, Fail?, so
    // it gets the plain DOS codes of a read and a write fault.
    static const std::vector<FaultKind> install = {
        {"open", "5"},    {"create", "5"},   {"read", "161"},  {"write", "160"}, {"seek", "156"},
        {"close", "160"}, {"delete", "5"},   {"mkdir", "5"},   {"chdir", "3"},   {"exec", "8"},
        {"rename", "5"},  {"attrib", "5"},   {"length", "6"},
    };
    static const std::vector<FaultKind> khfiles = {
        {"open", "5"},   {"create", "5"}, {"read", "30"},  {"write", "29"}, {"seek", "25"},
        {"close", "29"}, {"delete", "5"}, {"mkdir", "5"},  {"chdir", "3"},  {"exec", "8"},
        {"rename", "5"},
    };
    return scenario.program == KHFILES_PROGRAM ? khfiles : install;
}

RunResult RunAsUser(const Scenario& scenario, const TempDrives& drives, const Settings& settings,
                    const Settings& extra) {
    Settings all = settings;
    for (const auto& [name, value] : extra) all[name] = value;
    const std::string saved = drives.root + ".saved";
    CopyTree(drives.root, saved);
    std::string keys = scenario.answers;
    RunResult run;
    for (int round = 0; round < kMostAnswers; ++round) {
        run = RunProgram(scenario.program, all, keys, drives.Path("OUTSIDE"));
        if (run.exitCode != kScriptUsedUp) break;
        const std::string answer = Answer(scenario, drives, settings, keys, run);
        if (answer.empty()) break;
        keys += answer;
        CopyTree(saved, drives.root);
    }
    fs::remove_all(saved);
    return run;
}

void CopyMadeDrives(const Reference& reference, const TempDrives& drives) {
    for (const auto& entry : fs::directory_iterator(reference.made.root)) {
        fs::copy(entry.path(), drives.Path(entry.path().filename().string()),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

RunResult MakeReference(const Scenario& scenario, Reference& reference) {
    scenario.make(reference.made);
    reference.made.Drive("OUTSIDE");
    WriteFile(reference.made.Path("OUTSIDE/NOTES.TXT"), "a file of the user's, outside the drives\r\n");
    reference.before = ReadTree(reference.made.root);
    TempDrives drives;
    CopyMadeDrives(reference, drives);
    const RunResult run = RunAsUser(scenario, drives, scenario.settings(drives));
    reference.after = ReadTree(drives.root);
    return run;
}

std::vector<std::string> CheckKept(const Scenario& scenario, const Reference& reference, const TempDrives& drives) {
    return Kept(scenario, reference, ReadTree(drives.root));
}

std::vector<std::string> CheckRun(const Scenario& scenario, const Reference& reference, const TempDrives& drives,
                                  const RunResult& run) {
    const Tree now = ReadTree(drives.root);
    std::vector<std::string> problems = Kept(scenario, reference, now);
    for (const std::string& name : scenario.beforeOrAfter) {
        const Tree part = Part(now, name);
        if (part != Part(reference.before, name) && part != Part(reference.after, name)) {
            problems.push_back(name + " is neither as before nor as after an undisturbed run");
        }
    }
    if (run.trace.find("start kh.exe") != std::string::npos) {
        for (const std::string& name : scenario.handedOver) {
            const std::string difference = Difference(Part(reference.after, name), Part(now, name));
            if (!difference.empty()) problems.push_back("started the finance program, but " + difference);
        }
        return problems;
    }
    const std::string end = scenario.program == KHFILES_PROGRAM ? KhfilesEnd(run) : InstallEnd(run);
    if (!end.empty()) problems.push_back(end);
    return problems;
}

int Stride() {
    if (std::getenv("SWEEP_FULL")) return 1;
    const char* stride = std::getenv("SWEEP_STRIDE");
    const int value = stride ? std::atoi(stride) : 1;
    return value > 0 ? value : 1;
}

}  // namespace sweep
