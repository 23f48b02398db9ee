// Checked data files: create, open, close, record reads and writes, new record numbers and the
// live count. Every step that can fail takes its I/O result into dataFileStatus and checks it.
#include <cstring>

#include "datafile/datafile.h"
#include "datafile/little_endian.h"

std::int16_t dataFileStatus = 0;
// Zero until the first open: a file created before any open gets an all-zero record 0 tail.
std::uint8_t headerBuffer[kHeaderBufferSize] = {};

namespace {

constexpr std::size_t kBoundNameLength = 64;
constexpr std::size_t kFileNameLength = 63;
constexpr std::uint16_t kShortRead = 100;
constexpr std::uint16_t kShortWrite = 101;

void StoreHeaderWords(const DataFile& file) {
    PutWord(headerBuffer, kHeaderFirstFree, file.firstFree);
    PutWord(headerBuffer, kHeaderFreeCount, file.freeCount);
    PutWord(headerBuffer, kHeaderWord, file.headerWord);
    PutWord(headerBuffer, kHeaderSavedCount, file.savedCount);
}

void LoadHeaderWords(DataFile& file) {
    file.firstFree = GetWord(headerBuffer, kHeaderFirstFree);
    file.freeCount = GetWord(headerBuffer, kHeaderFreeCount);
    file.headerWord = GetWord(headerBuffer, kHeaderWord);
    file.savedCount = GetWord(headerBuffer, kHeaderSavedCount);
}

// Binding a name cannot fail by itself; taking the result here reports a failure that an
// earlier step left pending, before this file is touched.
std::string BindName(DataFile& file, std::string_view name, std::uint16_t recordSize) {
    std::string bound(name.substr(0, kBoundNameLength));
    file.fileName = bound.substr(0, kFileNameLength);
    file.recordSize = recordSize;
    dataFileStatus = static_cast<std::int16_t>(IoResult());
    DataFileCheck(file, 0);
    return bound;
}

// Seeks to the record; the result of the seek, or of an earlier pending failure, comes first.
std::uint16_t SeekRecord(DataFile& file, std::int16_t recordNo) {
    const std::int32_t position = static_cast<std::int32_t>(recordNo) * file.recordSize;
    FileSeek(file.file, static_cast<std::uint32_t>(position));
    return IoResult();
}

}  // namespace

void DataFileRead(DataFile& file, std::int16_t recordNo, void* buffer) {
    std::uint16_t result = SeekRecord(file, recordNo);
    if (result == 0) {
        const std::uint32_t count = FileRead(file.file, buffer, file.recordSize);
        result = IoResult();
        if (result == 0 && count != file.recordSize) result = kShortRead;
    }
    dataFileStatus = static_cast<std::int16_t>(result);
    DataFileCheck(file, recordNo);
}

void DataFileWrite(DataFile& file, std::int16_t recordNo, const void* buffer) {
    std::uint16_t result = SeekRecord(file, recordNo);
    if (result == 0) {
        const std::uint32_t count = FileWrite(file.file, buffer, file.recordSize);
        result = IoResult();
        if (result == 0 && count != file.recordSize) result = kShortWrite;
    }
    dataFileStatus = static_cast<std::int16_t>(result);
    DataFileCheck(file, recordNo);
}

void DataFileCreate(DataFile& file, std::string_view name, std::uint16_t recordSize) {
    const std::string bound = BindName(file, name, recordSize);
    FileCreate(file.file, bound);
    dataFileStatus = static_cast<std::int16_t>(IoResult());
    DataFileCheck(file, 0);
    file.firstFree = -1;
    file.freeCount = 0;
    file.headerWord = 0;
    file.savedCount = 0;
    StoreHeaderWords(file);
    DataFileWrite(file, 0, headerBuffer);
    file.recordCount = 1;
}

void DataFileOpen(DataFile& file, std::string_view name, std::uint16_t recordSize) {
    const std::string bound = BindName(file, name, recordSize);
    FileOpen(file.file, bound, OpenAccess::ReadWrite);
    dataFileStatus = static_cast<std::int16_t>(IoResult());
    DataFileCheck(file, 0);
    DataFileRead(file, 0, headerBuffer);
    LoadHeaderWords(file);
    // The length's result is not taken: a failure stays pending for the next operation.
    const std::uint32_t length = FileLength(file.file);
    file.recordCount = static_cast<std::int16_t>(recordSize == 0 ? 0 : length / recordSize);
}

void DataFileClose(DataFile& file) {
    file.savedCount = file.recordCount;
    StoreHeaderWords(file);
    DataFileWrite(file, 0, headerBuffer);
    FileClose(file.file);
    dataFileStatus = static_cast<std::int16_t>(IoResult());
    DataFileCheck(file, 0);
}

void DataFileCloseRaw(DataFile& file) { FileClose(file.file); }

void DataFileNewIndex(DataFile& file, std::int16_t& index) {
    if (file.firstFree == -1) {
        index = file.recordCount;
        ++file.recordCount;
        return;
    }
    // Reuse the free record the header names, then let the list move on to the next one.
    index = file.firstFree;
    ++file.firstFree;
    --file.freeCount;
    if (file.freeCount <= 0) file.firstFree = -1;
    // A free record past the end (a damaged header) still extends the file: keep the count true.
    if (index >= file.recordCount) file.recordCount = static_cast<std::int16_t>(index + 1);
}

void DataFileAppend(DataFile& file, std::int16_t& index, const void* buffer) {
    DataFileNewIndex(file, index);
    DataFileWrite(file, index, buffer);
}

std::int16_t DataFileLiveCount(const DataFile& file) {
    return static_cast<std::int16_t>(file.recordCount - file.freeCount - 1);
}
