// The fixture maker: the real numbers it encodes, the distribution diskette, the 4.0
// installation in its layouts, and its refusals of bad command lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "shared/layout.h"
#include "tests/tool_runs.h"

namespace fs = std::filesystem;
using namespace layout;

// Checks the six-byte real codec directly, then runs the fixture maker as a separate program and
// reads back what it left on disk. Each command-line test makes fresh temporary folders, asserts
// the exit code first and then looks at file names, sizes and raw bytes through the layout
// offsets. PutReal and GetReal are covered first because the settings files compared later hold
// reals in that form. Registers are treated as a header in record 0 followed by data records, so a
// register of n records has n + 1 times the record size.
TEST(Real48, EncodesAndDecodesKnownValues) {
    // Byte 0 is the exponent, with 0x81 for 2^0; the last byte holds the sign in bit 7 and the top
    // fraction bits below it. 2.5 is 1.25 * 2^1, giving 0x82 and 0x20 for the quarter; -0.75 is
    // -1.5 * 2^-1, giving 0x80 and 0x40 | 0x80 = 0xC0.
    struct Case {
        double value;
        Bytes bytes;
    } cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {4.0, {0x83, 0, 0, 0, 0, 0}},
        {-4.0, {0x83, 0, 0, 0, 0, 0x80}},
        {2.5, {0x82, 0, 0, 0, 0, 0x20}},
        {-0.75, {0x80, 0, 0, 0, 0, 0xC0}},
    };
    for (const Case& c : cases) {
        // The 0xEE filler shows up any byte PutReal leaves unwritten, which a zeroed buffer would
        // hide.
        Bytes b(6, 0xEE);
        PutReal(b, 0, c.value);
        EXPECT_EQ(b, c.bytes) << c.value;
        EXPECT_EQ(GetReal(c.bytes.data(), 0), c.value);
    }
    Bytes b(6);
    PutReal(b, 0, 1234.56);
    // 1234.56 has no exact binary form. With 39 fraction bits, neighbouring values near it lie
    // 2^-29 apart, about 1.9e-9, so the tolerance just covers rounding to the nearest one.
    EXPECT_NEAR(GetReal(b.data(), 0), 1234.56, 1e-9);
}

TEST(Distribution, HoldsTheProgramSettingsAndSampleInMixedCase) {
    TempDir dir;
    ASSERT_EQ(RunFixture("distribution " + dir.path), 0);
    for (const char* name : {"Kh.exe", "Kh.ovr", "Kh.dta", "Acts.dat", "Chk0.dta", "Chk0.nte", "Chk0.Spl"})
        EXPECT_TRUE(fs::exists(dir.path + "/" + name)) << name;
    EXPECT_EQ(ReadBytes(dir.path + "/Kh.exe"), ReadBytes(STANDIN_PROGRAM));
    // The default settings are two reals back to back, 1.0 and 2.5.
    EXPECT_EQ(ReadBytes(dir.path + "/Kh.dta"), (Bytes{0x81, 0, 0, 0, 0, 0, 0x82, 0, 0, 0, 0, 0x20}));

    std::string accounts = ReadText(dir.path + "/Acts.dat");
    // 31 characters are the first two lines with their CR LF: 15 + 2 and 12 + 2.
    EXPECT_EQ(accounts.substr(0, 31), "Sample Checking\r\nHarbour Bank\r\n");
    EXPECT_EQ(accounts.size() % 2, 0u);

    // A 4.1 register: whole 323-byte records, an empty free list, and the end marker in the
    // last record in use, where the installer dates it.
    Bytes reg = ReadBytes(dir.path + "/Chk0.dta");
    ASSERT_EQ(reg.size() % kNewRecordSize, 0u);
    std::size_t records = reg.size() / kNewRecordSize;
    EXPECT_EQ(GetI16(reg.data(), kHeaderFirstFree), -1);
    EXPECT_EQ(GetI16(reg.data(), kHeaderFreeCount), 0);
    EXPECT_EQ(GetI16(reg.data(), kHeaderSavedCount), static_cast<std::int16_t>(records));
    // The saved count includes the header, so the last record has index records - 1.
    const std::uint8_t* last = reg.data() + (records - 1) * kNewRecordSize;
    EXPECT_EQ(GetI16(last, kCode + 2 * 2), kEndMarker);
}

