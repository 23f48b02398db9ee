// One register file from the 4.0 layout into the 4.1 layout, record by record up to the end
// marker, with the running count of converted records on the progress row.
#include "conversion/conversion.h"
#include "installstate/install_state.h"
#include "panels/panels.h"

namespace {

// The count of records converted, at the end of the register's progress line.
constexpr PanelCount kRecordCount{65, 6};

}  // namespace

void ConvertRegisterFile(DataFile& oldFile, DataFile& newFile, std::int16_t row) {
    std::uint8_t oldBytes[kOldRegisterRecordSize];
    std::uint8_t newBytes[kRegisterRecordSize];
    std::int16_t recNo = 0;
    std::int16_t written = 0;
    bool end = false;
    while (!end) {
        ++recNo;
        DataFileRead(oldFile, recNo, oldBytes);
        end = ConvertOldRegisterRecord(oldBytes, newBytes, static_cast<std::int16_t>(state.today.year),
                                       static_cast<std::uint8_t>(state.today.month));
        DataFileAppend(newFile, written, newBytes);
        ShowCount(kRecordCount, row, written);
    }
}
