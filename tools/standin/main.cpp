// khstandin: takes the place of the finance program "Kh.exe" on our diskettes. It shows what
// the installer handed it, logs the same to KHSTANDIN.LOG in its working directory, waits for
// a key at a terminal, and ends with the exit code in KHSTANDIN_EXIT ("signal": dies by SIGTERM).
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "standin/standin.h"

using namespace standin;

static void ChooseEnding(Handed& h) {
    const char* setting = std::getenv("KHSTANDIN_EXIT");
    if (setting == nullptr || *setting == '\0') return;
    if (std::strcmp(setting, "signal") == 0) {
        h.exitBySignal = true;
        return;
    }
    char* end = nullptr;
    long code = std::strtol(setting, &end, 10);
    if (*end == '\0' && code >= 0 && code <= 255) h.exitCode = static_cast<int>(code);
}

// A person at a terminal gets the page and a key to press; a scripted run (keys from a
// script, or KHSTANDIN_WAIT=0) only leaves the log.
static bool AtTerminal() {
    const char* wait = std::getenv("KHSTANDIN_WAIT");
    if (wait != nullptr && std::strcmp(wait, "0") == 0) return false;
    if (std::getenv("DOSPC_KEYS") != nullptr) return false;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

static void WaitForAnyKey() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    // An arrow or function key sends several bytes; take the rest so none reaches the installer.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char rest[16];
    while (read(STDIN_FILENO, rest, sizeof rest) > 0) {
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
}

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("khstandin: stands in for the finance program Kh.exe; see tools/README.md");
        return 0;
    }
    std::error_code ec;
    std::string workDir = std::filesystem::current_path(ec).string();
    Handed h = ReadHanded(workDir);
    ChooseEnding(h);

    std::ofstream log(workDir + "/KHSTANDIN.LOG", std::ios::trunc);
    log << LogText(h);
    log.close();

    if (AtTerminal()) {
        DrawPage(h);
        WaitForAnyKey();
        std::fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
        std::fflush(stdout);
    }
    if (h.exitBySignal) {
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    }
    return h.exitCode;
}
