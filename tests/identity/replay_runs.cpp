// The byte-identity replayer: every kept scenario run (scenario/kept_runs.h) made twice, once
// with the binaries of a reference build and once with those of the current build, each time on
// a fresh copy of the drives it was kept with and at the same place, so that paths in its output
// are the same; then what the two runs left is compared: exit code, standard output, standard
// error, and every file of the run's folder (the drives, the screen dump, the trace).
//
//   replay_runs [--jobs N] KEEP WORK REFERENCE_BUILD CURRENT_BUILD
//
// A build is a folder with the programs in it (install, or khinstall, and khfiles). WORK gets a
// folder of its own for each job. The runs get a clock that stands still (fixed_time.cpp), and
// the six random characters of what the machine names with them are left out of the comparison.
// When two runs differ, the current build's run is made once more: what differs between those
// two as well changes from run to run by itself (a test's stand-in that writes process ids) and
// is told apart, not counted. Each mismatch is told in a few lines; the last line counts the
// runs compared and the mismatches. Exit code 0 when all were identical, 1 when not, 2 for a
// usage error.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "scenario/kept_runs.h"
#include "scenario/spawn.h"
#include "support/host_files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kShownLength = 160;  // of a line that differs
constexpr int kScreenColumns = 80;

// One entry of a run's folder: its kind, its permission bits, and its bytes (a link: its target).
struct Entry {
    fs::file_type kind = fs::file_type::none;
    fs::perms perms = fs::perms::none;
    std::string bytes;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

// What one run left.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    Tree files;
};

Tree ReadTree(const std::string& folder) {
    Tree tree;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = item.symlink_status();
        Entry entry{status.type(), status.permissions(), {}};
        if (entry.kind == fs::file_type::regular) entry.bytes = hostfiles::Read(item.path().string());
        if (entry.kind == fs::file_type::symlink) entry.bytes = fs::read_symlink(item.path()).string();
        tree[item.path().lexically_relative(folder).string()] = entry;
    }
    return tree;
}

// The program of a role in a build; install goes by khinstall in builds that name it so.
std::string Program(const std::string& build, const std::string& role) {
    if (role == "install" && fs::exists(build + "/khinstall")) return build + "/khinstall";
    return build + "/" + role;
}

// Makes the run in slot with the program of build: at SLOT/run, its program at SLOT/bin/ROLE.
Outcome Replay(const KeptRun& run, const std::string& keep, const std::string& slot, const std::string& build) {
    const std::string place = slot + "/run";
    fs::remove_all(place);
    fs::create_directories(place + "/scratch");
    for (std::size_t i = 0; i < run.drives.size(); ++i) {
        CopyHostTree(keep + "/drives/" + run.drives[i], place + "/d" + std::to_string(i));
    }
    // Both builds' programs are started from the same path, so that nothing they say of
    // themselves differs for that.
    const std::string program = slot + "/bin/" + run.role;
    fs::create_directories(slot + "/bin");
    fs::remove(program);
    std::error_code linked;
    fs::create_hard_link(Program(build, run.role), program, linked);
    if (linked) fs::copy_file(Program(build, run.role), program);

    std::vector<std::string> argv{program};
    for (std::size_t i = 1; i < run.argv.size(); ++i) argv.push_back(PlaceRun(run.argv[i], place));
    std::vector<std::string> env;
    for (const std::string& var : run.env) env.push_back(PlaceRun(var, place));
    env.push_back("LD_PRELOAD=" FIXED_TIME_LIBRARY);
    Outcome outcome;
    outcome.exitCode = Spawn(argv, env, slot + "/stdout", slot + "/stderr", PlaceRun(run.dir, place));
    outcome.out = hostfiles::Read(slot + "/stdout");
    outcome.err = hostfiles::Read(slot + "/stderr");
    outcome.files = ReadTree(place);
    return outcome;
}

