// One register file from the 4.0 layout into the 4.1 layout, record by record up to the end
// marker, with the running count of converted records on the progress row.
#include "conversion/conversion.h"
#include "installer/install_state.h"
#include "panels/panels.h"

namespace {

// The count of records converted, at the end of the register's progress line.
constexpr PanelCount kRecordCount{65, 6};
constexpr char kDepositText[] = "<Deposit>";
constexpr std::string_view kPaymentPrefix = "Payment";

bool IsDepositOrPayment(std::string_view description) {
    return description == kDepositText || description.starts_with(kPaymentPrefix);
}

// Converts one 4.0 record into the 4.1 layout, entry by entry up to and including the end
// marker; true when the marker was among them. Entries after it stay zero, and so do the lead
// word and the fields new in 4.1.
bool ConvertRecord(const std::uint8_t* old, std::uint8_t* converted) {
    StartConvertedRecord(old, converted);
    for (int i = 0; i < kRegisterEntries; ++i) {
        CarryOldEntry(old, converted, i);
        if (EntryCode(old, i) == kEndMarker) {
            // The end marker is dated with the month of the conversion and carries no amount.
            SetEntryDate(converted, i, static_cast<std::int16_t>(state.today.year),
                         static_cast<std::uint8_t>(state.today.month), 0);
            ClearEntryAmount(converted, i);
            return true;
        }
        if (IsDepositOrPayment(EntryDescription(old, i))) SetEntryCode(converted, i, kDepositCode);
    }
    return false;
}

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
        end = ConvertRecord(oldBytes, newBytes);
        DataFileAppend(newFile, written, newBytes);
        ShowCount(kRecordCount, row, written);
    }
}