TEST(Distribution, LeavesOutWhatIsAskedAndTakesSettings) {
    TempDir dir;
    // The name kh.OVR must match Kh.ovr whatever its case, and --without takes several names up to
    // the next option. The -1 after --settings has to be read as a value although it starts with a
    // dash.
    ASSERT_EQ(RunFixture("distribution " + dir.path + " --without kh.OVR Chk0.nte --settings -1,0"), 0);
    EXPECT_FALSE(fs::exists(dir.path + "/Kh.ovr"));
    EXPECT_FALSE(fs::exists(dir.path + "/Chk0.nte"));
    EXPECT_TRUE(fs::exists(dir.path + "/Chk0.Spl"));
    // -1.0 differs from 1.0 just in the sign bit of the sixth byte, and 0.0 is six zero bytes.
    EXPECT_EQ(ReadBytes(dir.path + "/Kh.dta"), (Bytes{0x81, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0}));

    TempDir bare;
    ASSERT_EQ(RunFixture("distribution " + bare.path + " --no-sample"), 0);
    EXPECT_TRUE(fs::exists(bare.path + "/Kh.exe"));
    EXPECT_FALSE(fs::exists(bare.path + "/Acts.dat"));
    EXPECT_FALSE(fs::exists(bare.path + "/Chk0.dta"));

    TempDir sample;
    ASSERT_EQ(RunFixture("sample " + sample.path), 0);
    EXPECT_TRUE(fs::exists(sample.path + "/Acts.dat"));
    EXPECT_FALSE(fs::exists(sample.path + "/Kh.exe"));
}

TEST(Install40, HardDiskHasProgramFilesAccountsAndRegisters) {
    TempDir dir;
    // An account is given as type, name and bank split by colons, where the bank may be left out.
    // --end-entry counts from 0, so 2 means the third entry.
    ASSERT_EQ(RunFixture("install40 " + dir.path +
                         " --layout harddisk --accounts CHK:Home,SAV:Savings:Bank,CHK:Business --records 10"
                         " --end-entry 2 --missing KH.003"),
              0);
    std::string khaven = dir.path + "/KHAVEN";
    for (const char* name : {"KH.COM", "KH.DTA", "KH.000", "KH.006"}) EXPECT_TRUE(fs::exists(khaven + "/" + name));
    EXPECT_FALSE(fs::exists(khaven + "/KH.003"));
    EXPECT_EQ(ReadBytes(khaven + "/KH.DTA").size(), kSettingsSize);

    std::string data = khaven + "/DATA";
    // Accounts without a bank get a number made from their place in the list: 1001 for the first
    // and 1003 for the third. Savings names its bank, yet still uses up place 2.
    EXPECT_EQ(ReadText(data + "/ACCTS.DAT"),
              "Home\r\nAcct no. 1001\r\nCHK\r\nSavings\r\nBank\r\nSAV\r\nBusiness\r\nAcct no. 1003\r\nCHK\r\n");
    // The second CHK account owns slot 1.
    for (const char* name : {"CHK0.DTA", "CHK1.DTA", "SAV0.DTA"}) {
        Bytes reg = ReadBytes(data + "/" + name);
        // Ten records were asked for; the header makes eleven, and the saved count below includes
        // it too.
        ASSERT_EQ(reg.size(), 11 * kOldRecordSize) << name;
        EXPECT_EQ(GetI16(reg.data(), kHeaderFirstFree), -1);
        EXPECT_EQ(GetI16(reg.data(), kHeaderFreeCount), 0);
        EXPECT_EQ(GetI16(reg.data(), kHeaderWord), 7);
        EXPECT_EQ(GetI16(reg.data(), kHeaderSavedCount), 11);
        // The rest of the header is filled with the low byte of each offset, so a shifted or
        // overwritten byte can be seen. ASSERT stops at the first mismatch instead of reporting
        // every later one.
        for (std::size_t i = kHeaderRest; i < kOldRecordSize; ++i) ASSERT_EQ(reg[i], i & 0xFF) << i;
    }
    EXPECT_FALSE(fs::exists(data + "/CHK2.DTA"));

    // One end marker in the whole register: entry 2 of the last record.
    Bytes reg = ReadBytes(data + "/CHK0.DTA");
    int markers = 0, deposits = 0, payments = 0;
    // Starts at 1 to step over the header record.
    for (std::size_t n = 1; n <= 10; ++n) {
        const std::uint8_t* r = reg.data() + n * kOldRecordSize;
        for (std::size_t e = 0; e < kEntries; ++e) {
            if (GetI16(r, kCode + 2 * e) == kEndMarker) {
                ++markers;
                EXPECT_EQ(n, 10u);
                EXPECT_EQ(e, 2u);
            }
            // Entries lie kDescriptionWidth apart, while the capacity limits the text read from
            // one of them.
            std::string d = GetString(r, kDescription + kDescriptionWidth * e, kDescriptionCapacity);
            deposits += d == "<Deposit>";
            // rfind with position 0 can match just at the start, so this is a prefix test.
            payments += d.rfind("Payment", 0) == 0;
        }
    }
    EXPECT_EQ(markers, 1);
    EXPECT_GT(deposits, 0);
    EXPECT_GT(payments, 0);
}

