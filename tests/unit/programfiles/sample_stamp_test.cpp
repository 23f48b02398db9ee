// The date of the sample register's end marker: which entry is stamped, that nothing else in
// the record or the file changes, and which record of the file is taken.
#include <vector>

#include "conversion/conversion.h"
#include "datafile/datafile.h"
#include "programfiles/programfiles.h"
#include "programfiles_fixture.h"

namespace programfiles_test {
namespace {

constexpr DosDay kToday{2031, 7, 15};

RegisterRecord RecordWithCodes(std::initializer_list<std::int16_t> codes) {
    RegisterRecord record;
    int i = 0;
    for (std::int16_t code : codes) {
        record.entries[i].code = code;
        record.entries[i].year = 1989;
        record.entries[i].month = 12;
        record.entries[i].day = 31;
        record.entries[i].amount = {0x87, 1, 2, 3, 4, 5};
        ++i;
    }
    return record;
}

TEST(StampEndMarker, DatesTheFirstEndMarkerOrElseTheLastEntry) {
    struct Case {
        RegisterRecord record;
        int stamped;
    };
    const Case cases[] = {
        {RecordWithCodes({1, 2, 3, kEndMarker, 5, 6, 7}), 3},
        {RecordWithCodes({kEndMarker, 2, 3, 4, 5, 6, 7}), 0},
        {RecordWithCodes({1, 2, kEndMarker, 4, kEndMarker, 6, 7}), 2},
        {RecordWithCodes({1, 2, 3, 4, 5, 6, 1234}), 6},        // no marker: entry 6 whatever its code
        {RecordWithCodes({1, 2, 3, 4, 5, 6, kEndMarker}), 6},
    };
    for (const Case& c : cases) {
        RegisterRecord record = c.record;
        EXPECT_EQ(StampEndMarker(record, kToday), c.stamped);
        for (int i = 0; i < kRegisterEntries; ++i) {
            const RegisterEntry& entry = record.entries[i];
            const RegisterEntry& was = c.record.entries[i];
            EXPECT_EQ(entry.code, was.code);
            EXPECT_EQ(entry.amount, was.amount);
            if (i == c.stamped) {
                EXPECT_EQ(entry.year, 2031);
                EXPECT_EQ(entry.month, 7);
                EXPECT_EQ(entry.day, 0);
            } else {
                EXPECT_EQ(entry.year, was.year) << i;
                EXPECT_EQ(entry.month, was.month) << i;
                EXPECT_EQ(entry.day, was.day) << i;
            }
        }
    }
}

// Bytes the record layout does not keep (the padding after a description) stay as they are.
TEST(StampEndMarker, OnStoredBytesOnlyTheDateChanges) {
    RegisterRecord record = RecordWithCodes({1, kEndMarker, 3, 4, 5, 6, 7});
    record.entries[1].description = "End";
    std::vector<std::uint8_t> bytes(kRegisterRecordSize);
    EncodeRegisterRecord(record, bytes.data());
    const int description1 = 107 + 24;
    for (int i = description1 + 4; i < description1 + 24; ++i) bytes[i] = 0xEE;  // stale characters
    std::vector<std::uint8_t> stamped = bytes;
    PatchEndMarkerDate(stamped.data(), kToday);

    std::vector<int> changed;
    for (int i = 0; i < kRegisterRecordSize; ++i) {
        if (stamped[i] != bytes[i]) changed.push_back(i);
    }
    // year[1] at 4-5 (1989 = 0x07C5 becomes 2031 = 0x07EF: only the low byte), month[1] at 17,
    // day[1] at 24.
    EXPECT_EQ(changed, (std::vector<int>{4, 17, 24}));
    EXPECT_EQ(stamped[4], 0xEF);
    EXPECT_EQ(stamped[17], 7);
    EXPECT_EQ(stamped[24], 0);
}

using SampleStampTest = MachineTest;

// Header and four records, one of them free: three are in use, so record 3 is dated.
TEST_F(SampleStampTest, StampsTheRecordNumberedByTheCountInUse) {
    Boot(true);
    std::vector<std::uint8_t> file(5 * kRegisterRecordSize, 0);
    const std::int16_t header[4] = {4, 1, 0, 5};  // first free, free count, word, saved count
    for (int w = 0; w < 4; ++w) {
        file[2 * w] = static_cast<std::uint8_t>(header[w] & 0xFF);
        file[2 * w + 1] = static_cast<std::uint8_t>((header[w] >> 8) & 0xFF);
    }
    for (int n = 1; n <= 4; ++n) {
        RegisterRecord record = RecordWithCodes({1, 2, kEndMarker, 4, 5, 6, 7});
        EncodeRegisterRecord(record, file.data() + n * kRegisterRecordSize);
    }
    Put("C/CHK0.DTA", std::string(file.begin(), file.end()));
    state.today = kToday;
    StampSampleRegister("C:\\Chk0.dta");

    const std::string after = hostfiles::Read(Host("C/CHK0.DTA"));
    ASSERT_EQ(after.size(), file.size());
    for (int n = 0; n <= 4; ++n) {
        RegisterRecord record;
        DecodeRegisterRecord(reinterpret_cast<const std::uint8_t*>(after.data()) + n * kRegisterRecordSize, record);
        if (n == 0) continue;
        EXPECT_EQ(record.entries[2].year, n == 3 ? 2031 : 1989) << "record " << n;
        EXPECT_EQ(record.entries[2].month, n == 3 ? 7 : 12) << "record " << n;
    }
    EXPECT_EQ(after.substr(0, 8), std::string(file.begin(), file.begin() + 8)) << "header words kept";
}

}  // namespace
}  // namespace programfiles_test
