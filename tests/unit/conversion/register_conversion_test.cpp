// One 4.0 register file converted into the 4.1 layout: records up to the end marker, the
// dated end marker, recoded deposits and payments, the progress count and a missing marker.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "installstate/install_state.h"
#include "machine/video.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sizes of a 4.0 and a 4.1 record. The 42 bytes of difference lie in front of the trailer,
// which moves from byte 275 to 317.
constexpr int kOld = 281;
constexpr int kNew = 323;

// Stores the low byte first, so -25000, which is 0x9E58, becomes 0x58 followed by 0x9E.
void Put16(std::uint8_t* bytes, int offset, std::int16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The cast back to 16 bits restores the sign: 0x9E58 is 40536 as an int and -25000 after it.
std::int16_t Get16(const std::uint8_t* bytes, int offset) {
    return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A 4.0 entry i as the finance program stores it, with a plain pattern in every field.
void PutOldEntry(std::uint8_t* rec, int i, std::int16_t code, const std::string& description, int seed) {
    // A record keeps its seven entries field by field, not entry by entry: seven years from byte
    // 2, then runs of seven single bytes from 16, 23, 30, 37 and 44, codes from 51, amounts from
    // 65 and texts from 107. Entry 2 thus has its code at 55.
    Put16(rec, 2 + 2 * i, static_cast<std::int16_t>(1985 + seed % 5));
    rec[16 + i] = static_cast<std::uint8_t>(1 + seed % 12);
    rec[23 + i] = static_cast<std::uint8_t>(1 + seed % 28);
    rec[30 + i] = static_cast<std::uint8_t>(seed);
    rec[37 + i] = static_cast<std::uint8_t>(seed + 1);
    rec[44 + i] = static_cast<std::uint8_t>(seed + 2);
    Put16(rec, 51 + 2 * i, code);
    for (int k = 0; k < 6; ++k) rec[65 + 6 * i + k] = static_cast<std::uint8_t>(0x81 + seed + k);
    // The text has a length byte in front and 24 bytes in all, so a description may have at most
    // 23 characters; a longer one would run into the next entry.
    rec[107 + 24 * i] = static_cast<std::uint8_t>(description.size());
    std::memcpy(rec + 107 + 24 * i + 1, description.data(), description.size());
}

// A 4.0 register: header record 0 with a pattern from byte 8, then the given data records.
Bytes OldRegister(const std::vector<Bytes>& records) {
    Bytes file(kOld, 0);
    file[0] = file[1] = 0xFF;
    // A pattern instead of zeros, so that header bytes lost or shifted by the conversion are
    // noticed.
    for (int k = 8; k < kOld; ++k) file[k] = static_cast<std::uint8_t>(k * 7);
    for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
    return file;
}

// Builds a record whose values all follow from the seed. Without endEntry all seven entries are
// ordinary; otherwise that entry becomes the end marker.
Bytes OldRecord(int seed, int endEntry = -1) {
    Bytes rec(kOld, 0);
    Put16(rec.data(), 0, 0x4242);  // dropped by the conversion
    for (int i = 0; i < 7 && (endEntry < 0 || i <= endEntry); ++i) {
        const bool end = i == endEntry;
        // Entry 2 of record 3 gets code 32 and the text "Item 3", which is neither a deposit nor a
        // payment, so its code must come through unchanged.
        PutOldEntry(rec.data(), i, end ? -25000 : static_cast<std::int16_t>(seed * 10 + i),
                    end ? "End" : "Item " + std::to_string(seed), seed + i);
    }
    // The six trailer bytes differ from record to record, which shows a trailer taken from the
    // wrong one.
    for (int k = 0; k < 6; ++k) rec[275 + k] = static_cast<std::uint8_t>(0xE0 + seed + k);
    if (endEntry >= 0) {
        // What lies after the end marker in its record is never carried.
        for (int i = endEntry + 1; i < 7; ++i) PutOldEntry(rec.data(), i, 99, "junk", 50);
    }
    return rec;
}

// The 4.1 record expected for a 4.0 record without an end marker and without deposits:
// the shared fields in place, the lead word 0, the new fields 0, the trailer moved to 317.
Bytes PlainConversion(const Bytes& old) {
    Bytes rec(kNew, 0);
    // Bytes 2 to 274 keep their place. Bytes 0 and 1 and the 42 bytes from 275 to 316 stay zero
    // from the constructor.
    std::memcpy(rec.data() + 2, old.data() + 2, 275 - 2);
    std::memcpy(rec.data() + 317, old.data() + 275, 6);
    return rec;
}

class RegisterConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTestDirectory("register");
        screenFile = dir + "/screen.bin";
        StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}, {"DOSPC_SCREEN", screenFile}});
        state.today = {1991, 7, 14};
        state.colorMode = true;  // progress rows from row 13
    }
    // Converts OLD.DTA into NEW.DTA on progress row 2 and returns the new file.
    Bytes Convert(const Bytes& oldFile) {
        hostfiles::WriteBytes(dir + "/OLD.DTA", oldFile);
        DataFile oldData;
        DataFile newData;
        DataFileOpen(oldData, "C:\\OLD.DTA", kOld);
        DataFileCreate(newData, "C:\\NEW.DTA", kNew);
        ConvertRegisterFile(oldData, newData, 2);
        DataFileCloseRaw(oldData);
        DataFileClose(newData);
        return hostfiles::ReadBytes(dir + "/NEW.DTA");
    }
    static Bytes Record(const Bytes& file, int n) {
        return Bytes(file.begin() + n * kNew, file.begin() + (n + 1) * kNew);
    }
    std::string ScreenText(const std::uint8_t* screen, int x, int y, int width) const {
        std::string text;
        for (int k = 0; k < width; ++k) text.push_back(static_cast<char>(screen[(y - 1) * 160 + (x - 1 + k) * 2]));
        return text;
    }
    std::string dir;
    std::string screenFile;
};

