// The scripted host: keys from a key script, typed when the program waits for one; virtual
// time that a delay, a tone or a loop of keyboard tests only moves forward, and that a wait
// which can bring nothing passes at once; no terminal.
// When the keys are used up and the program waits, it reports the script used up, and the
// core ends the run with exit code 250. How the run ended goes to standard error, and only when
// that is a terminal: a person who ran a script sees it, a test's captured output stays as the
// program wrote it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "machine/end_words.h"
#include "machine/host_program.h"
#include "machine/key_script.h"

namespace {

// A loop of keyboard tests this long, with no keys left, counts as waiting for a key.
constexpr std::uint64_t kIdleEndMicros = 10'000'000;

class ScriptedHost : public Host {
public:
    explicit ScriptedHost(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

    HostReport TakeKeys(bool waiting, bool block) override {
        HostReport report;
        if (next_ == steps_.size()) {
            report.scriptUsedUp = WaitsInVain(waiting, block);
            return report;
        }
        const ScriptStep& step = steps_[next_];
        if (!waiting && !block && !step.now) return report;
        if (!dueAt_) dueAt_ = clock_ + step.waitMicros;
        if (clock_ < *dueAt_) {
            if (!block) return report;
            clock_ = *dueAt_;  // a read lets the scripted pause pass at once
        }
        report.swaps = step.swaps;
        report.keys = step.keys;
        dueAt_.reset();
        ++next_;
        return report;
    }

    std::uint64_t NowMicros() override { return clock_; }
    // Nothing comes before the next key is due or, with the keys used up, before the program
    // has waited for one in vain long enough. Both times are known only once the program waits.
    std::uint64_t QuietMicros() override {
        std::optional<std::uint64_t> until;
        if (next_ == steps_.size()) {
            if (idleSince_) until = *idleSince_ + kIdleEndMicros;
        } else if (!steps_[next_].now) {
            until = dueAt_;
        }
        return until && *until > clock_ ? *until - clock_ : 0;
    }
    HostReport Pass(std::uint64_t micros) override {
        clock_ += micros;
        return {};
    }
    void Show(const ScreenView&, bool) override {}
    bool ShowsScreen() const override { return false; }
    void ShowDrives(const std::vector<DriveView>&, const std::vector<BoxView>&, bool) override {}
    void Tone(std::uint16_t) override {}
    int RunChild(const std::string& hostPath, const std::string& workDir) override {
        return RunHostProgram(hostPath, workDir);
    }
    int RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                   const std::string& outputFile) override {
        return RunHostCommand(argv, workDir, outputFile);
    }
    void WriteStdout(char ch) override {
        std::fputc(ch, stdout);
        lastOut_ = ch;
    }
    void Finish(const ScreenView&, const EndReport& report) override {
        std::fflush(stdout);
        if (report.line.empty() || !isatty(2)) return;
        // On a line of its own, also after output that did not end its line.
        if (lastOut_ != '\0' && lastOut_ != '\n') std::fputc('\n', stderr);
        winsize size{};
        const bool sized = ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
        std::fputs(EndWordsText(report, sized ? size.ws_col : kDefaultTerminalColumns, "\n").c_str(), stderr);
    }

private:
    // With the keys used up: whether the program waits for one all the same, with a read or
    // with tests that have found nothing for kIdleEndMicros.
    bool WaitsInVain(bool waiting, bool block) {
        if (block) return true;
        if (!waiting) {
            idleSince_.reset();
            return false;
        }
        if (!idleSince_) idleSince_ = clock_;
        return clock_ - *idleSince_ >= kIdleEndMicros;
    }

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    std::uint64_t clock_ = 0;
    std::optional<std::uint64_t> dueAt_;      // when the next key may be typed
    std::optional<std::uint64_t> idleSince_;  // first test that found nothing, keys used up
    char lastOut_ = '\0';                     // the last byte written to standard output
};

}  // namespace

std::unique_ptr<Host> CreateScriptedHost(std::vector<ScriptStep> steps) {
    return std::make_unique<ScriptedHost>(std::move(steps));
}
