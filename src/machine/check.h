// The machine's checks of its own rules: a record with rules (an open file's window, the room a
// medium has promised) states them once as a check, and every change to it is checked in Debug
// and sanitizer builds (MACHINE_CHECKS, which CMake defines for SANITIZE and FUZZ). In the
// release build (RelWithDebInfo, NDEBUG) a check is compiled but never evaluated.
#pragma once

#if !defined(NDEBUG) || defined(MACHINE_CHECKS)
inline constexpr bool kMachineChecks = true;
#else
inline constexpr bool kMachineChecks = false;
#endif

// Writes "machine check failed: WHAT (FILE:LINE)" to standard error and aborts, with system
// calls alone, so that a check on the way of a fatal signal's end is safe too.
[[noreturn]] void MachineCheckFailed(const char* what, const char* file, int line);

// Stops the process when condition is false.
#define MACHINE_CHECK(condition) \
    ((!kMachineChecks || (condition)) ? void(0) : MachineCheckFailed(#condition, __FILE__, __LINE__))

// Stops the process when a record breaks one of its rules: broken is the check function's
// answer, null when every rule holds, else the words of the rule broken.
#define MACHINE_CHECK_RULES(broken)                                                        \
    do {                                                                                   \
        if constexpr (kMachineChecks) {                                                    \
            if (const char* brokenRule = (broken)) MachineCheckFailed(brokenRule, __FILE__, __LINE__); \
        }                                                                                  \
    } while (false)
