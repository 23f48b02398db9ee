// Checked data files on drive C of a test machine: the header after create, appends and close,
// record numbers, the live count, the shared header buffer, and the error report that ends
// install with exit code 1.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "machine/keyboard.h"
#include "support/host_files.h"
#include "support/machine_testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cast back to 16 bits restores the sign: FF FF reads as 65535 and becomes -1, the mark for no
// free record.
std::int16_t Word(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A data file of records whose record 0 holds the four header words and, from byte 8, the
// byte pattern 8, 9, 10, ...; record n >= 1 is filled with n.
Bytes MadeFile(int records, int recordSize, std::int16_t firstFree, std::int16_t freeCount,
               std::int16_t headerWord = 0) {
    // Needs at least one record and a record size of 8 or more, because the header words are
    // stored without a bounds check.
    Bytes bytes(static_cast<std::size_t>(records) * recordSize);
    // The order is the one on disk: first free record at byte 0, free count at 2, the carried word
    // at 4, record count at 6. The count includes record 0 itself.
    const std::int16_t words[4] = {firstFree, freeCount, headerWord, static_cast<std::int16_t>(records)};
    for (int w = 0; w < 4; ++w) {
        bytes[2 * w] = static_cast<std::uint8_t>(words[w] & 0xFF);
        bytes[2 * w + 1] = static_cast<std::uint8_t>((words[w] >> 8) & 0xFF);
    }
    // The pattern wraps after 255, so byte 256 holds 0 and byte 280 holds 24.
    for (int k = 8; k < recordSize; ++k) bytes[k] = static_cast<std::uint8_t>(k);
    for (int n = 1; n < records; ++n) {
        std::memset(bytes.data() + static_cast<std::size_t>(n) * recordSize, n, recordSize);
    }
    return bytes;
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTestDirectory("datafile");
        screenFile = dir + "/screen.bin";
        traceFile = dir + "/trace.txt";
        StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}, {"DOSPC_SCREEN", screenFile},
                             {"DOSPC_TRACE", traceFile}});
        // The buffer and the status are globals that outlive a DataFile. Without the reset, record
        // 0 of a file opened by an earlier test could show up in one created here.
        std::memset(headerBuffer, 0, sizeof headerBuffer);
        dataFileStatus = 0;
    }
    std::string Host(const std::string& name) const { return dir + "/" + name; }
    // The text of screen row y (1-based) from the dump the machine writes at the program's end.
    std::string ScreenRow(int y) const {
        const Bytes screen = hostfiles::ReadBytes(screenFile);
        std::string row;
        // A cell is two bytes, character then attribute, so a row takes 160 bytes and the text is
        // at the even offsets. Row 10 starts at 1440.
        for (int x = 0; x < 80; ++x) row.push_back(static_cast<char>(screen.at((y - 1) * 160 + x * 2)));
        return row;
    }
    std::uint8_t ScreenAttr(int x, int y) const { return hostfiles::ReadBytes(screenFile).at((y - 1) * 160 + (x - 1) * 2 + 1); }
    std::string dir;
    std::string screenFile;
    std::string traceFile;
};

