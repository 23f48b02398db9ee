// Starting a host program, for both hosts: it runs in its own working directory with the
// terminal as its terminal while this process waits. A script needs no exec bit (a DOS program
// file has none): its #! line names the interpreter. A failed start is told apart from the
// program's own exit status through a pipe that only a failed exec writes to.
#include "machine/host_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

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

[[noreturn]] void ExecChild(const std::string& hostPath, const std::string& workDir, int report) {
    // Signals ignored or held back here would stay so in the child: the terminal host ignores
    // SIGTSTP and holds resizes back for its sleeps, and the child must get both as any program.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigprocmask(SIG_UNBLOCK, &resize, nullptr);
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

}  // namespace

int RunHostProgram(const std::string& hostPath, const std::string& workDir) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

    // Ctrl-C in the child's terminal reaches the whole process group: it is the child's.
    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    const pid_t child = fork();
    if (child == 0) ExecChild(hostPath, workDir, pipeFds[1]);
    close(pipeFds[1]);

    int result = -1;
    if (child > 0) {
        int error = 0;
        ssize_t got;
        do {
            got = read(pipeFds[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        int status = 0;
        pid_t waited;
        do {
            waited = waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (got <= 0 && waited == child) {
            if (WIFEXITED(status)) result = WEXITSTATUS(status);
            else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
        }
    }
    close(pipeFds[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}
