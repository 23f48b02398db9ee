// Scenario-test harness: temporary drives, runs of the built programs on the scripted host with
// their output captured, and whole-file helpers.
#include "scenario/harness.h"

#include "scenario/kept_runs.h"
#include "scenario/spawn.h"
#include "support/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;

std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp creates the directory and overwrites the X's in place, so the pattern must be a
    // writable string and holds the final path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// The environment of a run as RunProgram gives it: the key script, and the screen dump and the
// trace in the scratch directory unless the test names its own (files: where they go).
std::vector<std::string> RunEnvironment(const Settings& settings, const std::string& keys, const std::string& scratch,
                                        Settings& files) {
    Settings all = settings;
    all["DOSPC_KEYS"] = keys;
    all.emplace("DOSPC_SCREEN", scratch + "/screen");
    all.emplace("DOSPC_TRACE", scratch + "/trace");
    files = {{"screen", all["DOSPC_SCREEN"]}, {"trace", all["DOSPC_TRACE"]}};
    std::vector<std::string> env;
    for (const auto& [name, value] : all) env.push_back(name + "=" + value);
    return env;
}

// What a run left: its standard output and error in the scratch directory, and the screen dump.
void ReadResult(const std::string& scratch, const Settings& files, RunResult& result) {
    result.out = ReadFile(scratch + "/stdout");
    result.err = ReadFile(scratch + "/stderr");
    const std::string screen = ReadFile(files.at("screen"));
    result.screen.assign(screen.begin(), screen.end());
}

// The drive folders of the tests now under way, which a kept run may name.
std::vector<std::string>& LiveDriveRoots() {
    static std::vector<std::string> roots;
    return roots;
}

// With SCENARIO_KEEP_RUNS set, keeps a run of install or khfiles that is about to start, for the
// byte-identity harness (scenario/kept_runs.h). Other programs (the fixture maker, a shell) are
// not its concern.
void KeepIfAsked(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& workDir, const std::string& scratch) {
    const std::string keep = KeepRunsFolder();
    if (keep.empty()) return;
    std::string role = fs::path(argv[0]).filename().string();
    if (role == "khinstall") role = "install";
    if (role != "install" && role != "khfiles") return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    KeptRun run{role, argv, env, workDir, {}};
    run.argv[0] = role;
    KeepRun(keep, name, std::move(run), LiveDriveRoots(), scratch);
}

}  // namespace

TempDrives::TempDrives() : root(MakeTempDir("khscenario")) { LiveDriveRoots().push_back(root); }

