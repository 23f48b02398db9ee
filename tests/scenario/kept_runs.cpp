// Keeping scenario runs with their inputs, and reading them back, for the byte-identity harness.
#include "scenario/kept_runs.h"

#include "support/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Only this part of a mark is swapped at a replay. The "/d0" or "/scratch" behind it stays and
// names a folder below the chosen place.
constexpr char kRunMark[] = "@RUN@";

// The entries below a folder, by their path relative to it, in one fixed order.
std::map<std::string, fs::directory_entry> Entries(const std::string& folder) {
    // The map sorts by path, so TreeHash does not depend on the order the file system lists names
    // in, and a folder comes before what it holds ("a" before "a/b"), which CopyHostTree needs.
    std::map<std::string, fs::directory_entry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[entry.path().lexically_relative(folder).string()] = entry;
    }
    return entries;
}

// FNV-1a over every entry's path, kind, permission bits and bytes (a link: its target).
std::string TreeHash(const std::string& folder) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto add = [&hash](std::string_view bytes) {
        for (const char ch : bytes) hash = (hash ^ static_cast<std::uint8_t>(ch)) * 0x100000001b3u;
        // Without this byte the parts "ab", "c" would hash the same as "a", "bc".
        hash = (hash ^ 0xFF) * 0x100000001b3u;  // the end of one part
    };
    for (const auto& [path, entry] : Entries(folder)) {
        // The status of the link itself: following it would hash a link to a file as that file.
        const fs::file_status status = entry.symlink_status();
        add(path);
        // Both numbers go in as decimal text, so permission bits 0644 are added as "420".
        add(std::to_string(static_cast<int>(status.type())) + " " + std::to_string(static_cast<int>(status.permissions())));
        if (status.type() == fs::file_type::regular) add(hostfiles::Read(entry.path().string()));
        if (status.type() == fs::file_type::symlink) add(fs::read_symlink(entry.path()).string());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty: an empty text is found at every position and the
// loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The end byte follows the last entry too, so an empty entry survives as a lone NUL, and no
// entries give an empty file.
void WriteEntries(const std::string& path, const std::vector<std::string>& entries) {
    std::string bytes;
    for (const std::string& entry : entries) bytes += entry + '\0';
    hostfiles::Write(path, bytes);
}

// An entry counts once its end is found: "a", NUL, NUL gives "a" and "", and the search from
// offset 3 then finds nothing more.
std::vector<std::string> ReadEntries(const std::string& path, char end) {
    std::vector<std::string> entries;
    const std::string bytes = hostfiles::Read(path);
    std::size_t from = 0;
    for (std::size_t at; (at = bytes.find(end, from)) != std::string::npos; from = at + 1) {
        entries.push_back(bytes.substr(from, at - from));
    }
    return entries;
}

// Keeps a drive folder under KEEP/drives once; its hash. Test programs running side by side may
// keep the same folder at once: each copies aside and renames, and the first rename stands.
std::string KeepDrive(const std::string& keep, const std::string& root) {
    const std::string hash = TreeHash(root);
    const std::string kept = keep + "/drives/" + hash;
    if (fs::exists(kept)) return hash;
    // The process id keeps programs copying the same folder apart, and the final name appears only
    // once the copy is complete.
    const std::string aside = kept + ".new-" + std::to_string(getpid());
    CopyHostTree(root, aside);
    std::error_code ec;
    // Renaming onto a folder that already has entries fails, as when another program was first.
    // The error code keeps that from throwing, and the copy set aside is then removed.
    fs::rename(aside, kept, ec);
    if (ec) fs::remove_all(aside, ec);
    return hash;
}

}  // namespace

std::string KeepRunsFolder() {
    const char* folder = std::getenv("SCENARIO_KEEP_RUNS");
    // getenv gives null for an unset variable, from which no string may be built.
    return folder ? folder : "";
}

