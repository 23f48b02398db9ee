// Starting a built program with exactly its environment, its output into files.
#include "scenario/spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr unsigned kRunTimeoutSeconds = 60;

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& outFile, const std::string& errFile, const std::string& workDir) {
    // Both pointer arrays borrow the callers' strings and end in the null that execve requires;
    // building them before fork leaves the child no allocation to do.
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
        // Opened before chdir, so relative output paths count from the caller's directory, while a
        // relative argv[0] is looked up from workDir.
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        alarm(kRunTimeoutSeconds);  // survives exec: a hanging program is ended by SIGALRM
        execve(args[0], args.data(), vars.data());
        // Reached only if execve fails; _exit keeps the child from flushing stdio buffers copied
        // from the parent.
        _exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    // A failed Start must stop here, since waitpid(-1) would reap any child.
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handler can interrupt the wait, which is then simply repeated.
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A run ended by the alarm gives 128 + 14 = 142.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& outFile, const std::string& errFile, const std::string& workDir) {
    return WaitFor(Start(argv, env, outFile, errFile, workDir));
}