TEST_F(DataFileTest, CreateWritesAFreshHeaderAndAppendsNumberFromOne) {
    DataFile file;
    DataFileCreate(file, "C:\\REG.DTA", 323);
    KeyPressed();  // what a person could look at while the program waits for a key
    Bytes onDisk = hostfiles::ReadBytes(Host("REG.DTA"));
    ASSERT_EQ(onDisk.size(), 323u);
    // The saved count at byte 6 is still 0 although recordCount is already 1; closing the file is
    // what brings that word up to date.
    EXPECT_EQ(Bytes(onDisk.begin(), onDisk.begin() + 8), (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(file.recordCount, 1);

    Bytes record(323, 0x5A);
    std::int16_t index = 77;  // whatever the caller held is replaced
    DataFileAppend(file, index, record.data());
    EXPECT_EQ(index, 1);
    index = -3;
    DataFileAppend(file, index, record.data());
    EXPECT_EQ(index, 2);
    DataFileClose(file);

    onDisk = hostfiles::ReadBytes(Host("REG.DTA"));
    // Three records of 323 bytes: the header and the two appended ones. The second of these,
    // record 2, starts at 646.
    ASSERT_EQ(onDisk.size(), 969u);
    EXPECT_EQ(Word(onDisk, 0), -1);
    EXPECT_EQ(Word(onDisk, 2), 0);
    EXPECT_EQ(Word(onDisk, 6), 3);
    EXPECT_EQ(Bytes(onDisk.begin() + 646, onDisk.end()), record);

    DataFileOpen(file, "C:\\REG.DTA", 323);
    DataFileAppend(file, index, record.data());
    EXPECT_EQ(index, 3);
    DataFileClose(file);
}

TEST_F(DataFileTest, OpenLoadsTheHeaderAndCountsWholeRecords) {
    // Ten records and a torn piece make 2910 bytes, which still hold only ten whole records of
    // 281.
    Bytes bytes = MadeFile(10, 281, -1, 2, 1234);
    bytes.resize(bytes.size() + 100);  // a torn last record does not count
    hostfiles::WriteBytes(Host("OLD.DTA"), bytes);
    DataFile file;
    DataFileOpen(file, "C:\\old.dta", 281);
    EXPECT_EQ(file.recordCount, 10);
    EXPECT_EQ(file.freeCount, 2);
    EXPECT_EQ(file.headerWord, 1234);
    // Ten records less record 0 and the two free ones leave seven.
    EXPECT_EQ(DataFileLiveCount(file), 7);
    Bytes record(281);
    DataFileRead(file, 9, record.data());
    EXPECT_EQ(record, Bytes(281, 9));
    DataFileClose(file);
    // The header word is carried; the saved count follows the records.
    const Bytes onDisk = hostfiles::ReadBytes(Host("OLD.DTA"));
    EXPECT_EQ(Word(onDisk, 4), 1234);
    EXPECT_EQ(Word(onDisk, 6), 10);
}

TEST_F(DataFileTest, NewIndexTakesTheFreeRecordsThenAppends) {
    // Records 0 to 7 exist, and two are free from record 4 on.
    hostfiles::WriteBytes(Host("FREE.DTA"), MadeFile(8, 16, 4, 2));
    DataFile file;
    DataFileOpen(file, "C:\\FREE.DTA", 16);
    std::int16_t index = 0;
    DataFileNewIndex(file, index);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(file.freeCount, 1);
    DataFileNewIndex(file, index);
    // The free records are taken as a run, by counting up from firstFree. Record 4 is filled with
    // the byte 4, so a link read from it would give 1028 instead of 5. Taking the last free record
    // puts firstFree back to -1.
    EXPECT_EQ(index, 5);
    EXPECT_EQ(file.firstFree, -1);
    EXPECT_EQ(file.freeCount, 0);
    DataFileNewIndex(file, index);
    // With none left free, the index is the old record count, 8, and the count grows to 9.
    EXPECT_EQ(index, 8);
    EXPECT_EQ(file.recordCount, 9);
    DataFileCloseRaw(file);
}

TEST_F(DataFileTest, CloseRawLeavesRecordZeroAsItWas) {
    const Bytes original = MadeFile(4, 281, -1, 0, 77);
    hostfiles::WriteBytes(Host("KEEP.DTA"), original);
    DataFile file;
    DataFileOpen(file, "C:\\KEEP.DTA", 281);
    Bytes record(281);
    DataFileRead(file, 1, record.data());
    DataFileRead(file, 3, record.data());
    std::int16_t index = 0;
    // There is no free record, so the count in memory goes from 4 to 5. The comparison below fails
    // if that reaches the disk.
    DataFileNewIndex(file, index);  // changes the header in memory only
    DataFileCloseRaw(file);
    EXPECT_EQ(hostfiles::ReadBytes(Host("KEEP.DTA")), original);
}

TEST_F(DataFileTest, CreatedFileCarriesTheLastOpenedFilesRecordZeroTail) {
    // Before any open the tail is zero.
    DataFile first;
    DataFileCreate(first, "C:\\FIRST.DTA", 323);
    DataFileClose(first);
    Bytes fresh(323, 0);
    fresh[0] = fresh[1] = 0xFF;
    fresh[6] = 1;
    EXPECT_EQ(hostfiles::ReadBytes(Host("FIRST.DTA")), fresh);

    const Bytes old = MadeFile(3, 281, 2, 1, 55);
    hostfiles::WriteBytes(Host("CHK0.DTA"), old);
    DataFile oldFile;
    DataFile newFile;
    DataFileOpen(oldFile, "C:\\CHK0.DTA", 281);
    // The order matters: the open leaves CHK0's record 0 in the shared header buffer, and the
    // create replaces just the first 8 bytes before writing it out. The new file thus inherits
    // bytes 8 to 280.
    DataFileCreate(newFile, "C:\\NEW.DTA", 323);
    DataFileCloseRaw(oldFile);
    DataFileClose(newFile);
    const Bytes created = hostfiles::ReadBytes(Host("NEW.DTA"));
    ASSERT_EQ(created.size(), 323u);
    EXPECT_EQ(Bytes(created.begin(), created.begin() + 8), (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Bytes(created.begin() + 8, created.begin() + 281), Bytes(old.begin() + 8, old.begin() + 281));
    // The old record 0 ends at 281, so the last 42 of the 323 bytes were never loaded and stay
    // zero.
    EXPECT_EQ(Bytes(created.begin() + 281, created.end()), Bytes(42, 0));
}

// ---- The error report ----

struct ReportCase {
    const char* label;
    // The reasons used below are 21 characters wide, counting leading spaces and trailing dots.
    // Rows are compared whole, so a missing dot fails.
    const char* reason;  // the text after "Coinhaven I/O error ..." on row 10
    const char* record;  // row 12
};

class DataFileReportTest : public DataFileTest {
protected:
    // Call this after the EXPECT_EXIT: the failing operation runs in a child process, and the
    // screen dump and trace are files it leaves behind for the parent to read.
    void ExpectReport(const ReportCase& expected, const std::string& name) {
        EXPECT_EQ(ScreenRow(10), Padded("         Coinhaven I/O error ..." + std::string(expected.reason)))
            << expected.label;
        EXPECT_EQ(ScreenRow(11), Padded("         File : " + name)) << expected.label;
        EXPECT_EQ(ScreenRow(12), Padded("         Record: " + std::string(expected.record))) << expected.label;
        EXPECT_EQ(ScreenRow(13), Padded("         Program aborted.....")) << expected.label;
        EXPECT_EQ(ScreenAttr(10, 10), 0x4F);
        // Nine spaces and the 23 characters of the heading fill columns 1 to 32, so column 33 is
        // the first of the reason, which has its own colour.
        EXPECT_EQ(ScreenAttr(33, 10), 0x70);
        EXPECT_EQ(ScreenAttr(10, 11), 0x0A);
        EXPECT_EQ(ScreenAttr(10, 12), 0x0E);
        EXPECT_EQ(ScreenAttr(10, 13), 0x0F);
        // The report is announced by one 880 Hz tone of 150 ms and as much silence.
        const Bytes trace = hostfiles::ReadBytes(traceFile);
        const std::string log(trace.begin(), trace.end());
        // Each search starts where the one before matched, which checks the order as well. A miss
        // gives npos, and searching from npos misses again, so testing the last result covers the
        // chain.
        const std::size_t tone = log.find("tone 880 Hz\n  ");
        const std::size_t sound = log.find("delay 150 ms\n", tone);
        const std::size_t off = log.find("tone off\n", sound);
        const std::size_t silence = log.find("delay 150 ms\n", off);
        EXPECT_NE(silence, std::string::npos) << expected.label << "\n" << log;
    }
    static std::string Padded(std::string text) {
        text.resize(80, ' ');
        return text;
    }
};

TEST_F(DataFileReportTest, MissingFileEndsWithFileNotFoundAtRecordZero) {
    DataFile file;
    EXPECT_EXIT(DataFileOpen(file, "C:\\NONE.DTA", 281), ::testing::ExitedWithCode(1), "");
    ExpectReport({"missing", "File Not Found.......", "0"}, "C:\\NONE.DTA");
}

TEST_F(DataFileReportTest, EmptyFileFailsAtItsHeader) {
    // The file exists but has no record 0, so the failure is a read error and not a missing file.
    hostfiles::WriteBytes(Host("EMPTY.DTA"), {});
    DataFile file;
    EXPECT_EXIT(DataFileOpen(file, "C:\\EMPTY.DTA", 281), ::testing::ExitedWithCode(1), "");
    ExpectReport({"empty", " Disk Read Error.....", "0"}, "C:\\EMPTY.DTA");
}

TEST_F(DataFileReportTest, ReadPastTheEndNamesTheRecord) {
    hostfiles::WriteBytes(Host("SHORT.DTA"), MadeFile(3, 281, -1, 0));
    DataFile file;
    DataFileOpen(file, "C:\\SHORT.DTA", 281);
    Bytes record(281);
    // Records 0 to 2 exist. The report must give the number asked for, not the last one present.
    EXPECT_EXIT(DataFileRead(file, 5, record.data()), ::testing::ExitedWithCode(1), "");
    ExpectReport({"past the end", " Disk Read Error.....", "5"}, "C:\\SHORT.DTA");
}

TEST_F(DataFileReportTest, FullDiskIsAShortWrite) {
    // Starts the machine again with 700 bytes free on C. Record 0 and the first append take 646,
    // and the 54 left cannot hold another 323, so the second append fails at record 2.
    StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}, {"DOSPC_SCREEN", screenFile},
                         {"DOSPC_TRACE", traceFile}, {"DOSPC_FREE_C", "700"}});
    DataFile file;
    DataFileCreate(file, "C:\\FULL.DTA", 323);
    Bytes record(323, 1);
    std::int16_t index = 0;
    DataFileAppend(file, index, record.data());
    EXPECT_EXIT(DataFileAppend(file, index, record.data()), ::testing::ExitedWithCode(1), "");
    ExpectReport({"full disk", " Disk Write Error....", "2"}, "C:\\FULL.DTA");
}

TEST_F(DataFileReportTest, AFailureLeftPendingIsReportedByTheNextOperation) {
    // A raw close takes no result; what it leaves pending surfaces at the next file's start.
    SetIoResult(kDosBadHandle);
    DataFile file;
    EXPECT_EXIT(DataFileCreate(file, "C:\\NEXT.DTA", 323), ::testing::ExitedWithCode(1), "");
    ExpectReport({"pending", "Invalid File Handle..", "0"}, "C:\\NEXT.DTA");
    // The pending failure must stop the create before any of record 0 is written.
    EXPECT_TRUE(hostfiles::ReadBytes(Host("NEXT.DTA")).empty());
}

TEST_F(DataFileReportTest, ReportKeepsAtMost63CharactersOfTheName) {
    // The name has 73 characters, and the report keeps the "C:\" and 60 of the letters. After the
    // 16 columns of the label that ends at column 79, within the row.
    const std::string name = "C:\\" + std::string(70, 'A');
    DataFile file;
    EXPECT_EXIT(DataFileOpen(file, name, 281), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(ScreenRow(11), Padded("         File : " + name.substr(0, 63)));
}

}  // namespace
