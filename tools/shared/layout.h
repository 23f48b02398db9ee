// Byte layouts the tools read and write: the data-file header, the 4.0 and 4.1 register
// records, the settings and hand-off records, and the 6-byte real numbers inside them.
// Every offset is written here once; values are stored little-endian byte by byte.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

using Bytes = std::vector<std::uint8_t>;

// ---- little-endian access ------------------------------------------------------------

inline void PutU8(Bytes& b, std::size_t at, std::uint8_t v) { b[at] = v; }
inline void PutI16(Bytes& b, std::size_t at, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<std::uint8_t>(u & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}
inline std::int16_t GetI16(const std::uint8_t* b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

// A length byte followed by up to `capacity` characters; unused bytes stay 0.
inline void PutString(Bytes& b, std::size_t at, std::string_view s, std::size_t capacity) {
    std::size_t n = s.size() < capacity ? s.size() : capacity;
    b[at] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) b[at + 1 + i] = static_cast<std::uint8_t>(s[i]);
}
inline std::string GetString(const std::uint8_t* b, std::size_t at, std::size_t capacity) {
    std::size_t n = b[at] < capacity ? b[at] : capacity;
    return std::string(reinterpret_cast<const char*>(b + at + 1), n);
}

// ---- 6-byte reals ----------------------------------------------------------------------
// Byte 0: exponent biased by 129 (0 means the value zero); bytes 1..5: a 39-bit fraction,
// least significant byte first; bit 7 of byte 5: the sign.

constexpr std::size_t kRealSize = 6;

inline void PutReal(Bytes& b, std::size_t at, double value) {
    for (std::size_t i = 0; i < kRealSize; ++i) b[at + i] = 0;
    if (value == 0.0 || !std::isfinite(value)) return;
    bool negative = value < 0;
    int exp2 = 0;
    double mantissa = std::frexp(std::fabs(value), &exp2);  // [0.5, 1) x 2^exp2
    // As 1.f x 2^(exp2-1): the fraction is what lies above the hidden leading 1.
    auto fraction = static_cast<std::uint64_t>(std::llround((mantissa * 2.0 - 1.0) * 549755813888.0));
    if (fraction >> 39) {  // rounded up to the next power of two
        fraction = 0;
        ++exp2;
    }
    int biased = exp2 - 1 + 129;
    if (biased <= 0) return;                 // too small: zero
    if (biased > 255) biased = 255;          // too large: the largest exponent
    b[at] = static_cast<std::uint8_t>(biased);
    for (std::size_t i = 0; i < 5; ++i) b[at + 1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
    if (negative) b[at + 5] |= 0x80;
}

inline double GetReal(const std::uint8_t* b, std::size_t at) {
    if (b[at] == 0) return 0.0;
    std::uint64_t fraction = 0;
    for (std::size_t i = 0; i < 5; ++i) fraction |= static_cast<std::uint64_t>(b[at + 1 + i]) << (8 * i);
    fraction &= (std::uint64_t{1} << 39) - 1;
    double value = std::ldexp(1.0 + static_cast<double>(fraction) / 549755813888.0, b[at] - 129);
    return (b[at + 5] & 0x80) ? -value : value;
}

// ---- data files: record 0 is a header ----------------------------------------------------

constexpr std::size_t kHeaderFirstFree = 0;   // signed 16: first free record, -1 for none
constexpr std::size_t kHeaderFreeCount = 2;   // signed 16: free records
constexpr std::size_t kHeaderWord = 4;        // signed 16: carried unchanged by the installer
constexpr std::size_t kHeaderSavedCount = 6;  // signed 16: records in the file, header included
constexpr std::size_t kHeaderRest = 8;        // bytes 8.. of record 0: no meaning to the installer

// ---- register records: 7 entries as parallel arrays --------------------------------------

constexpr int kEntries = 7;
constexpr std::size_t kOldRecordSize = 281;  // 4.0
constexpr std::size_t kNewRecordSize = 323;  // 4.1
constexpr std::size_t kDescriptionCapacity = 23;
constexpr std::size_t kDescriptionWidth = 24;
constexpr std::int16_t kEndMarker = -25000;

constexpr std::size_t kLeadWord = 0;       // signed 16
constexpr std::size_t kYear = 2;           // signed 16 x 7
constexpr std::size_t kMonth = 16;         // 8-bit x 7
constexpr std::size_t kDay = 23;           // 8-bit x 7
constexpr std::size_t kByteA = 30;         // 8-bit x 7
constexpr std::size_t kByteB = 37;         // 8-bit x 7
constexpr std::size_t kByteC = 44;         // 8-bit x 7
constexpr std::size_t kCode = 51;          // signed 16 x 7
constexpr std::size_t kAmount = 65;        // 6-byte real x 7
constexpr std::size_t kDescription = 107;  // 24-byte string x 7
constexpr std::size_t kOldTrailer = 275;   // 6 bytes, 4.0
constexpr std::size_t kExtWordA = 275;     // signed 16 x 7, 4.1 only
constexpr std::size_t kExtByteA = 289;     // 8-bit x 7, 4.1 only
constexpr std::size_t kExtWordB = 296;     // signed 16 x 7, 4.1 only
constexpr std::size_t kExtByteB = 310;     // 8-bit x 7, 4.1 only
constexpr std::size_t kNewTrailer = 317;   // 6 bytes, 4.1
constexpr std::size_t kTrailerSize = 6;

// ---- the settings file (two reals) and the hand-off record ------------------------------

constexpr std::size_t kSettingsSize = 12;
constexpr std::size_t kSettingsFirst = 0;
constexpr std::size_t kSettingsSecond = 6;

constexpr std::size_t kHandoffSize = 54;
constexpr std::size_t kHandoffPath = 0;  // length byte, then up to 52 characters
constexpr std::size_t kHandoffPathCapacity = 52;
constexpr std::size_t kHandoffColor = 53;  // 1 colour display, 0 monochrome

}  // namespace layout