TEST_F(RegisterConversionTest, TenRecordsUpToAnEndMarkerInTheLastOne) {
    std::vector<Bytes> records;
    for (int n = 1; n <= 9; ++n) records.push_back(OldRecord(n));
    // The marker is in entry 2, so this last record has two ordinary entries before it and four to
    // be cleared after it.
    records.push_back(OldRecord(10, 2));
    Bytes oldFile = OldRegister(records);
    // Records after the marker's record, and a torn one, are never read.
    oldFile.insert(oldFile.end(), kOld + 100, 0x33);

    const Bytes newFile = Convert(oldFile);
    // The header and ten records; the marker's record counts as one of them.
    ASSERT_EQ(newFile.size(), 11u * kNew);
    EXPECT_EQ(Get16(newFile.data(), 6), 11);  // the saved count
    // The header's first eight bytes are left out of this comparison because they hold the file's
    // own bookkeeping, such as the count checked above.
    EXPECT_EQ(Bytes(newFile.begin() + 8, newFile.begin() + kOld), Bytes(oldFile.begin() + 8, oldFile.begin() + kOld));
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(Record(newFile, n), PlainConversion(records[n - 1])) << n;

    const Bytes last = Record(newFile, 10);
    // Starts from the plain conversion, which still has the junk behind the marker, and then
    // applies the changes that an end marker brings.
    Bytes expected = PlainConversion(OldRecord(10, 2));
    // Entry 2, the end marker: this year and month, day 0, no amount; code and text kept.
    Put16(expected.data(), 2 + 4, 1991);
    expected[16 + 2] = 7;
    expected[23 + 2] = 0;
    // Amounts are six bytes each from byte 65, so that of entry 2 starts at 77.
    std::memset(expected.data() + 65 + 12, 0, 6);
    // Entries 3 to 6 are all zero.
    for (int i = 3; i < 7; ++i) {
        // The junk entries have no zero code or year, so each field must be cleared for the record
        // to match.
        Put16(expected.data(), 2 + 2 * i, 0);
        for (int field : {16, 23, 30, 37, 44}) expected[field + i] = 0;
        Put16(expected.data(), 51 + 2 * i, 0);
        std::memset(expected.data() + 65 + 6 * i, 0, 6);
        std::memset(expected.data() + 107 + 24 * i, 0, 24);
    }
    EXPECT_EQ(last, expected);
    EXPECT_EQ(Get16(last.data(), 51 + 4), -25000);

    // The count of converted records at column 65 of progress row 2, right-aligned in 6.
    EXPECT_EQ(ScreenText(VideoMemory(kColorSegment), 65, 15, 6), "    10");
}

TEST_F(RegisterConversionTest, DepositsAndPaymentsGetTheirOwnCode) {
    struct Case {
        const char* description;
        std::int16_t code;  // in 4.1, from 4.0 code 5
    };
    // "<Deposit>" must match in full, since a trailing blank leaves code 5. "Payment" needs only
    // to begin the text, as in "Payment to Grocer". Both tests depend on upper and lower case.
    const Case cases[] = {
        {"<Deposit>", -50}, {"Payment to Grocer", -50}, {"Payment", -50}, {"payment", 5},
        {"<deposit>", 5},   {"<Deposit> ", 5},
    };
    Bytes rec(kOld, 0);
    int i = 0;
    for (const Case& c : cases) {
        PutOldEntry(rec.data(), i, 5, c.description, i);
        ++i;
    }
    // The text alone would turn this entry into a payment. If its code became -50, the register
    // would lose its end.
    PutOldEntry(rec.data(), 6, -25000, "Payment", 9);  // the marker keeps its code
    const Bytes newFile = Convert(OldRegister({rec}));
    ASSERT_EQ(newFile.size(), 2u * kNew);
    const Bytes out = Record(newFile, 1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Get16(out.data(), 51 + 2 * k), cases[k].code) << cases[k].description;
    EXPECT_EQ(Get16(out.data(), 51 + 12), -25000);
}

