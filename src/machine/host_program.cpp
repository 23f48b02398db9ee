// Starting a host program, for both hosts: it runs in its own working directory with the
// terminal as its terminal while this process waits. A script needs no exec bit (a DOS program
// file has none): its #! line names the interpreter. A failed start is told apart from the
// program's own exit status through a pipe that only a failed exec writes to. A command (an
// emulator with its arguments) is looked up in PATH and started the same way, its output into a
// file of the caller's.
//
// A child leads a process group of its own, which holds the terminal's foreground while it runs
// when this process held it: Ctrl-C and the other keys that signal reach the child and what it
// started, and not this process. This process takes in what the child leaves behind (it is the
// child subreaper), so that a fatal signal can end the whole group and wait for all of it
// before the process ends (EndChildFromSignal): nothing the child started outlives it.
#include "machine/host_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "machine/start_signals.h"

extern char** environ;

namespace {

// The child waited for now, which leads its group, and the terminal its group was handed (-1:
// none). Set and cleared with the fatal signals held, so that the end at one finds both or
// neither.
volatile sig_atomic_t runningChild = 0;
volatile sig_atomic_t handedTerminal = -1;

// The signals a child starts with at their default action, whatever this process does with them
// (the terminal host ignores SIGTSTP and holds SIGWINCH back; the fatal signals the machine
// catches go back to their defaults at the exec anyway), but for those this process was started
// ignoring, which the child goes on ignoring.
constexpr int kChildDefaults[] = {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE, SIGWINCH};

sigset_t ChildDefaults() {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : kChildDefaults) {
        if (!IgnoredAtStart(signalNumber)) sigaddset(&defaults, signalNumber);
    }
    return defaults;
}

// Holds the fatal signals back while it lives, and SIGTTOU, which would stop this process when
// it takes the terminal's foreground back from the background.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signalNumber : kFatalSignals) sigaddset(&held, signalNumber);
        sigaddset(&held, SIGTTOU);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

// The controlling terminal, when this process's group holds its foreground, for the child's
// group to hold while it runs; -1 when there is none or this process runs in the background.
int ForegroundTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && tcgetpgrp(fd) == getpgrp()) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// The foreground back to this process's group, with SIGTTOU held.
void TakeBackTerminal(int terminal) {
    if (terminal >= 0 && tcgetpgrp(terminal) != getpgrp()) tcsetpgrp(terminal, getpgrp());
}

// A child that start(terminal) makes: it leads a group of its own and takes the terminal's
// foreground when terminal is not -1. With the fatal signals held until the child is noted, so
// that one that comes meanwhile finds it. -1 when none could be made.
template <typename Start>
pid_t StartChild(const Start& start, int& terminal) {
    const SignalsHeld held;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    terminal = ForegroundTerminal();
    const pid_t child = start(terminal);
    if (child > 0) {
        runningChild = child;
        handedTerminal = terminal;
    } else if (terminal >= 0) {
        close(terminal);
        terminal = -1;
    }
    return child;
}

// While the child's group holds the terminal, a hang-up of the terminal reaches that group and
// the session's leader, which need not pass it on (a shell without job control does not): so
// this process watches the terminal until the child ends, and takes a hang-up as the SIGHUP it
// would have had, unless it ignores that.
void WatchTerminalUntilTheEnd(pid_t child, int terminal) {
    // By the system call: glibc's declaration of pidfd_open is not one a C++ program can link.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (process < 0) return;  // then the wait alone
    pollfd watched[2] = {{process, POLLIN, 0}, {terminal, 0, 0}};
    while (true) {
        const int ready = poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || watched[0].revents != 0) break;  // the child has ended
        if (watched[1].revents != 0) {
            if (!IgnoredAtStart(SIGHUP)) raise(SIGHUP);  // the end at a fatal signal: no return
            watched[1].fd = -1;
        }
    }
    close(process);
}

