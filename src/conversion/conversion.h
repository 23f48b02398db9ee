// Data conversion: the 4.0 account list into the account tables, the 4.0 register records
// into the 4.1 layout, and the whole upgrade of a 4.0 installation's data.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "datafile/datafile.h"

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

struct RegisterEntry {
    std::int16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;
    std::uint8_t byteC = 0;
    std::int16_t code = 0;
    std::array<std::uint8_t, 6> amount{};
    std::string description;  // at most 23 characters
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

// Reads the opened 4.0 account list to its end into the account tables.
void ConvertAccountList(DosFile& list);
// Converts an opened 4.0 register file into a freshly created 4.1 one, showing the count.
void ConvertRegisterFile(DataFile& oldFile, DataFile& newFile, std::int16_t row);
// The upgrade of a 4.0 installation's data.
void ConvertData();
void PromptDataDiskSwap();
void PromptDataDiskInsert();