TEST_F(RegisterConversionTest, EndMarkerFirstGivesOneDatedRecord) {
    // A whole record follows the marker's record. The new file must still be 646 bytes, the header
    // and one record.
    const Bytes newFile = Convert(OldRegister({OldRecord(1, 0), OldRecord(2)}));
    ASSERT_EQ(newFile.size(), 2u * kNew);
    const Bytes out = Record(newFile, 1);
    // Built from zeros, because everything after entry 0 is cleared, and the amount and the day of
    // the marker are zero as well.
    Bytes expected(kNew, 0);
    Put16(expected.data(), 2, 1991);
    expected[16] = 7;
    // These three bytes come from seed 1 as 1, 2 and 3. The marker takes a new date but keeps
    // them, along with its code and text.
    expected[30] = 1;
    expected[37] = 2;
    expected[44] = 3;
    Put16(expected.data(), 51, -25000);
    expected[107] = 3;
    std::memcpy(expected.data() + 108, "End", 3);
    // The trailer belongs to the record and not to an entry, so it survives although the marker is
    // first.
    std::memcpy(expected.data() + 317, OldRecord(1, 0).data() + 275, 6);
    EXPECT_EQ(out, expected);
}

TEST_F(RegisterConversionTest, RegisterWithoutEndMarkerEndsWithAReadErrorPastTheLastRecord) {
    const Bytes oldFile = OldRegister({OldRecord(1), OldRecord(2), OldRecord(3)});
    // The error ends the program, so the conversion runs in a child process and only its screen
    // file is left to examine.
    EXPECT_EXIT(Convert(oldFile), ::testing::ExitedWithCode(1), "");
    const Bytes screen = hostfiles::ReadBytes(screenFile);
    ASSERT_EQ(screen.size(), 4000u);
    EXPECT_EQ(ScreenText(screen.data(), 33, 10, 16), " Disk Read Error");
    EXPECT_EQ(ScreenText(screen.data(), 10, 11, 17), "File : C:\\OLD.DTA");
    // Records 0 to 3 exist, and with no marker found the next read is for record 4. The blank
    // after the digit makes sure that the number is not longer.
    EXPECT_EQ(ScreenText(screen.data(), 10, 12, 10), "Record: 4 ");
}

TEST_F(RegisterConversionTest, ThirtyThousandRecordsConvertWithTheirDepositsAndTheDatedEnd) {
    // Header included, this gives 30001 records, still below 32767, the largest count that the
    // 16-bit word in the header can hold.
    constexpr int kRecords = 30000;
    std::vector<Bytes> records;
    records.reserve(kRecords);
    for (int n = 1; n <= kRecords; ++n) {
        Bytes rec(kOld, 0);
        // Even records get a deposit and odd ones a payment, so both kinds are recoded along the
        // whole file. Entry 1 is neither and must keep code 8.
        PutOldEntry(rec.data(), 0, 7, n % 2 == 0 ? "<Deposit>" : "Payment Rent", n);
        PutOldEntry(rec.data(), 1, 8, "Corner Grocery", n);
        if (n == kRecords) PutOldEntry(rec.data(), 2, -25000, "", n);
        records.push_back(std::move(rec));
    }
    const Bytes newFile = Convert(OldRegister(records));
    ASSERT_EQ(newFile.size(), static_cast<std::size_t>(kRecords + 1) * kNew);
    EXPECT_EQ(Get16(newFile.data(), 6), kRecords + 1);
    // The first record of each kind, one from the middle and the last are enough to show that
    // positions do not drift over a long file.
    for (int n : {1, 2, 12345, kRecords}) {
        const std::uint8_t* rec = newFile.data() + static_cast<std::size_t>(n) * kNew;
        EXPECT_EQ(Get16(rec, 51), -50) << n;
        EXPECT_EQ(Get16(rec, 53), 8) << n;
        // The byte holds the seed modulo 256, so record 12345 must show 57 and record 30000 must
        // show 48.
        EXPECT_EQ(rec[30], static_cast<std::uint8_t>(n)) << n;
    }
    const std::uint8_t* last = newFile.data() + static_cast<std::size_t>(kRecords) * kNew;
    // The marker is entry 2: its code is at 51 + 4 = 55, its year at 6, and its amount in bytes 77
    // to 82.
    EXPECT_EQ(Get16(last, 55), -25000);
    EXPECT_EQ(Get16(last, 2 + 4), 1991);
    EXPECT_EQ(last[16 + 2], 7);
    EXPECT_EQ(last[23 + 2], 0);
    EXPECT_EQ(Bytes(last + 65 + 12, last + 65 + 18), Bytes(6, 0));
    // Five digits still leave one blank in the six columns of the count.
    EXPECT_EQ(ScreenText(VideoMemory(kColorSegment), 65, 15, 6), " 30000");
}

}  // namespace
