// Any bytes as a key script. A script is refused with a reason or parsed into steps; the
// steps, written back as a script with the trace's key names, parse into the same steps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "machine/core.h"

namespace {

using fuzz::Require;

constexpr std::uint64_t kLongestWaitMillis = 999'999'999;  // nine digits

bool SameSteps(const std::vector<ScriptStep>& a, const std::vector<ScriptStep>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].waitMicros != b[i].waitMicros || a[i].swaps != b[i].swaps || a[i].keys != b[i].keys ||
            a[i].now != b[i].now) {
            return false;
        }
    }
    return true;
}

// A script that types the same steps: a named key by its name as the trace gives it, a byte
// that has no name as itself.
std::string Script(const std::vector<ScriptStep>& steps) {
    std::string script;
    for (const ScriptStep& step : steps) {
        // A last step of nothing but a wait of 0 is a step all the same.
        if (step.waitMicros == 0 && step.keys.empty() && step.swaps.empty()) script += "<wait:0>";
        for (std::uint64_t ms = step.waitMicros / 1000; ms > 0;) {
            const std::uint64_t part = std::min(ms, kLongestWaitMillis);
            script += "<wait:" + std::to_string(part) + ">";
            ms -= part;
        }
        for (char drive : step.swaps) script += std::string("<swap:") + drive + ">";
        if (step.now) script += "<now>";
        const std::string name = KeyName(step.keys);
        script += name.starts_with("<#") ? step.keys : name;
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptStep> steps;
    std::string error;
    if (!ParseKeyScript(script, steps, error)) {
        Require(!error.empty(), "a refused script has a reason");
        return 0;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ScriptStep& step = steps[i];
        Require(step.waitMicros % 1000 == 0, "waits are whole milliseconds");
        Require(step.swaps.find_first_not_of("AB") == std::string::npos, "only A and B are swapped");
        Require(step.keys.size() <= 2, "a step types one key");
        Require(!step.keys.empty() || i + 1 == steps.size(), "only a last step of waits or swaps types nothing");
    }
    std::vector<ScriptStep> again;
    Require(ParseKeyScript(Script(steps), again, error), "the steps written back parse");
    Require(SameSteps(steps, again), "the steps written back parse into the same steps");
    return 0;
}
