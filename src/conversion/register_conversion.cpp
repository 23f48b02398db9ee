// One register file from the 4.0 layout into the 4.1 layout, record by record up to the end
// marker, with the running count of converted records on the progress row.
#include "conversion/conversion.h"
#include "installer/install_state.h"
#include "machine/console.h"

namespace {

constexpr int kCounterColumn = 65;
constexpr int kCounterWidth = 6;
constexpr char kDepositText[] = "<Deposit>";
constexpr std::string_view kPaymentPrefix = "Payment";

bool IsDepositOrPayment(std::string_view description) {
    return description == kDepositText || description.starts_with(kPaymentPrefix);
}

// Turns a 4.0 record into its 4.1 form in place: the entries up to and including the end
// marker keep their fields, but for the codes of deposits and payments and the marker's
// date and amount; entries after the marker and the lead word are zero, and the fields new in
// 4.1 stay zero. True when the marker was among the entries.
bool ConvertEntries(RegisterRecord& record) {
    record.leadWord = 0;
    for (int i = 0; i < kRegisterEntries; ++i) {
        RegisterEntry& entry = record.entries[i];
        if (entry.code == kEndMarker) {
            // The end marker is dated with the month of the conversion and carries no amount.
            entry.day = 0;
            entry.month = static_cast<std::uint8_t>(state.today.month);
            entry.year = static_cast<std::int16_t>(state.today.year);
            entry.amount = {};
            for (int after = i + 1; after < kRegisterEntries; ++after) record.entries[after] = RegisterEntry{};
            return true;
        }
        if (IsDepositOrPayment(entry.description.View())) entry.code = kDepositCode;
    }
    return false;
}

}  // namespace

void ConvertRegisterFile(DataFile& oldFile, DataFile& newFile, std::int16_t row) {
    std::uint8_t oldBytes[kOldRegisterRecordSize];
    std::uint8_t newBytes[kRegisterRecordSize];
    RegisterRecord record;
    std::int16_t recNo = 0;
    std::int16_t written = 0;
    bool end = false;
    while (!end) {
        ++recNo;
        DataFileRead(oldFile, recNo, oldBytes);
        DecodeOldRegisterRecord(oldBytes, record);
        end = ConvertEntries(record);
        EncodeRegisterRecord(record, newBytes);
        DataFileAppend(newFile, written, newBytes);
        GotoXY(kCounterColumn, state.panelTop + row);
        ConsoleWriteNumber(written, kCounterWidth);
    }
}
