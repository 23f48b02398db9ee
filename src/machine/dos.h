// DOS file, directory, drive, date and process services of the stand-in PC.
// A failing call leaves its DOS code pending; IoResult() takes it (Turbo-style {$I-}). While a
// failure is pending, the file calls do nothing and report it (a close still lets its file go).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// DOS error codes the machine reports.
enum DosCode : std::uint16_t {
    kDosOk = 0,
    kDosFileNotFound = 2,
    kDosPathNotFound = 3,
    kDosTooManyFiles = 4,
    kDosAccessDenied = 5,
    kDosBadHandle = 6,
    kDosInvalidDrive = 15,
    kDosNotSameDevice = 17,
    // Critical errors: 150 plus the critical-error number.
    kDosWriteProtected = 150,
    kDosDriveNotReady = 152,
    kDosWriteFault = 160,
    kDosReadFault = 161,
};

// An open DOS file. Closed when handle is -1.
struct DosFile {
    int handle = -1;
};

enum class OpenAccess : std::uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// Open an existing file (DOS 3Dh). ReadWrite on a file without write permission fails with 5.
void FileOpen(DosFile& file, std::string_view name, OpenAccess access);
// Create a file or empty an existing one, open for reading and writing (DOS 3Ch).
void FileCreate(DosFile& file, std::string_view name);
// Byte counts; the result is the count transferred. A full disk is no error: fewer bytes.
std::uint32_t FileRead(DosFile& file, void* buffer, std::uint32_t count);
std::uint32_t FileWrite(DosFile& file, const void* buffer, std::uint32_t count);
// Move the file position to a byte offset from the start (DOS 42h, method 0).
void FileSeek(DosFile& file, std::uint32_t position);
std::uint32_t FileLength(DosFile& file);
void FileClose(DosFile& file);

void FileDelete(std::string_view name);
// The attribute byte of a file or directory (DOS 43h), as a directory entry holds it.
enum DosAttribute : std::uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolumeLabel = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};
// The attributes a program may set: the volume-label and directory bits are the entry's own.
constexpr std::uint8_t kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
// The attributes of a file or directory (DOS 4300h); 0 when the call fails. The root directory
// has no entry and reads as a directory.
std::uint8_t GetFileAttributes(std::string_view name);
// Sets the read-only, hidden, system and archive attributes of a file or directory (DOS 4301h);
// any other bit, or the root directory, fails with 5. A folder drive keeps only the read-only
// attribute, as its host entry's owner write bit: hidden and system read back clear, archive set
// on every file.
void SetFileAttributes(std::string_view name, std::uint8_t attributes);
// Rename a file, also into another directory of the same drive (DOS 56h). An existing file is
// never replaced: a new name that is taken fails with 5, as does a directory; a new name on
// another drive fails with 17.
void FileRename(std::string_view from, std::string_view to);
void MakeDir(std::string_view name);
// Change directory; a path with a drive letter also makes that drive the current drive.
void ChangeDir(std::string_view path);
// The current drive, 0 = A:, 1 = B:, ... (DOS 19h).
int DosGetDrive();
// True when both names lead to the same existing host file (a copy onto itself).
bool SameFile(std::string_view first, std::string_view second);

// The pending I/O result: returns it and clears it.
std::uint16_t IoResult();
// Makes code the pending result (0 leaves nothing pending).
void SetIoResult(std::uint16_t code);

// Critical errors (not ready, write protected, device faults). With the program's own handler
// installed the call simply fails with 150 + the error number; without it, DOS asks on the
// console "Abort, Retry, Fail?".
void InstallCriticalErrorHandler();

// "Runtime error NNN at SSSS:OOOO." through the console, then the program ends with code.
[[noreturn]] void RunError(std::uint16_t code);
// Takes the pending result and stops with a run-time error when it is not 0.
void CheckIoResult();

struct DosDate {
    std::uint16_t year;  // four digits
    std::uint8_t month;  // 1..12
    std::uint8_t day;    // 1..31
    std::uint8_t dayOfWeek;  // 0 = Sunday
};
DosDate GetDate();  // DOS 2Ah

// Load and execute a program from the current DOS directory (DOS 4B00h) with an empty command
// tail. The result is the DOS error of the start, 0 when the program ran.
std::uint16_t ExecProgram(std::string_view name);
// Return code of the last program run (DOS 4Dh): code in the low byte, termination type above.
std::uint16_t ChildReturnCode();

// End the program (DOS 4Ch): the screen is flushed, DOSPC_SCREEN and DOSPC_TRACE are written.
[[noreturn]] void Halt(int exitCode);
