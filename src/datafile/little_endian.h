// Signed 16-bit words of the file layouts, stored low byte first at a byte offset.
#pragma once

#include <cstdint>

inline std::int16_t GetWord(const std::uint8_t* bytes, int offset) {
    return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline void PutWord(std::uint8_t* bytes, int offset, std::int16_t value) {
    const auto word = static_cast<std::uint16_t>(value);
    bytes[offset] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}
