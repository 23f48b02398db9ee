// The terminal host of the stream programs: no screen, the bytes of standard output written as
// given (a bare LF goes down without returning), keys read raw from the terminal without echo,
// and the terminal modes put back at the end, around a child program and on a fatal signal. At
// the end the words on how the run ended follow on a line of their own.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "machine/end_words.h"
#include "machine/host_program.h"
#include "machine/terminal/terminal.h"

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;
constexpr std::uint64_t kInputCheckMicros = 1000;
constexpr std::uint64_t kBlockedWakeMicros = 250000;
// How long an Esc waits for the rest of a key's escape sequence.
constexpr std::uint64_t kEscapeWaitMicros = 25000;
constexpr std::size_t kOutputBuffer = 4096;


class StreamHost : public Host {
public:
    bool Start(std::string& error);

    HostReport TakeKeys(bool waiting, bool block) override;
    std::uint64_t NowMicros() override { return PacerNowMicros(pacer_); }
    HostReport Pass(std::uint64_t micros) override;
    void Show(const ScreenView&, bool) override {}
    bool ShowsScreen() const override { return false; }
    void ShowDrives(const std::vector<DriveView>&, const std::vector<BoxView>&, bool) override {}
    void Tone(std::uint16_t hertz) override;
    int RunChild(const std::string& hostPath, const std::string& workDir) override;
    int RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                   const std::string& outputFile) override;
    void WriteStdout(char ch) override;
    void Finish(const ScreenView& view, const EndReport& report) override;
    void GiveBackAtSignal() override { RescueTerminal(); }

private:
    void TakeTerminal();
    void GiveBackTerminal();
    // Runs a child with the terminal back in the modes it had before, and takes it again after.
    int WithTerminalHandedOver(const std::function<int()>& run);
    void Flush();
    void ReadInput();
    bool ReadBytes();
    void Decode(bool escapeTimedOut);

    RealTimePacer pacer_;
    termios savedIn_{};
    termios savedOut_{};
    bool outIsTerminal_ = false;
    bool ended_ = false;
    bool inputGone_ = false;
    bool interrupted_ = false;
    std::string output_;
    char lastOut_ = '\0';  // the last byte written, to end its line before the end's words
    std::string raw_;  // bytes read, not yet whole keys
    HostReport seen_;  // what came, keys included, not yet reported
    std::uint64_t lastInputCheck_ = 0;
};

bool StreamHost::Start(std::string& error) {
    if (!isatty(kStdin) || tcgetattr(kStdin, &savedIn_) != 0) {
        error = "DOSPC_KEYS: not set, and standard input is not a terminal; run the program in a terminal,"
                " or give it a key script with --keys=SCRIPT or DOSPC_KEYS (--help shows how)";
        return false;
    }
    outIsTerminal_ = isatty(kStdout) && tcgetattr(kStdout, &savedOut_) == 0;
    ArmTerminalRescue(kStdin);
    TakeTerminal();
    PacerStart(pacer_);
    return true;
}

// Keys one at a time without echo, Ctrl-C and Ctrl-S as plain bytes, CR as typed; output bytes
// as given.
void StreamHost::TakeTerminal() {
    termios in = savedIn_;
    in.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    in.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    in.c_cc[VMIN] = 1;
    in.c_cc[VTIME] = 0;
    tcsetattr(kStdin, TCSANOW, &in);
    if (outIsTerminal_) {
        termios out{};
        tcgetattr(kStdout, &out);
        out.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(kStdout, TCSADRAIN, &out);
    }
}

// Standard output first: when both are one terminal, the modes of standard input are last.
void StreamHost::GiveBackTerminal() {
    if (outIsTerminal_) tcsetattr(kStdout, TCSADRAIN, &savedOut_);
    tcsetattr(kStdin, TCSANOW, &savedIn_);
}

void StreamHost::Flush() {
    if (output_.empty()) return;
    WriteAll(kStdout, output_);
    output_.clear();
}

void StreamHost::WriteStdout(char ch) {
    output_ += ch;
    lastOut_ = ch;
    if (output_.size() >= kOutputBuffer) Flush();
}

void StreamHost::Tone(std::uint16_t hertz) {
    if (hertz == 0) return;
    Flush();
    WriteAll(kStdout, "\a");
}

