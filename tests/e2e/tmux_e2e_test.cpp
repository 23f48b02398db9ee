// A second opinion from tmux: install at 80x26 in a tmux pane of its own server, keys sent with
// send-keys, the pane read back with capture-pane -e (text with its SGR colour codes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "pty_terminal.h"

namespace {

// Drives the installer inside a private, detached tmux server and checks the text and colours that
// tmux itself rendered. The fixture starts the program and waits for its opening question; the
// tests then send keys, wait for text and read the pane row by row. Each of these steps is a shell
// command running its own tmux client, which finds the server by its name alone. Since the program
// draws while the test runs, a capture is meaningful only after a wait for text that belongs to
// the expected screen.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Output of a shell command, and whether it succeeded.
bool Shell(const std::string& command, std::string* output = nullptr) {
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return false;
    std::array<char, 4096> buffer;
    std::string text;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), got);
    if (output != nullptr) *output = text;
    // pclose gives the command's wait status, which is 0 only for a normal exit with code 0.
    return pclose(pipe) == 0;
}

class TmuxPane {
public:
    // The process id keeps test processes that run at the same time on separate servers.
    TmuxPane() : server_("khe2e" + std::to_string(getpid())) {}
    ~TmuxPane() { Shell(Tmux("kill-server")); }

    std::string Tmux(const std::string& arguments) const { return "tmux -L " + server_ + " " + arguments; }

    bool Start(const std::string& command) {
        // The outer shell strips one level of quoting, so tmux receives the whole command line as
        // a single argument.
        return Shell(Tmux("new-session -d -x 80 -y 26 " + Quote(command)));
    }
    void Keys(const std::string& keys) { Shell(Tmux("send-keys " + keys)); }
    std::string Capture(bool escapes) {
        std::string text;
        Shell(Tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "")), &text);
        return text;
    }
    // Waits until the plain pane text holds part.
    bool WaitFor(const std::string& part, int timeoutMs = 5000) {
        // Only the sleeps are counted: 5000 ms means 100 captures, and the time they take comes on
        // top.
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (Capture(false).find(part) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string server_;
};

std::string Line(const std::string& text, int row) {
    std::size_t start = 0;
    for (int i = 0; i < row && start != std::string::npos; ++i) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    // On a last row without a line feed, find gives npos and substr cuts the huge count to the
    // rest. A row past the end has already returned an empty string.
    return text.substr(start, text.find('\n', start) - start);
}

class InstallInTmux : public testing::Test {
protected:
    void SetUp() override {
        if (!Shell("tmux -V")) GTEST_SKIP() << "tmux is not installed";
        // The echo makes the exit code readable on the pane, and the sleep keeps the pane open for
        // captures after the program has ended.
        const std::string command = "env -u DOSPC_KEYS TERM=xterm-256color LANG=C.UTF-8 DOSPC_A=" +
                                    dir_.Make("A") + " DOSPC_C=" + dir_.Make("C") +
                                    " DOSPC_START='A:\\' " INSTALL_PROGRAM "; echo EXIT=$?; sleep 30";
        ASSERT_TRUE(pane_.Start(command));
        ASSERT_TRUE(pane_.WaitFor("Do you have a color Monitor (Y/N) ?")) << pane_.Capture(false);
        ASSERT_TRUE(pane_.WaitFor("F11"));
    }

    TempDir dir_;
    // Declared after dir_ and so destroyed first: the server is told to quit before the
    // directories' owner goes.
    TmuxPane pane_;
};

TEST_F(InstallInTmux, TitleScreenAndItsColours) {
    const std::string plain = pane_.Capture(false);
    EXPECT_EQ(Line(plain, 0), "┌" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┐");
    EXPECT_EQ(Line(plain, 2).find("│▀▄╔═"), 0u) << Line(plain, 2);
    EXPECT_NE(Line(plain, 11).find("Version 4.10  Program Installation"), std::string::npos);
    EXPECT_NE(Line(plain, 25).find("A: A"), std::string::npos) << Line(plain, 25);
    const std::string coloured = pane_.Capture(true);
    // capture-pane names a colour where it changes: bright white (SGR 97) from the frame on,
    // yellow (93) for the version line.
    EXPECT_NE(Line(coloured, 0).find("97m"), std::string::npos) << Line(coloured, 0);
    EXPECT_NE(Line(coloured, 11).find("\x1b[93m"), std::string::npos) << Line(coloured, 11);
}

TEST_F(InstallInTmux, WarningPanelBlinksAndCtrlCKeepsTheScreen) {
    pane_.Keys("y");
    ASSERT_TRUE(pane_.WaitFor("Do you want to proceed (Y/N)?")) << pane_.Capture(false);
    const std::string coloured = pane_.Capture(true);
    EXPECT_NE(Line(coloured, 13).find("\x1b[5m"), std::string::npos) << Line(coloured, 13);  // blink
    EXPECT_NE(Line(coloured, 13).find("41m"), std::string::npos);  // on red
    pane_.Keys("C-c");
    // The shell prints this only once the program has ended, so the capture below shows what it
    // left behind.
    ASSERT_TRUE(pane_.WaitFor("EXIT=255")) << pane_.Capture(false);
    const std::string plain = pane_.Capture(false);
    EXPECT_NE(plain.find("Do you want to proceed (Y/N)?"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("F11"), std::string::npos);
}

}  // namespace
