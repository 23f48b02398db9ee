// Reads what the installer hands the finance program: "1a.tmp" and "Kh.dta" in the working
// directory, then the account list of the data directory and each account's register file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "shared/layout.h"
#include "standin/standin.h"

namespace fs = std::filesystem;
using namespace layout;

namespace standin {

// Collects the hand-off into one Handed by reading each file whole into memory and picking its
// fields out. ReadHanded runs the steps in order: ReadData needs the DOS path that ReadHandoff
// stored, while ReadSettings stands alone. ReadData then turns the account list into AccountSeen
// entries and reads a register for each known type. A missing or short file does not stop the run;
// it leaves default values, with a note for the hand-off and the settings.
static bool ReadWhole(const std::string& path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string FormatReal(double value) {
    char text[64];
    // Whole numbers below 1e15 get one decimal (4 becomes 4.0), the rest ten significant digits
    // (1234.56), which keeps large values short enough for the buffer.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.1f", value);
    else
        std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

static void ReadHandoff(const std::string& workDir, Handed& h) {
    std::string path = FindEntry(workDir, "1a.tmp");
    Bytes b;
    if (path.empty() || !ReadWhole(path, b)) {
        h.handoffNote = "no 1a.tmp";
        return;
    }
    // A wrong length is noted either way, but only a short file is given up: 40 bytes stop here,
    // 60 are read from their first 54.
    if (b.size() != kHandoffSize) h.handoffNote = std::to_string(b.size()) + " bytes, not 54";
    if (b.size() < kHandoffSize) return;
    h.handoffFound = true;
    h.dataPath = GetString(b.data(), kHandoffPath, kHandoffPathCapacity);
    h.colorDisplay = b[kHandoffColor];
}

static void ReadSettings(const std::string& workDir, Handed& h) {
    std::string path = FindEntry(workDir, "Kh.dta");
    Bytes b;
    if (path.empty() || !ReadWhole(path, b)) {
        h.settingsNote = "no Kh.dta";
        return;
    }
    if (b.size() != kSettingsSize) h.settingsNote = std::to_string(b.size()) + " bytes, not 12";
    if (b.size() < kSettingsSize) return;
    h.settingsFound = true;
    h.firstValue = GetReal(b.data(), kSettingsFirst);
    h.secondValue = GetReal(b.data(), kSettingsSecond);
    for (std::size_t i = 0; i < kSettingsSize; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", b[i]);
        h.settingsBytes += hex;
    }
}

// Three lines an account; a line ends at CR (one LF after it is skipped), the list at Ctrl-Z.
static std::vector<AccountSeen> ParseAccountList(const Bytes& text) {
    std::vector<AccountSeen> accounts;
    std::size_t at = 0;
    auto atEnd = [&] { return at >= text.size() || text[at] == 0x1A; };
    auto line = [&] {
        std::string s;
        while (!atEnd() && text[at] != '\r' && text[at] != '\n') s += static_cast<char>(text[at++]);
        if (!atEnd() && text[at] == '\r') ++at;
        if (!atEnd() && text[at] == '\n') ++at;
        return s;
    };
    // Each pass consumes at least one byte, so the loop ends. A list cut off in mid-account still
    // adds that account, with the remaining fields empty.
    while (!atEnd()) {
        AccountSeen a;
        a.name = line();
        a.second = line();
        a.type = line();
        accounts.push_back(a);
    }
    return accounts;
}

static RegisterSeen ReadRegister(const std::string& dir, const std::string& file) {
    RegisterSeen r;
    r.file = file;
    std::string path = FindEntry(dir, file);
    Bytes b;
    if (path.empty() || !ReadWhole(path, b)) return r;
    r.present = true;
    r.bytes = b.size();
    // 3300 bytes give 10 whole records and 70 bytes over; the partial tail is not searched for the
    // end marker.
    r.records = b.size() / kNewRecordSize;
    r.wholeRecords = b.size() % kNewRecordSize == 0;
    if (r.records == 0) return r;
    // 10 records with 3 free leave 10 - 3 - 1 = 6 in use.
    r.inUse = static_cast<int>(r.records) - GetI16(b.data(), kHeaderFreeCount) - 1;
    for (std::uint64_t n = 1; n < r.records && r.endMarker.empty(); ++n) {
        const std::uint8_t* rec = b.data() + n * kNewRecordSize;
        for (int e = 0; e < kEntries; ++e) {
            // The arrays run in parallel: words step by 2 bytes, single bytes by 1. Entry 2 has
            // its code at 55, year at 6, month at 18 and day at 25.
            if (GetI16(rec, kCode + 2 * static_cast<std::size_t>(e)) != kEndMarker) continue;
            char date[32];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", GetI16(rec, kYear + 2 * static_cast<std::size_t>(e)),
                          rec[kMonth + static_cast<std::size_t>(e)], rec[kDay + static_cast<std::size_t>(e)]);
            r.endMarker = date;
            break;
        }
    }
    return r;
}

static void ReadData(Handed& h) {
    if (!h.handoffFound) return;
    h.dataHostDir = HostDirectoryOf(h.dataPath, h.dataDirNote);
    if (h.dataHostDir.empty()) return;
    std::string list = FindEntry(h.dataHostDir, "Acts.dat");
    Bytes text;
    if (list.empty() || !ReadWhole(list, text)) return;
    h.accountListFound = true;
    h.accounts = ParseAccountList(text);
    std::map<std::string, int> slots;
    for (AccountSeen& a : h.accounts) {
        std::string type = a.type.substr(0, 3);
        if (type != "CHK" && type != "SAV" && type != "CHG" && type != "CSH") continue;
        // Numbers count per type in list order: CHK, SAV, CHK become CHK0.DTA, SAV0.DTA, CHK1.DTA.
        // Other types are skipped and use no number; a missing file still does.
        a.reg = ReadRegister(h.dataHostDir, type + std::to_string(slots[type]++) + ".DTA");
    }
}

Handed ReadHanded(const std::string& workDir) {
    Handed h;
    h.workDir = workDir;
    ReadHandoff(workDir, h);
    ReadSettings(workDir, h);
    ReadData(h);
    return h;
}

}  // namespace standin
