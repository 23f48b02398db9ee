// A real terminal for end-to-end runs: a program under a pseudo-terminal whose output feeds a
// libvterm screen, so that tests can type keys, resize, and read back each cell's character,
// colours and attributes the way a terminal emulator shows them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct VTerm;
struct VTermScreen;

struct TerminalCell {
    char32_t ch = U' ';
    int fg = -1;  // palette index, -1 the terminal's default colour
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

class PtyTerminal {
public:
    // utf8 false: a terminal of a single-byte character set (Latin-1 and the VT100 line drawing).
    PtyTerminal(int rows, int columns, bool utf8 = true);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Starts program with exactly these environment variables besides TERM and LANG.
    bool Start(const std::string& program, const std::map<std::string, std::string>& environment);
    void Type(const std::string& bytes);
    void Resize(int rows, int columns);
    // The terminal closes, as a window closed over the program: the program's side hangs up.
    void HangUp();

    // Feeds output to the screen until ready() holds or timeoutMs pass; whether it held.
    bool WaitFor(const std::function<bool()>& ready, int timeoutMs = 5000);
    bool WaitForText(int row, int column, const std::u32string& text, int timeoutMs = 5000);
    // Waits for the program to end, feeding the rest of its output; its exit code, -1 if it
    // did not end in time (it is then killed), 128 + n after signal n.
    int WaitForExit(int timeoutMs = 5000);
    pid_t Pid() const { return child_; }
    int Rows() const { return rows_; }
    std::uint64_t BytesReceived() const { return received_; }  // all the program wrote so far

    TerminalCell Cell(int row, int column) const;
    std::u32string Text(int row, int column, int length) const;
    std::string Row(int row) const;  // the row in UTF-8, for failure messages
    void Cursor(int& row, int& column) const;
    bool CursorVisible() const { return cursor_.visible; }
    int CursorShape() const { return cursor_.shape; }  // VTERM_PROP_CURSORSHAPE_*
    const std::string& Title() const { return cursor_.title; }  // the window title last set
    int Bells() const { return cursor_.bells; }                  // how often the bell rang

    // What the program set of the cursor and the window through the terminal's properties, and
    // the bells it rang.
    struct CursorState {
        bool visible = true;
        int shape = 1;
        std::string title;
        int bells = 0;
    };

private:
    void Feed(int timeoutMs);

    int rows_;
    int columns_;
    int master_ = -1;
    pid_t child_ = -1;
    int exitStatus_ = -1;
    bool exited_ = false;
    CursorState cursor_;
    std::uint64_t received_ = 0;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

// A fresh directory under TEST_TMPDIR (or /tmp), removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string Make(const std::string& name) const;  // a subdirectory, made

private:
    std::string path_;
};
