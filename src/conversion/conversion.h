// Data conversion: the 4.0 account list into the account tables, the 4.0 register records
// into the 4.1 layout, and the whole upgrade of a 4.0 installation's data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "screen/screen.h"

constexpr int kAccountTypes = 4;
constexpr int kAccountSlots = 25;
extern std::string accountNames[kAccountTypes][kAccountSlots];    // at most 23 characters
extern std::string accountDetails[kAccountTypes][kAccountSlots];  // at most 23 characters

// Register records: seven entries as parallel arrays; see register_records.cpp for offsets.
constexpr int kOldRegisterRecordSize = 281;
constexpr int kRegisterRecordSize = 323;
constexpr int kRegisterEntries = 7;
constexpr std::int16_t kEndMarker = -25000;
constexpr std::int16_t kDepositCode = -50;

// A description as the record holds it: at most 23 characters, kept in place, so that a record
// is plain bytes that copy without allocation. Longer text is cut; the characters after the
// text are always zero, as the record stores them.
struct EntryText {
    static constexpr std::size_t kMaxLength = 23;
    std::array<char, kMaxLength> chars{};
    std::uint8_t length = 0;

    EntryText() = default;
    EntryText(std::string_view text) { *this = text; }
    EntryText& operator=(std::string_view text) {
        length = static_cast<std::uint8_t>(text.size() < kMaxLength ? text.size() : kMaxLength);
        for (std::size_t i = 0; i < kMaxLength; ++i) chars[i] = i < length ? text[i] : '\0';
        return *this;
    }
    std::string_view View() const { return {chars.data(), length}; }
    bool operator==(std::string_view text) const { return View() == text; }
    bool operator==(const EntryText& other) const { return View() == other.View(); }
};

struct RegisterEntry {
    std::int16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;
    std::uint8_t byteC = 0;
    std::int16_t code = 0;
    std::array<std::uint8_t, 6> amount{};
    EntryText description;
    std::int16_t extWordA = 0;
    std::uint8_t extByteA = 0;
    std::int16_t extWordB = 0;
    std::uint8_t extByteB = 0;
};

// Both layouts read into one record; the 4.1 fields stay 0 for a 4.0 record.
struct RegisterRecord {
    std::int16_t leadWord = 0;
    std::array<RegisterEntry, kRegisterEntries> entries{};
    std::array<std::uint8_t, 6> trailer{};
};
using OldRegisterRecord = RegisterRecord;

void DecodeOldRegisterRecord(const std::uint8_t* bytes, OldRegisterRecord& record);  // 281 bytes
void EncodeOldRegisterRecord(const OldRegisterRecord& record, std::uint8_t* bytes);
void DecodeRegisterRecord(const std::uint8_t* bytes, RegisterRecord& record);  // 323 bytes
void EncodeRegisterRecord(const RegisterRecord& record, std::uint8_t* bytes);

// A 4.0 record moved into the 4.1 layout in place, field by field, as the conversion does for
// every record it reads: both layouts keep the entry fields at the same offsets. The entries up
// to and including the end marker (code kEndMarker) are carried, each description as a string
// of at most 23 characters with zeros after it; the end marker is dated year and month, day 0,
// with no amount, and an entry before it whose description is "<Deposit>" or begins with
// "Payment" gets kDepositCode. Everything else of the 4.1 record is 0 but the carried trailer.
// True when the end marker was among the entries.
bool ConvertOldRegisterRecord(const std::uint8_t* old, std::uint8_t* converted, std::int16_t year,
                              std::uint8_t month);

// A text file read through a small buffer: a line ends at CR (one LF after it is skipped), the
// text ends at the end of the file or at a Ctrl-Z. Reads take no result: a failure stays pending.
constexpr int kTextBufferSize = 128;
struct TextReader {
    DosFile file;
    std::uint8_t buffer[kTextBufferSize] = {};
    std::uint32_t length = 0;    // bytes in buffer
    std::uint32_t position = 0;  // next byte of buffer
    bool endOfFile = false;      // the file has no more bytes
};
void TextOpenRead(TextReader& reader, std::string_view name);
bool TextAtEnd(TextReader& reader);  // no characters left, or the next one is Ctrl-Z
// One line, of which at most maximum characters are kept; the rest of the line is skipped.
std::string TextReadLine(TextReader& reader, std::size_t maximum);
void TextCloseRead(TextReader& reader);
// Text output: each step takes its result at once and stops with a run-time error on failure.
void TextCreate(DosFile& file, std::string_view name);
void TextWriteLine(DosFile& file, std::string_view line);  // the line, then CR LF

// A register file's name: the type's three letters (AccountType order), the slot, ".DTA".
std::string RegisterFileName(int type, int slot);
// Reads the opened 4.0 account list to its end into the account tables. False when the list
// holds more than kAccountSlots accounts of one type: it is refused, nothing past the last
// slot is stored and the counts stay as they were at the refused entry.
bool ConvertAccountList(TextReader& list);
constexpr char kOldListName[] = "Accts.dat";
constexpr char kNewListName[] = "Acts.dat";
// Fails the conversion with the message alone on the screen at row 10; file and code name the
// failure behind it, when there is one, for the line at the end.
StepResult StopConversion(std::string_view message, std::string_view file = {}, std::uint16_t code = 0);
// Goes on when sourceDir holds the 4.0 list; otherwise "Can't Find " and the path, and a stop.
StepResult FindAccountList(const std::string& sourceDir);
// The stop for a 4.0 list with more accounts of a type than the tables hold.
StepResult RefuseAccountList(const std::string& sourceDir);
// Writes the 4.1 entry of an account: its name, its second line and its type's letters.
void WriteAccountEntry(DosFile& list, int type, int slot);
// Converts an opened 4.0 register file into a freshly created 4.1 one, showing the count.
void ConvertRegisterFile(DataFile& oldFile, DataFile& newFile, std::int16_t row);
// The upgrade of a 4.0 installation's data. Fails when the data cannot be converted or a
// converted file could not be written whole.
StepResult ConvertData();
