// The register record layouts of 4.0 (281 bytes) and 4.1 (323 bytes): field offsets, the
// explicit little-endian reading and writing of both, and the conversion of a 4.0 record into
// the 4.1 layout in place, with the entry rules. Entry i of a field lies at its offset plus i
// times its width. The fields fill each layout without a gap, so every byte is written from its
// field.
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
constexpr int kDescriptionWidth = 24;  // the length byte and the characters
constexpr int kTrailerWidth = 6;

// A stored length above 23 is cut, as storing into the 23-character field does; what the
// field holds after the text is left behind.
void GetDescription(const std::uint8_t* bytes, int offset, EntryText& text) {
    text.length = std::min<std::uint8_t>(bytes[offset], EntryText::kMaxLength);
    std::memcpy(text.chars.data(), bytes + offset + 1, EntryText::kMaxLength);
    std::memset(text.chars.data() + text.length, 0, EntryText::kMaxLength - text.length);
}

// The characters after the text are stored as zeros, which the text holds there.
void PutDescription(std::uint8_t* bytes, int offset, const EntryText& text) {
    bytes[offset] = text.length;
    std::memcpy(bytes + offset + 1, text.chars.data(), EntryText::kMaxLength);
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
        GetDescription(bytes, kDescription + kDescriptionWidth * i, entry.description);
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

// The entry fields before the descriptions lie side by side, from the years to the amounts, in
// both layouts: a record whose seven entries are all carried moves them in one copy.
constexpr int kEntryFieldsBytes = kDescription - kYear;
static_assert(kMonth == kYear + 2 * kRegisterEntries && kDay == kMonth + kRegisterEntries &&
              kByteA == kDay + kRegisterEntries && kByteB == kByteA + kRegisterEntries &&
              kByteC == kByteB + kRegisterEntries && kCode == kByteC + kRegisterEntries &&
              kAmount == kCode + 2 * kRegisterEntries && kDescription == kAmount + kAmountWidth * kRegisterEntries);
// After the descriptions, the fields new in 4.1 lie side by side up to the trailer, which ends
// the record.
static_assert(kExtWordA == kDescription + kDescriptionWidth * kRegisterEntries &&
              kExtByteA == kExtWordA + 2 * kRegisterEntries && kExtWordB == kExtByteA + kRegisterEntries &&
              kExtByteB == kExtWordB + 2 * kRegisterEntries && kTrailer == kExtByteB + kRegisterEntries &&
              kRegisterRecordSize == kTrailer + kTrailerWidth);

constexpr std::string_view kDepositText = "<Deposit>";
constexpr std::string_view kPaymentPrefix = "Payment";

std::int16_t EntryCode(const std::uint8_t* bytes, int entry) { return GetWord(bytes, kCode + 2 * entry); }

// The description of entry i, at most 23 characters: a longer stored length is cut.
std::string_view EntryDescription(const std::uint8_t* bytes, int entry) {
    const int description = kDescription + kDescriptionWidth * entry;
    return {reinterpret_cast<const char*>(bytes + description + 1),
            std::min<std::size_t>(bytes[description], EntryText::kMaxLength)};
}

bool IsDepositOrPayment(std::string_view description) {
    return description == kDepositText || description.starts_with(kPaymentPrefix);
}

// Writes every byte of the 4.1 record from the first count entries of a 4.0 record: their
// fields copied, each description as a string (its length cut to 23 and zeros after the text),
// and zeros for the lead word, the entries after them and the fields new in 4.1. A memset of
// the whole record first took a third of the conversion's time.
void CarryOldEntries(const std::uint8_t* old, std::uint8_t* bytes, int count) {
    PutWord(bytes, kLeadWord, 0);
    if (count == kRegisterEntries) {
        std::memcpy(bytes + kYear, old + kYear, kEntryFieldsBytes);
    } else {
        std::memset(bytes + kYear, 0, kEntryFieldsBytes);
        std::memcpy(bytes + kYear, old + kYear, 2 * count);
        for (const int field : {kMonth, kDay, kByteA, kByteB, kByteC}) {
            std::memcpy(bytes + field, old + field, count);
        }
        std::memcpy(bytes + kCode, old + kCode, 2 * count);
        std::memcpy(bytes + kAmount, old + kAmount, kAmountWidth * count);
    }
    for (int i = 0; i < kRegisterEntries; ++i) {
        std::uint8_t* description = bytes + kDescription + kDescriptionWidth * i;
        if (i >= count) {
            std::memset(description, 0, kDescriptionWidth);
            continue;
        }
        std::memcpy(description, old + kDescription + kDescriptionWidth * i, kDescriptionWidth);
        const auto length = std::min<std::uint8_t>(description[0], EntryText::kMaxLength);
        description[0] = length;
        for (int k = 1 + length; k < kDescriptionWidth; ++k) description[k] = 0;
    }
    std::memset(bytes + kExtWordA, 0, kTrailer - kExtWordA);
    std::memcpy(bytes + kTrailer, old + kOldTrailer, kTrailerWidth);
}

}  // namespace

bool ConvertOldRegisterRecord(const std::uint8_t* old, std::uint8_t* converted, std::int16_t year,
                              std::uint8_t month) {
    int count = 0;
    bool end = false;
    while (count < kRegisterEntries && !end) end = EntryCode(old, count++) == kEndMarker;
    CarryOldEntries(old, converted, count);
    const int before = end ? count - 1 : count;
    for (int i = 0; i < before; ++i) {
        if (IsDepositOrPayment(EntryDescription(old, i))) PutWord(converted, kCode + 2 * i, kDepositCode);
    }
    if (end) {
        // The end marker is dated with the month of the conversion and carries no amount.
        PutWord(converted, kYear + 2 * before, year);
        converted[kMonth + before] = month;
        converted[kDay + before] = 0;
        std::memset(converted + kAmount + kAmountWidth * before, 0, kAmountWidth);
    }
    return end;
}

void DecodeOldRegisterRecord(const std::uint8_t* bytes, OldRegisterRecord& record) {
    DecodeCommon(bytes, record);
    for (RegisterEntry& entry : record.entries) {
        entry.extWordA = 0;
        entry.extByteA = 0;
        entry.extWordB = 0;
        entry.extByteB = 0;
    }
    std::memcpy(record.trailer.data(), bytes + kOldTrailer, kTrailerWidth);
}

void EncodeOldRegisterRecord(const OldRegisterRecord& record, std::uint8_t* bytes) {
    EncodeCommon(record, bytes);
    std::memcpy(bytes + kOldTrailer, record.trailer.data(), kTrailerWidth);
}

void DecodeRegisterRecord(const std::uint8_t* bytes, RegisterRecord& record) {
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