// Waits for a child StartChild made: its exit status, 128 + the signal that ended it, -1 when it
// was lost. The terminal's foreground comes back after it.
int WaitForChild(pid_t child, int terminal) {
    if (terminal >= 0) WatchTerminalUntilTheEnd(child, terminal);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    {
        const SignalsHeld held;
        TakeBackTerminal(terminal);
        runningChild = 0;
        handedTerminal = -1;
    }
    while (waitpid(-child, nullptr, WNOHANG) > 0) {}  // what of its group has ended meanwhile
    if (terminal >= 0) close(terminal);
    if (waited != child) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Interpreter and its one optional argument from a "#!" line; empty when there is none.
std::vector<std::string> ScriptInterpreter(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char head[256];
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got < 3 || head[0] != '#' || head[1] != '!') return {};
    std::string line(head + 2, static_cast<std::size_t>(got - 2));
    line = line.substr(0, line.find('\n'));
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(" \t");
    while (at != std::string::npos && words.size() < 2) {
        const std::size_t end = words.empty() ? line.find_first_of(" \t", at) : line.size();
        std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\r')) {
            word.pop_back();
        }
        if (!word.empty()) words.push_back(word);
        at = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
    }
    return words;
}

// In the child, before its exec: the group of its own, the terminal's foreground, the signals as
// a program gets them. The fatal signals are held here, as in the parent when it forked.
[[noreturn]] void ExecChild(const std::string& hostPath, const std::string& workDir, int terminal, int report) {
    setpgid(0, 0);
    if (terminal >= 0) tcsetpgrp(terminal, getpid());
    // The machine's handlers must not run in the child; what this process ignores or holds back
    // the child gets as any program would, but what the process was started ignoring.
    for (int signalNumber : kFatalSignals) {
        if (!IgnoredAtStart(signalNumber)) signal(signalNumber, SIG_DFL);
    }
    const sigset_t defaults = ChildDefaults();
    for (int signalNumber : kChildDefaults) {
        if (sigismember(&defaults, signalNumber) == 1) signal(signalNumber, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    if (chdir(workDir.c_str()) != 0) {
        error = errno;
    } else {
        std::vector<char*> argv = {const_cast<char*>(hostPath.c_str()), nullptr};
        execv(hostPath.c_str(), argv.data());
        error = errno;
        std::vector<std::string> interpreter = ScriptInterpreter(hostPath);
        if (!interpreter.empty()) {
            std::vector<char*> scriptArgv;
            for (std::string& word : interpreter) scriptArgv.push_back(word.data());
            scriptArgv.push_back(const_cast<char*>(hostPath.c_str()));
            scriptArgv.push_back(nullptr);
            execv(scriptArgv[0], scriptArgv.data());
            error = errno;
        }
    }
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

std::uint64_t NowMillis() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace

int RunHostProgram(const std::string& hostPath, const std::string& workDir) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    int terminal = -1;
    const pid_t child = StartChild(
        [&](int handed) {
            const pid_t pid = fork();
            if (pid == 0) ExecChild(hostPath, workDir, handed, pipeFds[1]);
            if (pid > 0) setpgid(pid, pid);  // as the child does, whichever of the two comes first
            return pid;
        },
        terminal);
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        return -1;
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(pipeFds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(pipeFds[0]);
    const int status = WaitForChild(child, terminal);
    return got <= 0 ? status : -1;
}

int RunHostCommand(const std::vector<std::string>& argv, const std::string& workDir, const std::string& outputFile) {
    if (argv.empty()) return -1;
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);

    // The command starts in a group of its own, with default signal actions and nothing blocked,
    // whatever this process ignores or holds back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const sigset_t defaults = ChildDefaults();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    int terminal = -1;
    const pid_t child = StartChild(
        [&](int handed) {
            if (handed >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, handed);
            pid_t pid = -1;
            return posix_spawnp(&pid, words[0], &actions, &attributes, words.data(), environ) == 0 ? pid : -1;
        },
        terminal);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child > 0 ? WaitForChild(child, terminal) : -1;
}

void EndChildFromSignal() {
    const pid_t group = runningChild;
    if (group <= 0) return;
    runningChild = 0;
    kill(-group, SIGTERM);
    kill(-group, SIGCONT);  // a stopped group would not see it
    const std::uint64_t deadline = NowMillis() + kChildGraceMillis;
    while (true) {
        // Every process of the group is this one's child by now, or ends as one.
        const pid_t ended = waitpid(-group, nullptr, WNOHANG);
        if (ended > 0 || (ended < 0 && errno == EINTR)) continue;
        if (ended < 0) break;  // nothing of the group is left
        if (NowMillis() >= deadline) kill(-group, SIGKILL);
        poll(nullptr, 0, 10);
    }
    TakeBackTerminal(handedTerminal);
    handedTerminal = -1;
}
