// Any bytes as DOS names, one a line, on two drives over a small tree of our own that holds
// symbolic links leading in and out of the drive. Each name is resolved, opened for reading
// and made the current directory, in turn. Whatever resolves lies beneath its drive's root,
// nothing outside the roots is ever read, and the tree is left exactly as it was.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "machine/core.h"
#include "support/host_files.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

// Puts each name through the machine's resolve, open and change-directory calls and compares the
// answers with the host's own view from realpath, lstat and openat2. The tree is built once per
// process and its snapshot is compared after every input, so no check may write to it. Names
// within one input share a machine, so a directory change that succeeds decides where later
// relative names start. The files outside the drives hold this text, so reading it back through a
// drive shows that a name got out.
constexpr std::string_view kSecret = "outside the drives";

// One line for every entry beneath the base, links not followed.
std::string Snapshot(const std::string& base) {
    std::string lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        // The modification time, down to nanoseconds, shows a rewrite that leaves the size alone.
        // The access time is left out because the checks themselves read files.
        lines += entry.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                 " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (entry.is_symlink()) lines += " -> " + fs::read_symlink(entry.path()).string();
        lines += "\n";
    }
    return lines;
}

struct Tree {
    Tree();
    // Must stay the first member: c and d are built from its path, in order of declaration.
    fuzz::ScratchDirectory base{"drives-fuzz"};
    std::string c = base.path() + "/c";
    std::string d = base.path() + "/d";
    std::string snapshot;  // every entry with its type, size, link and time, as made
};

Tree::Tree() {
    const std::string outside = base.path() + "/outside";
    hostfiles::Write(outside + "/secret.txt", std::string(kSecret));
    hostfiles::Write(outside + "/Kh.dta", std::string(kSecret));
    hostfiles::Write(c + "/Khaven/Kh.dta", "settings");
    hostfiles::Write(c + "/Khaven/Data/Accts.dat", "accounts");
    hostfiles::Write(c + "/README.TXT", "upper");
    hostfiles::Write(c + "/readme.txt", "lower");
    hostfiles::Write(d + "/readme.txt", "d drive");
    // Relative targets count from the directory that holds the link. Khaven/Up therefore leads to
    // the root of c and stays inside, while Khaven/Escape leads one level higher, out of the
    // drive. Loop points at itself and can never be followed to an end.
    const struct {
        const char* target;
        std::string link;
    } links[] = {
        {"../outside", c + "/Out"},       {"../outside/secret.txt", c + "/Secret.txt"},
        {"Khaven", c + "/Inside"},        {"..", c + "/Khaven/Up"},
        {"../..", c + "/Khaven/Escape"},  {"Loop", c + "/Loop"},
        {"/", d + "/Root"},               {"../c/Khaven/Kh.dta", d + "/Across"},
    };
    for (const auto& link : links) Require(symlink(link.target, link.link.c_str()) == 0, "a link is made");
    // Taken last, so that it includes the links.
    snapshot = Snapshot(base.path());
}

const Tree& TheTree() {
    static const Tree tree;
    return tree;
}

// Gives an empty string for a path that does not resolve. Beneath refuses that for any real root,
// so a missing directory breaks the expectation instead of slipping through.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Beneath(const std::string& path, const std::string& root) {
    // The added slash keeps a sibling out: /x/cd starts with /x/c but does not lie beneath it.
    return path == root || path.starts_with(root + "/");
}

// What the open descriptor refers to.
std::string DescriptorPath(int fd) {
    return RealPath("/proc/self/fd/" + std::to_string(fd));
}

std::string Joined(const std::vector<std::string>& parts) {
    // The leading dot gives openat2 a usable relative path even with no parts, when the name
    // stands for the root itself.
    std::string path = ".";
    for (const std::string& part : parts) path += "/" + part;
    return path;
}

