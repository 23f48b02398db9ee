// Small text rules the machine's parts share: DOS compares and makes names in ASCII upper case
// (whatever the host's locale), and settings and key scripts give counts as plain decimals.
// Internal to the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

// Digits only, one to maxDigits of them: no sign, no spaces. The caller's maximum keeps the
// value in range of what it is stored in.
inline bool ParseDecimal(std::string_view text, std::size_t maxDigits, std::uint64_t& value) {
    if (text.empty() || text.size() > maxDigits) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}