TEST(Install40, DiskettesCanBeMadeApartOrTogether) {
    TempDir program, data, both;
    ASSERT_EQ(RunFixture("install40 " + program.path + " --layout program-diskette"), 0);
    // An account given by type alone is accepted as well.
    ASSERT_EQ(RunFixture("install40 " + data.path + " --layout data-diskette --accounts CSH --records 1 --no-end-marker"), 0);
    ASSERT_EQ(RunFixture("install40 " + both.path + " --layout floppy"), 0);
    EXPECT_TRUE(fs::exists(program.path + "/KH.COM"));
    EXPECT_FALSE(fs::exists(program.path + "/ACCTS.DAT"));
    EXPECT_FALSE(fs::exists(data.path + "/KH.COM"));
    EXPECT_TRUE(fs::exists(both.path + "/KH.COM") && fs::exists(both.path + "/ACCTS.DAT") &&
                fs::exists(both.path + "/CHK0.DTA"));

    Bytes reg = ReadBytes(data.path + "/CSH0.DTA");
    ASSERT_EQ(reg.size(), 2 * kOldRecordSize);
    // The header is skipped and each entry of the single data record is checked, since a marker in
    // any of them would break --no-end-marker.
    for (std::size_t e = 0; e < kEntries; ++e) EXPECT_NE(GetI16(reg.data() + kOldRecordSize, kCode + 2 * e), kEndMarker);
}

TEST(Fixture, RefusesBadCommandLines) {
    TempDir dir;
    // In turn: no layout, an unknown layout, an unknown account type, an entry out of range, an
    // unknown option and a command without its folder. The literal "blank" is wrapped in
    // std::string because the braced list needs one element type.
    for (const std::string& args : {std::string("install40 ") + dir.path, "install40 " + dir.path + " --layout tape",
                                    "install40 " + dir.path + " --layout floppy --accounts XYZ:Bad",
                                    "install40 " + dir.path + " --layout floppy --end-entry 7",
                                    "distribution " + dir.path + " --frobnicate", std::string("blank")})
        EXPECT_EQ(RunFixture(args + " 2>/dev/null"), 2) << args;
    EXPECT_EQ(RunFixture("--help >/dev/null"), 0);
}
