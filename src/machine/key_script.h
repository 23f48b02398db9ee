// Key scripts (DOSPC_KEYS): the steps a script is made of, the scripted host that types them,
// and the readable names of keys that the trace writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"

// One step of a key script: time to let pass, diskette swaps, then the key bytes.
struct ScriptStep {
    std::uint64_t waitMicros = 0;
    std::string swaps;  // drive letters, in order
    std::string keys;   // bytes typed together (an extended key is two)
    bool now = false;   // typed at once, not when the program waits
};
// False with error naming the first fault and where it is ("unknown key \"<Foo>\" at position 3").
bool ParseKeyScript(std::string_view script, std::vector<ScriptStep>& steps, std::string& error);
// A readable name of the key bytes for the trace: "Y", "<Enter>", "<Up>".
std::string KeyName(std::string_view bytes);

// The host of a key script: the steps typed as the program waits for keys, virtual time, no
// terminal (scripted_host.cpp).
std::unique_ptr<Host> CreateScriptedHost(std::vector<ScriptStep> steps);
