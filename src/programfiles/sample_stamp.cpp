// The date of the sample register: its end marker gets this year and month, so that the sample
// transactions look recent to the finance program.
#include "conversion/conversion.h"
#include "datafile/datafile.h"
#include "programfiles/programfiles.h"

namespace {

// Entries 0 to 5 are searched; when none holds the marker, the last entry is taken as it is.
constexpr int kSearchedEntries = 6;

}  // namespace

// Only the stamped date may change in the file: the description padding and any other byte the
// record layout does not read stay as they were. The bytes that differ between the record
// written before and after stamping are exactly those of the date.
void PatchEndMarkerDate(std::uint8_t* bytes, const DosDay& today) {
    RegisterRecord record;
    DecodeRegisterRecord(bytes, record);
    std::uint8_t before[kRegisterRecordSize] = {};
    std::uint8_t after[kRegisterRecordSize] = {};
    EncodeRegisterRecord(record, before);
    StampEndMarker(record, today);
    EncodeRegisterRecord(record, after);
    for (int i = 0; i < kRegisterRecordSize; ++i) {
        if (before[i] != after[i]) bytes[i] = after[i];
    }
}

int StampEndMarker(RegisterRecord& record, const DosDay& today) {
    int k = 0;
    while (k < kSearchedEntries && record.entries[k].code != kEndMarker) ++k;
    RegisterEntry& entry = record.entries[k];
    entry.year = static_cast<std::int16_t>(today.year);
    entry.month = static_cast<std::uint8_t>(today.month);
    entry.day = 0;
    return k;
}

void StampSampleRegister(std::string_view name) {
    DataFile registerFile;
    DataFileOpen(registerFile, name, kRegisterRecordSize);
    // The record numbered by the count in use: the last one when the file has no free records.
    const std::int16_t last = DataFileLiveCount(registerFile);
    std::uint8_t bytes[kRegisterRecordSize];
    DataFileRead(registerFile, last, bytes);
    PatchEndMarkerDate(bytes, state.today);
    DataFileWrite(registerFile, last, bytes);
    DataFileClose(registerFile);
}
