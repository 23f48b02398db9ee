// The finance-program stand-in: what it was handed (the hand-off record, the settings, the
// data directory's accounts and registers), how it finds DOS paths on the host, and its page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct RegisterSeen {
    std::string file;        // TYPE + slot + ".DTA"
    bool present = false;
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;  // whole 323-byte records, the header included
    bool wholeRecords = true;   // the length is a multiple of the record size
    int inUse = -1;             // records minus free records minus the header; -1 unknown
    std::string endMarker;      // "YYYY-MM-DD" of the end-marker entry, or "" when none is found
};

struct AccountSeen {
    std::string name, second, type;
    RegisterSeen reg;
};

struct Handed {
    std::string workDir;

    bool handoffFound = false;
    std::string handoffNote;  // why it could not be read
    std::string dataPath;     // the DOS data directory
    int colorDisplay = -1;    // byte 53

    bool settingsFound = false;
    std::string settingsNote;
    double firstValue = 0, secondValue = 0;
    std::string settingsBytes;  // twelve hex bytes

    std::string dataHostDir;  // "" when the DOS path has no host directory
    std::string dataDirNote;
    bool accountListFound = false;
    std::vector<AccountSeen> accounts;

    int exitCode = 0;
    bool exitBySignal = false;
};

// Finds name in the host directory dir: an exact match first, then one that differs only in
// case. Returns the full host path, or "" when there is none.
std::string FindEntry(const std::string& dir, const std::string& name);

// The host directory behind a DOS directory path such as C:\Khaven\khdata\, from the
// DOSPC_<letter> settings. For a diskette drive with a list of diskettes the one that holds
// an account list is taken (else the first). Returns "" and fills note when there is none.
std::string HostDirectoryOf(const std::string& dosPath, std::string& note);

// Reads everything the program was handed in the working directory workDir.
Handed ReadHanded(const std::string& workDir);

// A number the way the page shows it: "0.0", "-4.0", "2.5", "1234.56".
std::string FormatReal(double value);

// The log for tests (KHSTANDIN.LOG) and the full-screen page for people.
std::string LogText(const Handed& h);
void DrawPage(const Handed& h);

}  // namespace standin
