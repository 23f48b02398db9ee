// Any bytes as a 4.0 register file, converted on the in-process machine into a 4.1 file. A
// register without an end marker in a whole record ends install with the data-file report (a
// unit test shows that), so such inputs are passed over here. For the others: the 4.1 file
// has one record for each 4.0 record up to the marker's, its header counts them and carries
// the 4.0 header's tail, each record is the conversion of its 4.0 record, and the 4.0 file
// is left as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.h"
#include "datafile/datafile.h"
#include "fuzz/fuzz_check.h"
#include "installstate/install_state.h"
#include "support/host_files.h"

namespace {

using fuzz::Require;

// Both the machine's date and the end-marker check take their value from here, so the expected
// month and year do not hang on the host's clock.
constexpr DosDay kToday{1991, 7, 14};

// The static is made at the first input and shared by all later ones, so a NEW.DTA from the
// previous input is still there when the next conversion starts.
const fuzz::ScratchDirectory& Drive() {
    static const fuzz::ScratchDirectory drive("register-fuzz");
    return drive;
}

// Low byte first. Going through uint8_t keeps a byte of 0x80 or more from spreading its sign into
// the high byte: 80 01 gives 0x0180, and FF FF gives -1. The caller makes sure that offset + 1
// lies inside the string.
std::int16_t Word(const std::string& bytes, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                     (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// Record 0 is the header, so registers start at n = 1. Nothing is bounds-checked here, and the
// pointer is good only while the string lives unchanged.
const std::uint8_t* RecordAt(const std::string& bytes, std::size_t n, std::size_t size) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * size;
}

// The number of the first whole record that holds an end marker; 0 when there is none.
std::size_t EndMarkerRecord(const std::string& old) {
    OldRegisterRecord record;
    // The n + 1 counts the header and asks for record n to be whole: with two and a half records'
    // worth of bytes, n = 1 is read and n = 2 is not.
    for (std::size_t n = 1; (n + 1) * kOldRegisterRecordSize <= old.size(); ++n) {
        DecodeOldRegisterRecord(RecordAt(old, n, kOldRegisterRecordSize), record);
        for (const RegisterEntry& entry : record.entries) {
            if (entry.code == kEndMarker) return n;
        }
    }
    return 0;
}

// The deposit text must match in full, while "Payment" is a prefix: "Payment 12" counts, "payment"
// does not.
bool IsDepositOrPayment(std::string_view description) {
    return description == "<Deposit>" || description.starts_with("Payment");
}

void CheckRecord(const std::uint8_t* oldBytes, const std::uint8_t* newBytes, bool last) {
    OldRegisterRecord from;
    RegisterRecord to;
    DecodeOldRegisterRecord(oldBytes, from);
    DecodeRegisterRecord(newBytes, to);
    // The checks below see only decoded fields; encoding them again and comparing bytes also
    // catches anything in the record that decoding would drop.
    std::array<std::uint8_t, kRegisterRecordSize> again{};
    EncodeRegisterRecord(to, again.data());
    Require(std::memcmp(again.data(), newBytes, kRegisterRecordSize) == 0, "a 4.1 record reads back as written");
    Require(to.leadWord == 0, "the lead word is 0");
    Require(to.trailer == from.trailer, "the trailer is carried");

    bool ended = false;
    for (int i = 0; i < kRegisterEntries; ++i) {
        const RegisterEntry& a = from.entries[i];
        const RegisterEntry& b = to.entries[i];
        Require(b.extWordA == 0 && b.extByteA == 0 && b.extWordB == 0 && b.extByteB == 0,
                "the fields new in 4.1 are 0");
        // This holds whatever the 4.0 record had after its marker; those old entries are not
        // carried.
        if (ended) {
            Require(b.year == 0 && b.month == 0 && b.day == 0 && b.byteA == 0 && b.byteB == 0 && b.byteC == 0 &&
                        b.code == 0 && b.amount == decltype(b.amount){} && b.description.View().empty(),
                    "entries after the end marker are empty");
            continue;
        }
        // Stands before the marker test because the marker's own entry keeps these fields too.
        Require(b.byteA == a.byteA && b.byteB == a.byteB && b.byteC == a.byteC && b.description == a.description,
                "the entry's bytes and description are carried");
        if (a.code == kEndMarker) {
            ended = true;
            Require(b.code == kEndMarker && b.day == 0 && b.month == kToday.month && b.year == kToday.year &&
                        b.amount == decltype(b.amount){},
                    "the end marker is dated and has no amount");
            continue;
        }
        Require(b.year == a.year && b.month == a.month && b.day == a.day && b.amount == a.amount,
                "the entry's date and amount are carried");
        // The old description decides. A marker has already left the loop body, so one described
        // as "Payment" keeps its code.
        Require(b.code == (IsDepositOrPayment(a.description.View()) ? kDepositCode : a.code),
                "deposits and payments are recoded, other codes kept");
    }
    Require(ended == last, "only the last record holds the end marker");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string old(reinterpret_cast<const char*>(data), size);
    const std::size_t records = EndMarkerRecord(old);
    // Past this point the input holds at least a header and one whole record, which the header
    // comparison below needs.
    if (records == 0) return 0;

    const std::string& dir = Drive().path();
    hostfiles::Write(dir + "/OLD.DTA", old);
    StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}});
    state.today = kToday;
    state.colorMode = true;  // progress rows from row 13
    DataFile oldFile;
    DataFile newFile;
    DataFileOpen(oldFile, "C:\\OLD.DTA", kOldRegisterRecordSize);
    DataFileCreate(newFile, "C:\\NEW.DTA", kRegisterRecordSize);
    ConvertRegisterFile(oldFile, newFile, 2);
    DataFileCloseRaw(oldFile);
    DataFileClose(newFile);
    // Asked after both closes, so that a failure they leave pending counts as well.
    Require(IoResult() == 0, "the conversion leaves no failure pending");

    Require(hostfiles::Read(dir + "/OLD.DTA") == old, "the 4.0 file is left as it was");
    const std::string converted = hostfiles::Read(dir + "/NEW.DTA");
    // The extra one is the header. With the first marker in record 3 of a longer file, four
    // records are expected and the rest are dropped. The size is settled before any offset into
    // the file is read.
    Require(converted.size() == (records + 1) * kRegisterRecordSize, "one 4.1 record for each 4.0 record");
    Require(Word(converted, kHeaderFirstFree) == -1 && Word(converted, kHeaderFreeCount) == 0 &&
                Word(converted, kHeaderWord) == 0,
            "a new file has no free records");
    // The count includes the header itself; a negative one turns into a huge size_t and fails.
    Require(static_cast<std::size_t>(Word(converted, kHeaderSavedCount)) == records + 1,
            "the header counts the records");
    Require(converted.compare(8, kOldRegisterRecordSize - 8, old, 8, kOldRegisterRecordSize - 8) == 0,
            "the 4.0 header's tail is carried");
    // The search may run on into record 1, so a hit there passes, as does npos, the largest value.
    Require(converted.find_first_not_of('\0', kOldRegisterRecordSize) >= kRegisterRecordSize,
            "the header's bytes past the 4.0 record are 0");
    for (std::size_t n = 1; n <= records; ++n) {
        CheckRecord(RecordAt(old, n, kOldRegisterRecordSize), RecordAt(converted, n, kRegisterRecordSize),
                    n == records);
    }
    return 0;
}
