// The 4.0 and 4.1 register record layouts, checked against bytes placed by hand at the
// offsets the finance program uses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "conversion/conversion.h"

namespace {

// The word goes in low byte first, so -7 becomes F9 FF. Nothing checks the offset, so both bytes
// must lie inside the vector.
void Put16(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// One length byte, then the characters with no terminator. Bytes after the text keep what they
// held, so the zeros there come from the caller's vector.
void PutText(std::vector<std::uint8_t>& bytes, int offset, const std::string& text) {
    bytes[offset] = static_cast<std::uint8_t>(text.size());
    std::memcpy(bytes.data() + offset + 1, text.data(), text.size());
}

// Entry 4 of a 4.0 record, filled field by field at its own offsets.
std::vector<std::uint8_t> OldRecordWithEntry4() {
    std::vector<std::uint8_t> bytes(281, 0);
    Put16(bytes, 0, 0x1234);
    // Fields lie in parallel arrays of seven elements, not entry by entry. Entry 4's year is
    // therefore the word at 2 + 2 * 4, its amount starts at 65 + 6 * 4 and its description at 107
    // + 24 * 4.
    Put16(bytes, 2 + 8, 1989);
    bytes[16 + 4] = 11;
    bytes[23 + 4] = 30;
    bytes[30 + 4] = 0xA1;
    bytes[37 + 4] = 0xB2;
    bytes[44 + 4] = 0xC3;
    Put16(bytes, 51 + 8, -7);
    for (int k = 0; k < 6; ++k) bytes[65 + 24 + k] = static_cast<std::uint8_t>(0x80 + k);
    PutText(bytes, 107 + 96, "Rent");
    for (int k = 0; k < 6; ++k) bytes[275 + k] = static_cast<std::uint8_t>(0xF0 + k);
    return bytes;
}

TEST(RegisterRecords, OldLayoutDecodesEveryFieldFromItsOffset) {
    const auto bytes = OldRecordWithEntry4();
    OldRegisterRecord record;
    DecodeOldRegisterRecord(bytes.data(), record);
    EXPECT_EQ(record.leadWord, 0x1234);
    const RegisterEntry& e = record.entries[4];
    EXPECT_EQ(e.year, 1989);
    EXPECT_EQ(e.month, 11);
    EXPECT_EQ(e.day, 30);
    EXPECT_EQ(e.byteA, 0xA1);
    EXPECT_EQ(e.byteB, 0xB2);
    EXPECT_EQ(e.byteC, 0xC3);
    EXPECT_EQ(e.code, -7);
    EXPECT_EQ(e.amount, (std::array<std::uint8_t, 6>{0x80, 0x81, 0x82, 0x83, 0x84, 0x85}));
    EXPECT_EQ(e.description, "Rent");
    EXPECT_EQ(record.trailer, (std::array<std::uint8_t, 6>{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));
    // A wrong stride in the decoder would spill entry 4's values into a neighbour, so the others
    // must come out empty.
    for (int i = 0; i < kRegisterEntries; ++i) {
        if (i == 4) continue;
        EXPECT_EQ(record.entries[i].year, 0) << i;
        EXPECT_EQ(record.entries[i].description, "") << i;
    }
    // The 0xEE fill exposes a byte the encoder fails to write, since the zeros of the unused
    // entries must be written too.
    std::vector<std::uint8_t> again(281, 0xEE);
    EncodeOldRegisterRecord(record, again.data());
    EXPECT_EQ(again, bytes);
}

TEST(RegisterRecords, NewLayoutPlacesItsOwnFieldsAndTheTrailerAtTheEnd) {
    RegisterRecord record;
    // Entry 6 is the last one, so its values sit at the far end of their arrays. The four extra
    // arrays take 14 + 7 + 14 + 7 = 42 bytes, which moves the trailer from 275 to 317.
    record.entries[6].extWordA = -2;
    record.entries[6].extByteA = 0x11;
    record.entries[6].extWordB = 0x2233;
    record.entries[6].extByteB = 0x44;
    record.entries[0].description = "Groceries";
    record.trailer = {1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> bytes(323, 0xEE);
    EncodeRegisterRecord(record, bytes.data());

    std::vector<std::uint8_t> expected(323, 0);
    PutText(expected, 107, "Groceries");
    Put16(expected, 275 + 12, -2);
    expected[289 + 6] = 0x11;
    Put16(expected, 296 + 12, 0x2233);
    expected[310 + 6] = 0x44;
    for (int k = 0; k < 6; ++k) expected[317 + k] = static_cast<std::uint8_t>(k + 1);
    EXPECT_EQ(bytes, expected);

    RegisterRecord back;
    DecodeRegisterRecord(bytes.data(), back);
    EXPECT_EQ(back.entries[6].extWordA, -2);
    EXPECT_EQ(back.entries[6].extByteB, 0x44);
    EXPECT_EQ(back.entries[0].description, "Groceries");
    EXPECT_EQ(back.trailer, record.trailer);
}

TEST(RegisterRecords, DescriptionKeepsAtMost23CharactersAndZeroesTheRest) {
    // A stored length above 23 and junk after the text of a shorter one.
    std::vector<std::uint8_t> bytes(281, 0);
    // A slot is 24 bytes: the length and 23 characters, here 'a' to 'w'. Believing the 40 would
    // run on into the next slot at 131.
    bytes[107] = 40;
    for (int k = 1; k < 24; ++k) bytes[107 + k] = static_cast<std::uint8_t>('a' + k - 1);
    PutText(bytes, 107 + 24, "Tax");
    bytes[107 + 24 + 10] = 'Z';
    OldRegisterRecord record;
    DecodeOldRegisterRecord(bytes.data(), record);
    EXPECT_EQ(record.entries[0].description, "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(record.entries[1].description, "Tax");

    std::vector<std::uint8_t> out(323, 0xEE);
    // The old record goes straight to the new layout's encoder. Descriptions start at 107 in both,
    // so the same offsets apply.
    EncodeRegisterRecord(record, out.data());
    EXPECT_EQ(out[107], 23);
    EXPECT_EQ(out[107 + 24], 3);
    EXPECT_EQ(out[107 + 24 + 10], 0);  // junk after the text is not carried
}

}  // namespace
