// Key scripts (DOSPC_KEYS): plain characters, named keys in angle brackets, and the steps that
// let time pass, change diskettes or type a key at once. Also the names of keys in the trace.
#include "machine/key_script.h"
#include "machine/text.h"

namespace {

struct NamedKey {
    const char* name;
    const char* bytes;  // an extended key is 0 and its scan code
    std::size_t length;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", "\r", 1},      {"Esc", "\x1b", 1},      {"Tab", "\t", 1},       {"Bksp", "\b", 1},
    {"lt", "<", 1},          {"Up", "\0\x48", 2},     {"Down", "\0\x50", 2},  {"Left", "\0\x4b", 2},
    {"Right", "\0\x4d", 2},  {"Home", "\0\x47", 2},   {"End", "\0\x4f", 2},   {"PgUp", "\0\x49", 2},
    {"PgDn", "\0\x51", 2},   {"Ins", "\0\x52", 2},    {"Del", "\0\x53", 2},   {"F1", "\0\x3b", 2},
    {"F2", "\0\x3c", 2},     {"F3", "\0\x3d", 2},     {"F4", "\0\x3e", 2},    {"F5", "\0\x3f", 2},
    {"F6", "\0\x40", 2},     {"F7", "\0\x41", 2},     {"F8", "\0\x42", 2},    {"F9", "\0\x43", 2},
    {"F10", "\0\x44", 2},
};

// A wait is at most 999,999,999 ms (under twelve days), which its count of microseconds holds
// with room to spare. Longer digit strings are read as far as a 64-bit count goes, so that a
// wait too long is told apart from one that is no number.
constexpr std::uint64_t kMaxWaitMs = 999'999'999;
constexpr std::size_t kMaxParsedDigits = 18;

std::string At(std::size_t position) { return " at position " + std::to_string(position + 1); }

}  // namespace

bool ParseKeyScript(std::string_view script, std::vector<ScriptStep>& steps, std::string& error) {
    steps.clear();
    ScriptStep step;
    bool stepped = false;  // the step holds a wait or a swap
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i] != '<') {
            step.keys = std::string(1, script[i]);
            steps.push_back(step);
            step = ScriptStep{};
            stepped = false;
            ++i;
            continue;
        }
        const std::size_t close = script.find('>', i);
        if (close == std::string_view::npos) {
            error = "\"<\"" + At(i) + " is not closed (a literal < is <lt>)";
            return false;
        }
        const std::string_view name = script.substr(i + 1, close - i - 1);
        const std::string token = Quoted(script.substr(i, close - i + 1));
        const std::size_t start = i;
        i = close + 1;
        if (SameIgnoringCase(name.substr(0, 5), "wait:")) {
            const std::string_view digits = name.substr(5);
            std::uint64_t ms = 0;
            const bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
            if (!number) {
                error = token + At(start) + ": a wait is a number of milliseconds, e.g. <wait:500>";
                return false;
            }
            if (!ParseDecimal(digits, kMaxParsedDigits, ms) || ms > kMaxWaitMs) {
                error = token + At(start) + " is out of range: a wait is 0 to " + std::to_string(kMaxWaitMs) + " ms";
                return false;
            }
            step.waitMicros += ms * 1000;
            stepped = true;
            continue;
        }
        if (SameIgnoringCase(name.substr(0, 5), "swap:")) {
            if (name.size() != 6 || (UpperAscii(name[5]) != 'A' && UpperAscii(name[5]) != 'B')) {
                error = token + At(start) + ": only A: and B: take diskettes, <swap:A> or <swap:B>";
                return false;
            }
            step.swaps += UpperAscii(name[5]);
            stepped = true;
            continue;
        }
        if (SameIgnoringCase(name, "now")) {
            step.now = true;
            continue;
        }
        const NamedKey* key = nullptr;
        for (const NamedKey& named : kNamedKeys) {
            if (SameIgnoringCase(name, named.name)) key = &named;
        }
        if (!key) {
            error = "unknown key " + token + At(start) + " (a literal < is <lt>; --help lists the keys)";
            return false;
        }
        step.keys = std::string(key->bytes, key->length);
        steps.push_back(step);
        step = ScriptStep{};
        stepped = false;
    }
    if (stepped) steps.push_back(step);  // a last wait or swap with no key after it
    return true;
}

std::string KeyName(std::string_view bytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = bytes[i] == '\0' && i + 1 < bytes.size() ? 2 : 1;
        const std::string_view key = bytes.substr(i, length);
        i += length;
        std::string name;
        for (const NamedKey& named : kNamedKeys) {
            if (key == std::string_view(named.bytes, named.length)) name = std::string("<") + named.name + ">";
        }
        if (name.empty()) {
            const auto byte = static_cast<unsigned char>(key.back());
            if (length == 2) {
                name = "<0 " + std::to_string(byte) + ">";
            } else if (byte >= 0x20 && byte < 0x7F) {
                name = std::string(1, static_cast<char>(byte));
            } else {
                name = "<#" + std::to_string(byte) + ">";
            }
        }
        text += name;
    }
    return text;
}
