// The trace (DOSPC_TRACE): one line per event with its machine time: keys typed and read,
// tones, delays (a run of equal delays on one line), program starts and ends, and a picture
// of the screen each time a key is typed and at the end. Its format is in docs/trace.md.
#include <cstdio>
#include <cstring>

#include "machine/core.h"
#include "machine/cp437.h"
#include "machine/text.h"
#include "machine/timing.h"
#include "machine/video.h"

namespace {

struct Trace {
    std::FILE* file = nullptr;
    std::uint16_t delayMs = 0;  // a run of equal delays not yet written
    int delayCount = 0;
    std::uint64_t delayStart = 0;  // machine time the run began
    std::string outLine;  // standard output of a stream program, up to its next line end
    std::array<std::uint8_t, kScreenBytes> lastPicture{};
    bool pictured = false;
};

Trace trace;

void WriteStampedAt(std::uint64_t micros, std::string_view text) {
    const double ms = static_cast<double>(micros) / 1000.0;
    std::fprintf(trace.file, "%10.1f ms  %.*s\n", ms, static_cast<int>(text.size()), text.data());
    std::fflush(trace.file);
}

void WriteStamped(std::string_view text) { WriteStampedAt(MachineMicros(), text); }

void FlushDelays() {
    if (trace.delayCount == 0) return;
    std::string text = "delay " + std::to_string(trace.delayMs) + " ms";
    if (trace.delayCount > 1) text += " x " + std::to_string(trace.delayCount);
    trace.delayCount = 0;
    WriteStampedAt(trace.delayStart, text);
}

void FlushOutput() {
    if (trace.outLine.empty()) return;
    std::string text = "stdout |" + trace.outLine;
    trace.outLine.clear();
    WriteStamped(text);
}

void FlushPending() {
    FlushDelays();
    FlushOutput();
}

// A control byte as the trace shows it: "\x1B".
void AppendEscaped(std::string& text, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    text += escaped;
}

}  // namespace

void TraceOpen(const std::string& file) {
    TraceClose();
    trace = Trace{};
    trace.file = std::fopen(file.c_str(), "we");  // e: a started program does not inherit it
}

void TraceClose() {
    if (!trace.file) return;
    FlushPending();
    std::fclose(trace.file);
    trace.file = nullptr;
}

void TraceLine(std::string_view text) {
    if (!trace.file) return;
    FlushPending();
    WriteStamped(text);
}

void TraceDelay(std::uint16_t ms) {
    if (!trace.file) return;
    FlushOutput();
    if (trace.delayCount > 0 && trace.delayMs != ms) FlushDelays();
    if (trace.delayCount == 0) trace.delayStart = MachineMicros();
    trace.delayMs = ms;
    ++trace.delayCount;
}

void TraceStdout(char ch) {
    if (!trace.file) return;
    FlushDelays();
    if (ch == '\n') {
        trace.outLine += "\\n";
        FlushOutput();
    } else if (ch == '\r') {
        trace.outLine += "\\r";
    } else if (static_cast<unsigned char>(ch) < 0x20) {
        AppendEscaped(trace.outLine, static_cast<unsigned char>(ch));
    } else {
        AppendUtf8(trace.outLine, Cp437Glyph(static_cast<std::uint8_t>(ch)));
    }
}

void TraceChildOutput(std::string_view who, std::string_view output, std::uint64_t total) {
    if (!trace.file || output.empty()) return;
    FlushPending();
    const std::size_t kept = output.size();
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string text = std::string(who) + " |";
        for (char ch : line) {
            // The host's own text, UTF-8 as it comes: only control bytes are shown escaped.
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
                AppendEscaped(text, static_cast<unsigned char>(ch));
            } else {
                text += ch;
            }
        }
        WriteStamped(text);
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    }
    if (total > kept) {
        WriteStamped(std::string(who) + " output cut: " + WithThousands(kept) + " of " + WithThousands(total) +
                     " bytes kept");
    }
}

void TraceScreen() {
    const Machine& m = TheMachine();
    if (!trace.file || m.kind != ConsoleKind::Screen) return;
    FlushPending();
    if (trace.pictured && std::memcmp(trace.lastPicture.data(), m.screen.data(), kScreenBytes) == 0) {
        WriteStamped("screen unchanged");
        return;
    }
    std::memcpy(trace.lastPicture.data(), m.screen.data(), kScreenBytes);
    trace.pictured = true;
    WriteStamped("screen, cursor at column " + std::to_string(m.cursorColumn + 1) + " row " +
                 std::to_string(m.cursorRow + 1) + ":");
    const std::string rule = "    +" + std::string(kScreenColumns, '-') + "+\n";
    std::fputs(rule.c_str(), trace.file);
    for (int row = 0; row < kScreenRows; ++row) {
        std::string line = "    |";
        for (int column = 0; column < kScreenColumns; ++column) {
            AppendUtf8(line, Cp437Glyph(m.screen[(row * kScreenColumns + column) * 2]));
        }
        line += "|\n";
        std::fputs(line.c_str(), trace.file);
    }
    std::fputs(rule.c_str(), trace.file);
    std::fflush(trace.file);
}
