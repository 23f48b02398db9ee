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

static const char kHelp[] =
    "Usage: khstandin\n"
    "       khstandin --help | -h | --version\n"
    "\n"
    "Takes the place of the finance program on the diskettes of khfixture, as\n"
    "Kh.exe: khinstall starts it at the end of an installation, in the program\n"
    "directory, with the DOSPC_ settings in its environment. It reads what the\n"
    "installation handed over (1a.tmp: the data directory and the display; Kh.dta:\n"
    "the two settings) and the account list and registers in the data directory,\n"
    "found on the host through DOSPC_<letter>, and writes what it saw to\n"
    "KHSTANDIN.LOG in its working directory, one \"key: value\" line each. At a\n"
    "terminal, and without DOSPC_KEYS, it then shows the same on a page and waits\n"
    "for a key.\n"
    "\n"
    "Settings (environment variables):\n"
    "  KHSTANDIN_WAIT  0: no page and no key, only the log.\n"
    "  KHSTANDIN_EXIT  the exit code to end with, 0 to 255, or signal: it dies by\n"
    "                  SIGTERM. Default: 0.\n"
    "\n"
    "Example:\n"
    "  khfixture distribution dist && mkdir -p disk\n"
    "  DOSPC_A=dist DOSPC_C=disk DOSPC_START='A:\\' DOSPC_KEYS=yyccyy khinstall\n"
    "  cat disk/KHAVEN/KHSTANDIN.LOG\n";

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("khstandin " KH_VERSION);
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
