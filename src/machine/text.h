// Small text rules the machine's parts share: DOS compares and makes names in ASCII upper case
// (whatever the host's locale; options and DOSBox's commands are read in lower case), and
// settings and key scripts give counts as plain decimals.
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

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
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

// A count for people: 16,441.
inline std::string WithThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// A count with its noun: "1 byte", "16,441 bytes".
inline std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return WithThousands(count) + " " + std::string(count == 1 ? one : many);
}

// A value as one printable line, for a message that names it (Quoted: in double quotes): control
// characters and the double quote escaped (\n, \r, \t, \e, \xNN), so that a line feed or a carriage
// return in a setting can never split or overwrite the message. A backslash stays as it is: DOS
// paths are full of them.
inline std::string Escaped(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n': text += "\\n"; continue;
            case '\r': text += "\\r"; continue;
            case '\t': text += "\\t"; continue;
            case '\x1b': text += "\\e"; continue;
            case '"': text += "\\\""; continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

inline std::string Quoted(std::string_view value) { return "\"" + Escaped(value) + "\""; }