std::string Shown(std::string text) {
    if (text.size() > kShownLength) text = text.substr(0, kShownLength) + "...";
    for (char& ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20) ch = '.';
    }
    return text;
}

// Where two texts part: the first line that differs, in both.
std::string TextDifference(const std::string& reference, const std::string& current) {
    std::size_t from = 0;
    for (int line = 1;; ++line) {
        const std::size_t endR = reference.find('\n', from);
        const std::size_t endC = current.find('\n', from);
        const std::string r = reference.substr(from, endR == std::string::npos ? std::string::npos : endR - from);
        const std::string c = current.substr(from, endC == std::string::npos ? std::string::npos : endC - from);
        if (r != c || endR != endC) {
            return "line " + std::to_string(line) + ":\n      reference: " + Shown(r) + "\n      current:   " + Shown(c);
        }
        if (endR == std::string::npos) return "the same lines";
        from = endR + 1;
    }
}

// Where two byte strings part; a screen dump by its cell.
std::string ByteDifference(const std::string& path, const std::string& reference, const std::string& current) {
    std::size_t at = 0;
    while (at < reference.size() && at < current.size() && reference[at] == current[at]) ++at;
    std::string where = "at byte " + std::to_string(at) + " (" + std::to_string(reference.size()) + " and " +
                        std::to_string(current.size()) + " bytes)";
    if (path == "scratch/screen") {
        const std::size_t cell = at / 2;
        where = "at column " + std::to_string(cell % kScreenColumns + 1) + " row " +
                std::to_string(cell / kScreenColumns + 1) + (at % 2 ? " (attribute)" : " (character)");
    }
    return where;
}

bool IsText(const std::string& path) { return path == "scratch/trace"; }

// The machine names what it makes beside an image or in TMPDIR with six random characters
// (".B.IMG.x7Gq2a", a hard disk's journal ".c.img.journal-Vb81sQ", "dospc-dos-Hn3kQ0"): left
// behind by a run that was cut short, they differ from one run to the next.
std::string WithoutRandomNames(const std::string& text) {
    static const std::regex random(R"((\.[^/\s"]+\.journal-|\.[^/\s"]+\.|dospc-[a-z]+-)[A-Za-z0-9]{6}\b)");
    return std::regex_replace(text, random, "$1XXXXXX");
}

// One difference between two outcomes: what differs ("exit code", "standard error", a path),
// and how.
struct Difference {
    std::string what;
    std::string how;
};

void CompareTexts(const std::string& what, const std::string& reference, const std::string& current,
                  std::vector<Difference>& found) {
    if (reference == current || WithoutRandomNames(reference) == WithoutRandomNames(current)) return;
    found.push_back({what, TextDifference(reference, current)});
}

// The entries of a tree that the other lacks, by their names without random characters.
Tree Unmatched(const Tree& tree, const Tree& other) {
    Tree unmatched;
    for (const auto& [path, entry] : tree) {
        if (!other.count(path)) unmatched[WithoutRandomNames(path)] = entry;
    }
    return unmatched;
}

void CompareTrees(const Tree& reference, const Tree& current, std::vector<Difference>& found) {
    const auto compare = [&found](const std::string& path, const Entry& r, const Entry& c) {
        if (r.kind != c.kind || r.perms != c.perms) {
            found.push_back({path, "another kind or other permission bits"});
        } else if (IsText(path)) {
            CompareTexts(path, r.bytes, c.bytes, found);
        } else if (r.bytes != c.bytes && WithoutRandomNames(r.bytes) != WithoutRandomNames(c.bytes)) {
            found.push_back({path, "differs " + ByteDifference(path, r.bytes, c.bytes)});
        }
    };
    for (const auto& [path, entry] : reference) {
        if (const auto other = current.find(path); other != current.end()) compare(path, entry, other->second);
    }
    const Tree onlyReference = Unmatched(reference, current);
    const Tree onlyCurrent = Unmatched(current, reference);
    for (const auto& [path, entry] : onlyReference) {
        if (const auto other = onlyCurrent.find(path); other != onlyCurrent.end()) {
            compare(path, entry, other->second);
        } else {
            found.push_back({path, "only after the reference"});
        }
    }
    for (const auto& [path, entry] : onlyCurrent) {
        if (!onlyReference.count(path)) found.push_back({path, "only after the current build"});
    }
}