TempDrives::~TempDrives() {
    std::vector<std::string>& roots = LiveDriveRoots();
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string TempDrives::Drive(std::string_view name) const {
    const std::string dir = Path(name);
    fs::create_directories(dir);
    return dir;
}

std::string TempDrives::Path(std::string_view relative) const { return root + "/" + std::string(relative); }

std::uint8_t RunResult::CellChar(int x, int y) const {
    if (screen.size() != kScreenBytes || x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return 0;
    // Cell (3, 2) is at 1 * 160 + 2 * 2 = 164, its attribute at 165.
    return screen[(y - 1) * kScreenColumns * 2 + (x - 1) * 2];
}

std::uint8_t RunResult::CellAttr(int x, int y) const {
    if (screen.size() != kScreenBytes || x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return 0;
    return screen[(y - 1) * kScreenColumns * 2 + (x - 1) * 2 + 1];
}

std::string RunResult::RowText(int y) const {
    std::string row;
    // Without a dump each cell reads as 0, and the trimming below leaves an empty string.
    for (int x = 1; x <= kScreenColumns; ++x) row += static_cast<char>(CellChar(x, y));
    while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
    return row;
}

std::string RunResult::EndLine() const {
    const std::size_t at = trace.find("  end: ");
    if (at == std::string::npos) return {};
    const std::size_t from = at + 7;
    return trace.substr(from, trace.find('\n', from) - from);
}

RunResult RunProgram(const std::string& program, const Settings& settings, const std::string& keys,
                     const std::string& workDir) {
    const std::string scratch = MakeTempDir("khrun");
    Settings files;
    const std::vector<std::string> env = RunEnvironment(settings, keys, scratch, files);
    KeepIfAsked({program}, env, workDir, scratch);
    RunResult result;
    result.exitCode = Spawn({program}, env, scratch + "/stdout", scratch + "/stderr", workDir);
    ReadResult(scratch, files, result);
    result.trace = ReadFile(files.at("trace"));

    std::error_code ec;
    fs::remove_all(scratch, ec);
    return result;
}

BackgroundRun::BackgroundRun(const std::string& program, const Settings& settings, const std::string& keys)
    : scratch_(MakeTempDir("khbackground")) {
    const std::string pipe = scratch_ + "/trace";
    if (mkfifo(pipe.c_str(), 0600) != 0) return;
    // Open for reading and writing, so that the open does not wait for the program, and the
    // pipe never reads as ended while the program opens and closes it.
    trace_ = open(pipe.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (trace_ < 0) return;
    fcntl(trace_, F_SETPIPE_SZ, 4096);  // the smallest the host gives: one page
    Settings unused;
    pid_ = Start({program}, RunEnvironment(settings, keys, scratch_, unused), scratch_ + "/stdout",
                 scratch_ + "/stderr", {});
}

BackgroundRun::~BackgroundRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        WaitFor(pid_);
    }
    if (trace_ >= 0) close(trace_);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
}

bool BackgroundRun::ReadTrace() {
    char bytes[512];
    const ssize_t n = read(trace_, bytes, sizeof bytes);
    if (n <= 0) return false;
    traced_.append(bytes, static_cast<std::size_t>(n));
    return true;
}

bool BackgroundRun::Ended() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return pid_ <= 0;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return true;
}

bool BackgroundRun::WaitForTrace(const std::string& text) {
    while (true) {
        const std::size_t found = traced_.find(text);
        if (found != std::string::npos && traced_.find('\n', found) != std::string::npos) return true;
        if (ReadTrace()) continue;
        if (Ended()) return false;  // its last lines were read first
        pollfd ready{trace_, POLLIN, 0};
        poll(&ready, 1, 10);
    }
}

RunResult BackgroundRun::Finish() {
    if (pid_ > 0) kill(pid_, SIGCONT);
    // The trace is read while the run goes on, so that it never waits for the test.
    while (!Ended()) {
        if (ReadTrace()) continue;
        pollfd ready{trace_, POLLIN, 0};
        poll(&ready, 1, 10);
    }
    while (ReadTrace()) {
    }
    RunResult result;
    result.exitCode = exitCode_;
    result.trace = traced_;
    ReadResult(scratch_, {{"screen", scratch_ + "/screen"}}, result);
    return result;
}

RunResult RunWithArguments(const std::string& program, const std::vector<std::string>& args,
                           const Settings& settings) {
    const std::string scratch = MakeTempDir("khargs");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (const auto& [name, value] : settings) env.push_back(name + "=" + value);
    KeepIfAsked(argv, env, {}, scratch);
    RunResult result;
    result.exitCode = Spawn(argv, env, scratch + "/stdout", scratch + "/stderr", {});
    result.out = ReadFile(scratch + "/stdout");
    result.err = ReadFile(scratch + "/stderr");
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return result;
}

int RunFixture(const std::vector<std::string>& args) {
    const std::string scratch = MakeTempDir("khfixture");
    std::vector<std::string> argv{FIXTURE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    const int code = Spawn(argv, {}, scratch + "/stdout", scratch + "/stderr", {});
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return code;
}

std::string ReadFile(const std::string& path) { return hostfiles::Read(path); }

void WriteFile(const std::string& path, std::string_view bytes) { hostfiles::Write(path, bytes); }

bool FileExists(const std::string& path) { return hostfiles::Exists(path); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // Stepping by one finds overlaps: "aa" in "aaa" counts 2. An empty part matches at each
    // position and at the end, so "ab" gives 3.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}
