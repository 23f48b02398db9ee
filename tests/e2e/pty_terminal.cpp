// The pseudo-terminal and libvterm behind the end-to-end tests.
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// The steady clock never jumps when the system time is set, so the deadlines built on it hold.
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Gives -1 for the terminal's default colour. That test comes first because libvterm keeps the
// default marks as flags beside the colour's type, so a default colour can also pass as an indexed
// one.
int PaletteIndex(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return -2;  // a direct colour: none of ours
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        // Three bytes, for example U+2500: 0xE0 | 2, 0x80 | 0x14, 0x80 | 0 gives E2 94 80.
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The terminal's answers to the program's queries go back to the program.
void WriteBack(const char* bytes, size_t length, void* user) {
    const int master = *static_cast<int*>(user);
    [[maybe_unused]] const ssize_t wrote = write(master, bytes, length);
}

}  // namespace

namespace {

// Runs inside vterm_input_write, so the cursor state changes only while output is fed. Returning 1
// tells libvterm the property was handled.
int PropertyCallback(VTermProp property, VTermValue* value, void* user) {
    auto* cursor = static_cast<PtyTerminal::CursorState*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) cursor->visible = value->boolean != 0;
    if (property == VTERM_PROP_CURSORSHAPE) cursor->shape = value->number;
    if (property == VTERM_PROP_TITLE) cursor->title = value->string != nullptr ? value->string : "";
    return 1;
}

int BellCallback(void* user) {
    ++static_cast<PtyTerminal::CursorState*>(user)->bells;
    return 1;
}

}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    // The address of master_ is handed over, not its value: the descriptor is opened only later,
    // in Start, and WriteBack reads it at each call.
    vterm_output_set_callback(vt_, WriteBack, &master_);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table, so it must outlive the terminal. All terminals can
    // share it, as their own state comes in through &cursor_.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = PropertyCallback;
        c.bell = BellCallback;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, &cursor_);
    vterm_screen_enable_altscreen(screen_, 1);
    // The reset comes after the callbacks are set, so the initial cursor properties reach cursor_
    // too.
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    // After a failed fork child_ is -1, and kill with -1 would signal every process it may reach.
    // A child already waited for is skipped, since its pid may belong to another process by now.
    if (child_ > 0 && !exited_) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
}

// True means only that the fork worked. A program that cannot be executed shows up later, as exit
// code 127 from WaitForExit.
bool PtyTerminal::Start(const std::string& program, const std::map<std::string, std::string>& environment) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) return false;
    if (child_ == 0) {
        // The child gets these three variables and the caller's, nothing of the test's own
        // environment. A caller's value replaces a default of the same name.
        std::map<std::string, std::string> all = {
            {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
        for (const auto& [name, value] : environment) all[name] = value;
        std::vector<std::string> variables;
        for (const auto& [name, value] : all) variables.push_back(name + "=" + value);
        // These pointers lead into the strings of variables, so that vector must be complete
        // first: growing it would move them.
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        // _exit skips the exit handlers and unflushed stdio buffers copied from the test process.
        _exit(127);
    }
    // Without O_NONBLOCK the read loop in Feed would hang once the waiting output is used up.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyTerminal::Type(const std::string& bytes) {
    // A write may take only part of the bytes, so the rest is sent from where it stopped. On
    // errors other than EAGAIN and EINTR the remainder is dropped silently.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(master_, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) done += static_cast<std::size_t>(wrote);
        else if (errno != EAGAIN && errno != EINTR) return;
    }
}

void PtyTerminal::Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the program gets SIGWINCH
    vterm_set_size(vt_, rows, columns);
}

// Closing the master side hangs up the terminal, which sends SIGHUP to the program as its session
// leader.
void PtyTerminal::HangUp() {
    close(master_);
    master_ = -1;
}

void PtyTerminal::Feed(int timeoutMs) {
    pollfd watch{master_, POLLIN, 0};  // none after a hang-up: only the time passes
    // poll ignores a negative descriptor, so with master_ at -1 this is a plain wait of timeoutMs.
    if (poll(&watch, 1, timeoutMs) <= 0) return;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        // Ends on EAGAIN when all output is read, and on the EIO Linux gives once the program's
        // side is closed.
        if (got <= 0) break;
        received_ += static_cast<std::uint64_t>(got);
        vterm_input_write(vt_, buffer, static_cast<size_t>(got));
    }
    vterm_screen_flush_damage(screen_);
}

// The condition is tested before any reading, then again after each Feed of at most 20 ms. The
// screen advances only through Feed, so it stays still between waits.
bool PtyTerminal::WaitFor(const std::function<bool()>& ready, int timeoutMs) {
    const std::uint64_t until = NowMs() + static_cast<std::uint64_t>(timeoutMs);
    while (!ready()) {
        if (NowMs() >= until) return false;
        Feed(20);
    }
    return true;
}

bool PtyTerminal::WaitForText(int row, int column, const std::u32string& text, int timeoutMs) {
    return WaitFor([&] { return Text(row, column, static_cast<int>(text.size())) == text; }, timeoutMs);
}

int PtyTerminal::WaitForExit(int timeoutMs) {
    const std::uint64_t until = NowMs() + static_cast<std::uint64_t>(timeoutMs);
    while (!exited_) {
        // Output is read while waiting, or a program with much to write would block on a full
        // terminal and never end.
        Feed(20);
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            exited_ = true;
            // Follows the shell's convention: an end by SIGTERM (15) gives 143, the same as a
            // plain exit with 143.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (NowMs() >= until) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            // Already killed and reaped here, so the destructor must leave the pid alone.
            exited_ = true;
            return -1;
        }
    }
    Feed(50);  // what the program wrote last
    return exitStatus_;
}

TerminalCell PtyTerminal::Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    TerminalCell out;
    // An erased cell holds 0 and reads as a space. Only the first code point counts; combining
    // marks are left out.
    out.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    out.fg = PaletteIndex(cell.fg, true);
    out.bg = PaletteIndex(cell.bg, false);
    out.bold = cell.attrs.bold;
    out.blink = cell.attrs.blink;
    out.reverse = cell.attrs.reverse;
    out.underline = cell.attrs.underline != 0;
    return out;
}

std::u32string PtyTerminal::Text(int row, int column, int length) const {
    std::u32string text;
    for (int i = 0; i < length; ++i) text += Cell(row, column + i).ch;
    return text;
}

// The row keeps its trailing spaces. Offsets in the result are bytes, not columns, once a
// character outside ASCII comes before them.
std::string PtyTerminal::Row(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) AppendUtf8(text, Cell(row, column).ch);
    return text;
}

void PtyTerminal::Cursor(int& row, int& column) const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    row = position.row;
    column = position.col;
}

TempDir::TempDir() {
    const char* base = std::getenv("TEST_TMPDIR");
    std::filesystem::path root = base != nullptr ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "e2e-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure path_ stays empty, which keeps the destructor
    // from removing anything.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal without throwing, as an exception leaving a
    // destructor would end the test run.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Make(const std::string& name) const {
    const std::string dir = path_ + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}