std::vector<Difference> Differences(const Outcome& reference, const Outcome& current) {
    std::vector<Difference> found;
    if (reference.exitCode != current.exitCode) {
        found.push_back({"exit code", std::to_string(reference.exitCode) + " (reference), " +
                                          std::to_string(current.exitCode) + " (current)"});
    }
    CompareTexts("standard output", reference.out, current.out, found);
    CompareTexts("standard error", reference.err, current.err, found);
    CompareTrees(reference.files, current.files, found);
    return found;
}

// What of a run differs from one run to the next with the same programs (a test's stand-in that
// writes process ids, say): taken out of the comparison, and told apart.
std::vector<Difference> Unsteady(std::vector<Difference>& found, const std::vector<Difference>& byThemselves) {
    std::vector<Difference> unsteady;
    std::vector<Difference> steady;
    for (Difference& difference : found) {
        const bool alone = std::any_of(byThemselves.begin(), byThemselves.end(),
                                       [&](const Difference& d) { return d.what == difference.what; });
        (alone ? unsteady : steady).push_back(std::move(difference));
    }
    found = std::move(steady);
    return unsteady;
}

int Usage() {
    std::cerr << "usage: replay_runs [--jobs N] KEEP WORK REFERENCE_BUILD CURRENT_BUILD\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int jobs = 1;
    if (args.size() >= 2 && args[0] == "--jobs") {
        jobs = std::max(1, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 4) return Usage();
    const std::string keep = fs::absolute(args[0]).string();
    const std::string work = fs::absolute(args[1]).string();
    const std::string reference = fs::absolute(args[2]).string();
    const std::string current = fs::absolute(args[3]).string();

    const std::vector<std::string> runs = KeptRunFolders(keep);
    std::atomic<std::size_t> next{0};
    std::atomic<int> mismatches{0};
    std::atomic<int> unsteadyRuns{0};
    std::mutex output;
    const auto tell = [&](const char* kind, const std::string& run, const std::vector<Difference>& lines) {
        const std::lock_guard<std::mutex> lock(output);
        std::cout << kind << " " << fs::path(run).lexically_relative(keep + "/runs").string() << "\n";
        for (const Difference& line : lines) std::cout << "    " << line.what << ": " << line.how << "\n";
        std::cout.flush();
    };
    const auto worker = [&](int job) {
        const std::string slot = work + "/job" + std::to_string(job);
        for (std::size_t i; (i = next++) < runs.size();) {
            const KeptRun run = ReadKeptRun(runs[i]);
            const Outcome before = Replay(run, keep, slot, reference);
            const Outcome after = Replay(run, keep, slot, current);
            std::vector<Difference> found = Differences(before, after);
            if (found.empty()) continue;
            const std::vector<Difference> unsteady = Unsteady(found, Differences(after, Replay(run, keep, slot, current)));
            if (!unsteady.empty()) {
                ++unsteadyRuns;
                tell("UNSTEADY (not compared)", runs[i], unsteady);
            }
            if (found.empty()) continue;
            ++mismatches;
            tell("MISMATCH", runs[i], found);
        }
        fs::remove_all(slot);
    };
    std::vector<std::thread> threads;
    for (int job = 0; job < jobs; ++job) threads.emplace_back(worker, job);
    for (std::thread& thread : threads) thread.join();
    std::cout << "replay_runs: " << runs.size() << " runs compared, " << mismatches << " mismatches";
    if (unsteadyRuns > 0) std::cout << " (" << unsteadyRuns << " with output that changes from run to run, left out)";
    std::cout << "\n";
    return mismatches == 0 ? 0 : 1;
}