void KeepRun(const std::string& keep, const std::string& test, KeptRun run, const std::vector<std::string>& roots,
             const std::string& scratch) {
    if (run.dir.empty()) run.dir = fs::current_path().string();
    // The pointers reach into run, which is this function's own copy, so the caller's texts keep
    // their real paths. argv and env must not grow while these pointers are in use.
    std::vector<std::string*> texts{&run.dir};
    for (std::string& arg : run.argv) texts.push_back(&arg);
    for (std::string& var : run.env) texts.push_back(&var);
    const auto mentioned = [&texts](const std::string& root) {
        return std::any_of(texts.begin(), texts.end(), [&root](const std::string* text) {
            return text->find(root) != std::string::npos;
        });
    };
    for (const std::string& root : roots) {
        if (!mentioned(root)) continue;
        // The number is taken before the push, so it is the index in run.drives even when roots
        // are skipped: of three roots with the second unmentioned, the third becomes d1.
        const std::string mark = std::string(kRunMark) + "/d" + std::to_string(run.drives.size());
        run.drives.push_back(KeepDrive(keep, root));
        for (std::string* text : texts) *text = Replaced(*text, root, mark);
    }
    // Scratch comes after the roots, since a root lying below it would no longer be found once the
    // scratch path was replaced. The check keeps an empty text away from Replaced.
    if (!scratch.empty()) {
        for (std::string* text : texts) *text = Replaced(*text, scratch, std::string(kRunMark) + "/scratch");
    }

    std::string name = test;
    // A slash would make nested folders, while KeptRunFolders looks exactly two levels down:
    // "Cases/X.Y/Z" becomes "Cases_X.Y_Z".
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string runs = keep + "/runs/" + name;
    fs::create_directories(runs);
    std::string folder;
    // create_directory returns false for a folder that is already there, so with 1 and 2 taken the
    // run gets 3. Creating is also the claim: two programs cannot both get true for one number.
    // Other errors throw and end the loop.
    for (int n = 1; !fs::create_directory(folder = runs + "/" + std::to_string(n)); ++n) {
    }
    hostfiles::Write(folder + "/role", run.role);
    WriteEntries(folder + "/argv", run.argv);
    WriteEntries(folder + "/env", run.env);
    hostfiles::Write(folder + "/dir", run.dir);
    std::string drives;
    for (const std::string& hash : run.drives) drives += hash + "\n";
    hostfiles::Write(folder + "/drives", drives);
}

std::vector<std::string> KeptRunFolders(const std::string& keep) {
    std::vector<std::string> folders;
    const std::string runs = keep + "/runs";
    // Iterating over a missing folder would throw; here it means that no runs were kept.
    if (!fs::is_directory(runs)) return folders;
    for (const auto& test : fs::directory_iterator(runs)) {
        for (const auto& run : fs::directory_iterator(test.path())) folders.push_back(run.path().string());
    }
    // The order is that of text, so run "10" comes before run "2".
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The texts come back with their marks still in them; PlaceRun turns them into real paths. The end
// bytes must match those KeepRun writes: NUL for argv and env, a line feed for drives.
KeptRun ReadKeptRun(const std::string& folder) {
    KeptRun run;
    run.role = hostfiles::Read(folder + "/role");
    run.argv = ReadEntries(folder + "/argv", '\0');
    run.env = ReadEntries(folder + "/env", '\0');
    run.dir = hostfiles::Read(folder + "/dir");
    run.drives = ReadEntries(folder + "/drives", '\n');
    return run;
}

std::string PlaceRun(const std::string& text, const std::string& place) { return Replaced(text, kRunMark, place); }

// The target should be new or empty, as copy_file throws on a file that already exists.
void CopyHostTree(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    std::vector<std::pair<std::string, fs::perms>> folders{{to, fs::status(from).permissions()}};
    for (const auto& [path, entry] : Entries(from)) {
        const std::string target = to + "/" + path;
        const fs::file_status status = entry.symlink_status();
        switch (status.type()) {
            case fs::file_type::directory:
                fs::create_directory(target);
                // The bits are only noted here, because the folder's contents are still to be
                // copied into it.
                folders.emplace_back(target, status.permissions());
                break;
            case fs::file_type::regular:
                fs::copy_file(entry.path(), target);
                fs::permissions(target, status.permissions());
                break;
            // The link's text is copied unchanged: a relative target is looked up inside the copy,
            // an absolute one still leads to the place it named before.
            case fs::file_type::symlink: fs::create_symlink(fs::read_symlink(entry.path()), target); break;
            case fs::file_type::fifo: mkfifo(target.c_str(), static_cast<mode_t>(status.permissions())); break;
            default: break;
        }
    }
    // A folder's own bits last, since one without its write bit takes nothing more.
    for (const auto& [folder, perms] : folders) fs::permissions(folder, perms);
}
