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

bool IsDepositOrPayment(const std::string& description) {
    return description == kDepositText || description.starts_with(kPaymentPrefix);
}

// Converts the entries of one record up to and including the end marker; true when the
// marker was among them. Entries after it stay zero.
bool ConvertEntries(const OldRegisterRecord& oldRecord, RegisterRecord& newRecord) {
    for (int i = 0; i < kRegisterEntries; ++i) {
        const RegisterEntry& from = oldRecord.entries[i];
        RegisterEntry& to = newRecord.entries[i];
        to.year = from.year;
        to.month = from.month;
        to.day = from.day;
        to.byteA = from.byteA;
        to.byteB = from.byteB;
        to.byteC = from.byteC;
        to.code = from.code;
        to.amount = from.amount;
        to.description = from.description;
        if (from.code == kEndMarker) {
            // The end marker is dated with the month of the conversion and carries no amount.
            to.day = 0;
            to.month = static_cast<std::uint8_t>(state.today.month);
            to.year = static_cast<std::int16_t>(state.today.year);
            to.amount = {};
            return true;
        }
        if (IsDepositOrPayment(from.description)) to.code = kDepositCode;
    }
    return false;
}

}  // namespace

void ConvertRegisterFile(DataFile& oldFile, DataFile& newFile, std::int16_t row) {
    std::uint8_t oldBytes[kOldRegisterRecordSize];
    std::uint8_t newBytes[kRegisterRecordSize];
    OldRegisterRecord oldRecord;
    std::int16_t recNo = 0;
    std::int16_t written = 0;
    bool end = false;
    while (!end) {
        ++recNo;
        DataFileRead(oldFile, recNo, oldBytes);
        DecodeOldRegisterRecord(oldBytes, oldRecord);
        RegisterRecord newRecord;
        newRecord.trailer = oldRecord.trailer;
        end = ConvertEntries(oldRecord, newRecord);
        EncodeRegisterRecord(newRecord, newBytes);
        DataFileAppend(newFile, written, newBytes);
        GotoXY(kCounterColumn, state.panelTop + row);
        ConsoleWriteNumber(written, kCounterWidth);
    }
}
