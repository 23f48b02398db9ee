// The register record layouts of 4.0 (281 bytes) and 4.1 (323 bytes): field offsets and the
// explicit little-endian reading and writing of both. Entry i of a field lies at its offset
// plus i times its width.
#include <algorithm>
#include <cstring>

#include "conversion/conversion.h"
#include "datafile/little_endian.h"

namespace {

// Offsets shared by both layouts.
constexpr int kLeadWord = 0;       // signed 16-bit
constexpr int kYear = 2;           // signed 16-bit each
constexpr int kMonth = 16;         // byte each
constexpr int kDay = 23;           // byte each
constexpr int kByteA = 30;         // byte each
constexpr int kByteB = 37;         // byte each
constexpr int kByteC = 44;         // byte each
constexpr int kCode = 51;          // signed 16-bit each
constexpr int kAmount = 65;        // 6-byte real each
constexpr int kDescription = 107;  // length byte and 23 characters each
// Only in 4.1.
constexpr int kExtWordA = 275;  // signed 16-bit each
constexpr int kExtByteA = 289;  // byte each
constexpr int kExtWordB = 296;  // signed 16-bit each
constexpr int kExtByteB = 310;  // byte each
// The trailer closes each record.
constexpr int kOldTrailer = 275;
constexpr int kTrailer = 317;

constexpr int kAmountWidth = 6;
constexpr int kDescriptionWidth = 24;
constexpr std::size_t kDescriptionLength = 23;
constexpr int kTrailerWidth = 6;

// A stored length above 23 is cut, as storing into the 23-character field does.
std::string GetDescription(const std::uint8_t* bytes, int offset) {
    const std::size_t length = std::min<std::size_t>(bytes[offset], kDescriptionLength);
    return std::string(reinterpret_cast<const char*>(bytes + offset + 1), length);
}

void PutDescription(std::uint8_t* bytes, int offset, const std::string& text) {
    const std::size_t length = std::min(text.size(), kDescriptionLength);
    std::memset(bytes + offset, 0, kDescriptionWidth);
    bytes[offset] = static_cast<std::uint8_t>(length);
    std::memcpy(bytes + offset + 1, text.data(), length);
}

// The fields both layouts share, at the same offsets.
void DecodeCommon(const std::uint8_t* bytes, RegisterRecord& record) {
    record.leadWord = GetWord(bytes, kLeadWord);
    for (int i = 0; i < kRegisterEntries; ++i) {
        RegisterEntry& entry = record.entries[i];
        entry.year = GetWord(bytes, kYear + 2 * i);
        entry.month = bytes[kMonth + i];
        entry.day = bytes[kDay + i];
        entry.byteA = bytes[kByteA + i];
        entry.byteB = bytes[kByteB + i];
        entry.byteC = bytes[kByteC + i];
        entry.code = GetWord(bytes, kCode + 2 * i);
        std::memcpy(entry.amount.data(), bytes + kAmount + kAmountWidth * i, kAmountWidth);
        entry.description = GetDescription(bytes, kDescription + kDescriptionWidth * i);
    }
}

void EncodeCommon(const RegisterRecord& record, std::uint8_t* bytes) {
    PutWord(bytes, kLeadWord, record.leadWord);
    for (int i = 0; i < kRegisterEntries; ++i) {
        const RegisterEntry& entry = record.entries[i];
        PutWord(bytes, kYear + 2 * i, entry.year);
        bytes[kMonth + i] = entry.month;
        bytes[kDay + i] = entry.day;
        bytes[kByteA + i] = entry.byteA;
        bytes[kByteB + i] = entry.byteB;
        bytes[kByteC + i] = entry.byteC;
        PutWord(bytes, kCode + 2 * i, entry.code);
        std::memcpy(bytes + kAmount + kAmountWidth * i, entry.amount.data(), kAmountWidth);
        PutDescription(bytes, kDescription + kDescriptionWidth * i, entry.description);
    }
}

}  // namespace

void DecodeOldRegisterRecord(const std::uint8_t* bytes, OldRegisterRecord& record) {
    record = OldRegisterRecord{};
    DecodeCommon(bytes, record);
    std::memcpy(record.trailer.data(), bytes + kOldTrailer, kTrailerWidth);
}

void EncodeOldRegisterRecord(const OldRegisterRecord& record, std::uint8_t* bytes) {
    std::memset(bytes, 0, kOldRegisterRecordSize);
    EncodeCommon(record, bytes);
    std::memcpy(bytes + kOldTrailer, record.trailer.data(), kTrailerWidth);
}

void DecodeRegisterRecord(const std::uint8_t* bytes, RegisterRecord& record) {
    record = RegisterRecord{};
    DecodeCommon(bytes, record);
    for (int i = 0; i < kRegisterEntries; ++i) {
        RegisterEntry& entry = record.entries[i];
        entry.extWordA = GetWord(bytes, kExtWordA + 2 * i);
        entry.extByteA = bytes[kExtByteA + i];
        entry.extWordB = GetWord(bytes, kExtWordB + 2 * i);
        entry.extByteB = bytes[kExtByteB + i];
    }
    std::memcpy(record.trailer.data(), bytes + kTrailer, kTrailerWidth);
}

void EncodeRegisterRecord(const RegisterRecord& record, std::uint8_t* bytes) {
    std::memset(bytes, 0, kRegisterRecordSize);
    EncodeCommon(record, bytes);
    for (int i = 0; i < kRegisterEntries; ++i) {
        const RegisterEntry& entry = record.entries[i];
        PutWord(bytes, kExtWordA + 2 * i, entry.extWordA);
        bytes[kExtByteA + i] = entry.extByteA;
        PutWord(bytes, kExtWordB + 2 * i, entry.extWordB);
        bytes[kExtByteB + i] = entry.extByteB;
    }
    std::memcpy(bytes + kTrailer, record.trailer.data(), kTrailerWidth);
}
