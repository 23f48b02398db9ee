// Scenario-test harness: temporary drives, runs of the built programs on the scripted host with
// their output captured, and whole-file helpers.
#include "scenario/harness.h"

#include "support/host_files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;
constexpr unsigned kRunTimeoutSeconds = 60;

std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Runs argv with exactly env as its environment, stdin from /dev/null, stdout and stderr into
// files; the exit code, or 128 + the signal.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& outFile, const std::string& errFile, const std::string& workDir) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const std::string& var : env) vars.push_back(const_cast<char*>(var.c_str()));
    vars.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        alarm(kRunTimeoutSeconds);  // survives exec: a hanging program is ended by SIGALRM
        execve(args[0], args.data(), vars.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

TempDrives::TempDrives() : root(MakeTempDir("khscenario")) {}

TempDrives::~TempDrives() {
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
    return screen[(y - 1) * kScreenColumns * 2 + (x - 1) * 2];
}

std::uint8_t RunResult::CellAttr(int x, int y) const {
    if (screen.size() != kScreenBytes || x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return 0;
    return screen[(y - 1) * kScreenColumns * 2 + (x - 1) * 2 + 1];
}

std::string RunResult::RowText(int y) const {
    std::string row;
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
    const std::string outFile = scratch + "/stdout";
    const std::string errFile = scratch + "/stderr";
    const std::string screenFile = scratch + "/screen";
    const std::string traceFile = scratch + "/trace";

    Settings all = settings;
    all["DOSPC_KEYS"] = keys;
    all.emplace("DOSPC_SCREEN", screenFile);
    all.emplace("DOSPC_TRACE", traceFile);
    std::vector<std::string> env;
    for (const auto& [name, value] : all) env.push_back(name + "=" + value);

    RunResult result;
    result.exitCode = Spawn({program}, env, outFile, errFile, workDir);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    const std::string screen = ReadFile(all["DOSPC_SCREEN"]);
    result.screen.assign(screen.begin(), screen.end());
    result.trace = ReadFile(all["DOSPC_TRACE"]);

    std::error_code ec;
    fs::remove_all(scratch, ec);
    return result;
}

RunResult RunWithArguments(const std::string& program, const std::vector<std::string>& args,
                           const Settings& settings) {
    const std::string scratch = MakeTempDir("khargs");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (const auto& [name, value] : settings) env.push_back(name + "=" + value);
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
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}
