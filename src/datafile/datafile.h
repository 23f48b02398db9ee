// Checked data files: fixed-size records with a header record 0. Every operation checks its
// I/O result; a failure shows the full-screen error report and ends install with exit code 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/dos.h"

// Record 0, as offsets.
constexpr int kHeaderFirstFree = 0;   // signed 16-bit, -1 when no free record
constexpr int kHeaderFreeCount = 2;   // signed 16-bit
constexpr int kHeaderWord = 4;        // signed 16-bit, carried unchanged
constexpr int kHeaderSavedCount = 6;  // signed 16-bit, records in the file at the last close
constexpr int kHeaderBufferSize = 323;  // the largest record size in use

struct DataFile {
    DosFile file;
    std::uint16_t recordSize = 0;
    std::string fileName;  // at most 63 characters
    std::int16_t firstFree = -1;
    std::int16_t freeCount = 0;
    std::int16_t headerWord = 0;
    std::int16_t savedCount = 0;
    std::int16_t recordCount = 0;
};

extern std::int16_t dataFileStatus;
extern std::uint8_t headerBuffer[kHeaderBufferSize];

void DataFileCreate(DataFile& file, std::string_view name, std::uint16_t recordSize);
void DataFileOpen(DataFile& file, std::string_view name, std::uint16_t recordSize);
void DataFileClose(DataFile& file);
void DataFileCloseRaw(DataFile& file);
void DataFileRead(DataFile& file, std::int16_t recordNo, void* buffer);
void DataFileWrite(DataFile& file, std::int16_t recordNo, const void* buffer);
void DataFileNewIndex(DataFile& file, std::int16_t& index);
void DataFileAppend(DataFile& file, std::int16_t& index, const void* buffer);
std::int16_t DataFileLiveCount(const DataFile& file);
void DataFileCheck(DataFile& file, std::int16_t recordNo);