// ---- Keys -------------------------------------------------------------------------------------

bool StreamHost::ReadBytes() {
    char buffer[256];
    const ssize_t got = read(kStdin, buffer, sizeof buffer);
    if (got > 0) {
        raw_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: nobody can type any more.
        inputGone_ = true;
        seen_.inputGone = true;
    }
    return false;
}

void StreamHost::Decode(bool escapeTimedOut) {
    const DecodedKeys decoded = DecodeTerminalBytes(raw_, escapeTimedOut);
    seen_.keys += decoded.bytes;
    seen_.swaps += std::string(static_cast<std::size_t>(decoded.swapA), 'A') +
                   std::string(static_cast<std::size_t>(decoded.swapB), 'B');
    if (decoded.interrupt) {
        interrupted_ = true;
        seen_.interrupt = true;
    }
}

void StreamHost::ReadInput() {
    if (inputGone_ || !ReadBytes()) return;
    Decode(false);
    // An Esc with nothing after it yet: the rest of a key's sequence follows at once, or it was
    // the Esc key.
    while (!raw_.empty() && !inputGone_) {
        if (SleepUntilInput(kStdin, kEscapeWaitMicros) && ReadBytes()) {
            Decode(false);
        } else {
            Decode(true);
        }
    }
}

HostReport StreamHost::TakeKeys(bool, bool block) {
    Flush();
    const std::uint64_t now = NowMicros();
    if (block || now - lastInputCheck_ >= kInputCheckMicros) {
        lastInputCheck_ = now;
        if (InputWaiting(kStdin)) ReadInput();
    }
    // A diskette key goes back at once, so that the swap is made while the program waits; after
    // Ctrl-C the program ends at its next machine call, so a read goes back empty-handed.
    while (block && !HasNews(seen_) && !interrupted_ && !inputGone_) {
        if (SleepUntilInput(kStdin, kBlockedWakeMicros) && InputWaiting(kStdin)) ReadInput();
    }
    return std::exchange(seen_, {});
}

HostReport StreamHost::Pass(std::uint64_t micros) {
    const std::uint64_t sleep = PacerOwe(pacer_, micros);
    if (sleep != 0) {
        Flush();
        if (SleepUntilInput(inputGone_ ? -1 : kStdin, sleep) && InputWaiting(kStdin)) ReadInput();
        lastInputCheck_ = NowMicros();
    }
    return ReportAllButKeys(seen_);
}

// ---- Child program and end --------------------------------------------------------------------

int StreamHost::RunChild(const std::string& hostPath, const std::string& workDir) {
    return WithTerminalHandedOver([&] { return RunHostProgram(hostPath, workDir); });
}

int StreamHost::RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                           const std::string& outputFile) {
    return WithTerminalHandedOver([&] { return RunHostCommand(argv, workDir, outputFile); });
}

int StreamHost::WithTerminalHandedOver(const std::function<int()>& run) {
    Flush();
    GiveBackTerminal();
    const int status = run();
    TakeTerminal();
    return status;
}

void StreamHost::Finish(const ScreenView&, const EndReport& report) {
    if (ended_) return;
    ended_ = true;
    Flush();
    GiveBackTerminal();
    DisarmTerminalRescue();
    // Standard output holds the program's own bytes, whatever it is connected to: the words go
    // there only when it is the terminal, else to standard error when that is one.
    const int fd = outIsTerminal_ ? kStdout : isatty(kStderr) ? kStderr : -1;
    if (report.line.empty() || fd < 0) return;
    // A line feed of the program's goes down without returning: start from the left, on a line
    // of its own.
    std::string text = outIsTerminal_ && lastOut_ != '\0' && lastOut_ != '\n' ? "\r\n" : "\r";
    int columns = kDefaultTerminalColumns;
    int rows = 0;
    TerminalSize(fd, columns, rows);
    WriteAll(fd, text + EndWordsText(report, columns, "\r\n"));
}

}  // namespace

std::unique_ptr<Host> CreateStreamHost(std::string& error) {
    auto host = std::make_unique<StreamHost>();
    if (!host->Start(error)) return nullptr;
    return host;
}