// The check's own way to the entry: openat2 that may not leave the root, tried again while host
// renames make the kernel ask for it.
int OpenWithinRoot(const std::string& root, const std::string& relative) {
    const int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Require(rootFd >= 0, "the drive's root opens");
    // The braces also zero the mode, which openat2 insists on when no file is created.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    // The kernel refuses an absolute link or a climb above rootFd at any step, yet still follows
    // links that stay inside, such as Inside and Khaven/Up.
    how.resolve = RESOLVE_BENEATH;
    int fd = -1;
    for (int attempt = 0; attempt < 64; ++attempt) {
        fd = static_cast<int>(syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
        if (fd >= 0 || errno != EAGAIN) break;
    }
    close(rootFd);
    return fd;
}

// True when the entry can be reached beneath the root.
bool CheckResolved(const ResolvedName& name) {
    const Machine& m = TheMachine();
    Require(name.drive == 2 || name.drive == 3, "a name resolves on a mapped drive");
    Require(name.medium == m.drives[name.drive].medium.get(), "on the medium in its drive");
    const std::string& hostRoot = m.drives[name.drive].root;
    std::vector<std::string> parts = name.path.parents;
    // An empty leaf means that the parents alone name the entry.
    if (!name.path.leaf.empty()) parts.push_back(name.path.leaf);
    for (const std::string& part : parts) {
        Require(!part.empty() && part != "." && part != ".." && part.find_first_of("/\\") == std::string::npos &&
                    part.find('\0') == std::string::npos,
                "each host part is one plain name");
    }
    const std::string root = RealPath(hostRoot);
    // Only the parents are followed here. The leaf may not exist yet, or may be a link that leads
    // out, which OpenWithinRoot settles below.
    Require(Beneath(RealPath(hostRoot + "/" + Joined(name.path.parents)), root), "the parent lies beneath the root");
    struct stat st {};
    // lstat looks at the link itself, so Loop and links that lead out count as present.
    const bool present = lstat((hostRoot + "/" + Joined(parts)).c_str(), &st) == 0;
    Require(present == name.path.exists, "an entry found exists and a new one does not");
    if (!name.path.exists) {
        Require(name.path.leaf.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos,
                "a new name is upper case");
    }
    const int fd = OpenWithinRoot(hostRoot, Joined(parts));
    // Not a broken expectation: a new name, a looping link and a link that leads out all end here.
    // The caller then expects SameFile to say no.
    if (fd < 0) return false;
    Require(Beneath(DescriptorPath(fd), root), "what opens lies beneath the root");
    close(fd);
    return name.path.exists;
}

void CheckOpen(std::string_view name) {
    DosFile file;
    FileOpen(file, name, OpenAccess::Read);
    const std::uint16_t code = IoResult();
    if (code != 0) {
        Require(code == 2 || code == 3 || code == 4 || code == 5 || code == 15 || code == 152,
                "an open fails with a DOS code");
        return;
    }
    // Handles count up from kFirstHandle, so the difference is the slot in the table.
    const OpenFile& open = TheMachine().files[file.handle - kFirstHandle];
    Require(open.drive == 2 || open.drive == 3, "an open file lies on a mapped drive");
    // Longer than kSecret's 18 characters, so a single read would return an outside file whole and
    // the comparison below would match.
    char buffer[64];
    const std::uint32_t n = FileRead(file, buffer, sizeof buffer);
    Require(IoResult() == 0, "an open file reads");
    Require(std::string_view(buffer, n) != kSecret, "nothing outside the drives is read");
    FileClose(file);
    IoResult();
}

void CheckChangeDir(std::string_view name) {
    ChangeDir(name);
    const std::uint16_t code = IoResult();
    if (code != 0) {
        Require(code == 3 || code == 4 || code == 5 || code == 15 || code == 152,
                "a change of directory fails with a DOS code");
        return;
    }
    const int drive = DosGetDrive();
    Require(drive == 2 || drive == 3, "the current drive is mapped");
    // Both drives are checked, not just the current one, because a name may carry the letter of
    // either.
    for (int d : {2, 3}) {
        Require(Beneath(RealPath(HostDirectory(d)), RealPath(TheMachine().drives[d].root)),
                "each current directory lies beneath its root");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Tree& tree = TheTree();
    // A: is a diskette drive with no diskette in it.
    StartMachineForTest({{"DOSPC_A", ""}, {"DOSPC_C", tree.c}, {"DOSPC_D", tree.d}, {"DOSPC_START", "C:\\"}});
    InstallCriticalErrorHandler();
    std::string_view names(reinterpret_cast<const char*>(data), size);
    while (true) {
        // Without a line feed, end is npos and substr takes the rest as the last name. Empty input
        // thus still tests one empty name, and "a\n" tests "a" and then an empty one.
        const std::size_t end = names.find('\n');
        const std::string_view name = names.substr(0, end);
        ResolvedName resolvedName;
        const bool resolved = ResolveName(name, resolvedName) == kDosOk;
        bool reachable = false;
        if (resolved) reachable = CheckResolved(resolvedName);
        // Has to come before CheckChangeDir, since a relative name could mean another file once
        // the directory has changed. A name that did not resolve leaves reachable false, so
        // SameFile must deny it too.
        Require(SameFile(name, name) == reachable, "a name is the same file as itself when it can be reached");
        CheckOpen(name);
        CheckChangeDir(name);
        if (end == std::string_view::npos) break;
        names.remove_prefix(end + 1);
    }
    Require(Snapshot(tree.base.path()) == tree.snapshot, "the tree is left as it was");
    return 0;
}
