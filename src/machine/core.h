// The machine's own state and the services its files share: the one machine record, the
// settings it was booted with, drives and name resolution, booting on a host and applying what
// the host reports, the ends of a run, the trace. Internal to the machine: the hosts include
// host.h, not this header (the terminal library only for starting the machine).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/console_kind.h"
#include "machine/dos.h"
#include "machine/drive.h"
#include "machine/host.h"
#include "machine/key_script.h"
#include "machine/medium_room.h"
#include "machine/shared_files.h"

struct ProgramAbout;

// ---- Settings -------------------------------------------------------------------------------

constexpr int kDriveCount = 26;

// The operations DOSPC_FAULT can name, each once: its counter's enum value and the name the
// setting uses. A new DOS service adds its line here.
#define MACHINE_FAULT_OPS(OP) \
    OP(kOpOpen, "open")       \
    OP(kOpCreate, "create")   \
    OP(kOpRead, "read")       \
    OP(kOpWrite, "write")     \
    OP(kOpSeek, "seek")       \
    OP(kOpClose, "close")     \
    OP(kOpDelete, "delete")   \
    OP(kOpMkdir, "mkdir")     \
    OP(kOpChdir, "chdir")     \
    OP(kOpExec, "exec")       \
    OP(kOpRename, "rename")   \
    OP(kOpAttrib, "attrib")   \
    OP(kOpLength, "length")

#define MACHINE_FAULT_OP_VALUE(value, name) value,
#define MACHINE_FAULT_OP_NAME(value, name) name,
enum FaultOp : int { MACHINE_FAULT_OPS(MACHINE_FAULT_OP_VALUE) kFaultOpCount };
inline constexpr const char* kFaultOpNames[kFaultOpCount] = {MACHINE_FAULT_OPS(MACHINE_FAULT_OP_NAME)};
#undef MACHINE_FAULT_OP_VALUE
#undef MACHINE_FAULT_OP_NAME
#undef MACHINE_FAULT_OPS

// One injected failure: the Nth call of an operation fails with code, or with cut the power
// fails at that call. A rule with a name counts only the calls on a file or directory whose DOS
// path ends with it, at a part's start (FaultNameEnds).
struct FaultRule {
    int op = 0;  // a FaultOp
    int call = 0;
    std::uint16_t code = 0;
    bool cut = false;
    std::string name;  // OP@NAME: "KHAVEN\KH.EXE", in upper case; "" for every call of op
};

struct MachineSettings {
    std::map<std::string, std::string> raw;  // every DOSPC_ setting as given
    // How a setting given as an option is named in messages ("-c", "--drive=C"); a setting not
    // named here is named by its variable.
    std::map<std::string, std::string> labels;
    // Host directories or image files behind each drive: none when unmapped; for A and B the
    // diskette list, where an empty entry is an empty drive.
    std::array<std::vector<std::string>, kDriveCount> drives;
    std::array<bool, kDriveCount> mapped{};
    std::vector<std::string> box;  // DOSPC_DISKETTES: the box of diskettes, in its order; with a
                                   // box A: and B: are mapped and the swaps go through it
    std::string start;  // "C:\DIST"; empty: the host working directory decides
    bool mono = false;
    std::optional<DosDate> date;  // none: the host's local date
    std::array<bool, kDriveCount> protect{};
    std::array<bool, kDriveCount> cdrom{};  // protected as a CD-ROM drive of DOSPC_DOSBOX_CONF
    std::array<std::optional<std::uint64_t>, kDriveCount> freeBytes;
    std::vector<FaultRule> faults;
    std::string dosEmulator;           // DOSPC_DOS_EMULATOR: the command that runs a DOS program
    std::vector<std::string> dosEmulatorCommand;  // its words, the program as found at the start
    bool scripted = false;             // DOSPC_KEYS was given
    std::vector<ScriptStep> keySteps;  // its steps
    std::string screenFile;
    std::string traceFile;
    bool summary = true;  // DOSPC_SUMMARY: the changes to the drives are told at the end
    std::string dosboxSections;  // DOSPC_DOSBOX_CONF's sections but [autoexec], for the emulator
    std::vector<std::string> startNotes;  // for the trace once it is open: what the settings
                                          // gave and left (the DOSBox configuration's lines)
};

// Reads settings from name=value pairs; false with one line naming the setting on failure (by
// its label, for one given as an option).
bool ParseSettings(const std::map<std::string, std::string>& values, MachineSettings& settings,
                   std::string& error, const std::map<std::string, std::string>& labels = {});
// How messages name a setting: its option as written, else its variable.
std::string SettingLabel(const MachineSettings& settings, const std::string& variable);
// Every DOSPC_ variable of the process environment.
std::map<std::string, std::string> EnvironmentSettings();

// ---- Drives -----------------------------------------------------------------------------------

// No place in the box of diskettes.
inline constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

struct Drive {
    bool mapped = false;
    bool diskette = false;                // A or B: a list of diskettes
    std::vector<std::string> diskettes;   // host directories; "" is no diskette
    std::size_t inserted = 0;             // which one is in the drive
    std::size_t boxPlace = kNoPlace;      // with a box: the place in it of the diskette in the
                                          // drive, or of the last one that was
    std::string root;                     // host directory or image file of the medium, "" when none
    bool image = false;                   // root is a FAT image file
    std::unique_ptr<DriveMedium> medium;  // what is in the drive; none when root is "" (or its
                                          // image could not be mounted)
    std::vector<std::string> currentDir;  // the medium's names below the root
    bool protectSetting = false;  // DOSPC_PROTECT names it (DriveProtection tells every reason)
    std::shared_ptr<ByteBudget> budget;  // what DOSPC_FREE_<L> leaves it, for every medium that
                                         // goes into it; null when not given
};

// Where a DOS name lies: its drive, and the path on the medium in that drive.
struct ResolvedName {
    int drive = -1;
    DriveMedium* medium = nullptr;
    MediumPath path;
};

// Resolves a DOS name (drive letter, current directory, `.` and `..`, case-insensitive look-up).
// Returns 0 or the DOS code: 15 no such drive, 152 no diskette, 3 a directory on the way missing,
// 5 a name that would leave the root.
std::uint16_t ResolveName(std::string_view name, ResolvedName& out);
// Sets up the drive table from the settings; every medium starts at its root. Every folder and
// image file of the settings is held for the run first (HoldBacking); false with one line in
// error when one is held by another run or cannot be had.
bool SetUpDrives(const MachineSettings& settings, std::string& error);
// Holds a drive's folder or image file from now to the end of the run: null with the words that
// follow its name when another run holds it or it cannot be had.
std::unique_ptr<BackingHold> HoldBacking(const std::string& path, std::string& problem);
// Why a drive takes no change now: DOSPC_PROTECT, else what its medium says. The write rules
// and the end line read it here.
Protection DriveProtection(int drive);
inline bool WriteProtected(int drive) { return DriveProtection(drive) != Protection::None; }
// Makes a DOS directory the current one of its drive (and its drive current when makeCurrent).
std::uint16_t SetCurrentDirectory(std::string_view path, bool makeCurrent);
// The same for a directory a name has led to, which exists.
std::uint16_t EnterDirectory(const ResolvedName& target, bool makeCurrent);
// Finds the mapped drive and directory that hold a host directory (the start default).
bool FindHostDirectory(const std::string& hostDir, int& drive, std::vector<std::string>& parts);
// The host directory of a drive's current directory.
std::string HostDirectory(int drive);
// The DOS form of a drive's current directory, "C:\KHAVEN".
std::string DosDirectory(int drive);
std::string DriveLetterName(int drive);  // "A:"
// The drive a DOS name names: its letter's, else the current drive; -1 when there is none.
int DriveOfName(std::string_view name);
// The DOS path a name stands for, from the name alone (its drive, that drive's current
// directory, `.` and `..`), in upper case: "C:\KHAVEN\KH.EXE" for KH.EXE in C:\KHAVEN; "" for a
// name of no drive or one that leaves the root. Nothing is looked up on the medium.
std::string DosPathOfName(std::string_view name);
// The mapped drives, as the status row and the title name them.
std::vector<DriveView> DriveViews();
// The box of diskettes in its order, with the drive each is in; empty without a box.
std::vector<BoxView> BoxViews();
// How the end summary names a directory of a drive: "C:\KHAVEN"; on a diskette, which is the
// same diskette in either drive, by the folder it is: "\KHDATA on b-blank1".
std::string DosPathLabel(int drive, const std::vector<std::string>& parts);
// The next diskette into A or B: of the box, the next after the drive's that is in no drive
// (the drive empty when the box has no other), else of the drive's list; false when the drive
// has neither. The diskette that comes out is committed first.
bool SwapDiskette(char drive);
// Makes what every drive's medium holds back final (the files' windows written out first, then
// the images' changes replacing their files), with a trace line for each image written out and
// a note for each that could not be; false when one could not be.
bool CommitDrives();
// Another program has run: every medium looks again at what stands behind it.
void ReloadDrives();
// Others may change the drives from now on (a key wait, another program): once a file call has
// been made since the last time, the files' windows are written out, and every open file and
// every medium looks again at its next call.
void LookAgainAtDrives();

// ---- The machine ------------------------------------------------------------------------------

constexpr int kMaxHandles = 15;      // a DOS with FILES=20 leaves 15 to a program
static_assert(kSharedFileRecords >= kMaxHandles, "every handle's file has its record");
constexpr int kFirstHandle = 5;      // 0-4 are the standard devices
constexpr std::uint16_t kAbortExitCode = 3;      // "Abort" at the critical-error prompt
constexpr std::uint16_t kInterruptExitCode = 255;  // Ctrl-C, as a DOS program ended by Ctrl-Break
constexpr int kScriptUsedUpExitCode = 250;
constexpr int kSettingsExitCode = 251;
constexpr int kPowerCutExitCode = 252;

// What went through a handle, for the trace line of its close.
struct TransferCounts {
    std::uint32_t reads = 0;
    std::uint32_t writes = 0;
    std::uint32_t seeks = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
};

// A handle's open file; the handle is free when it has no file.
struct OpenFile {
    SharedFile* file = nullptr;  // its file's record (shared_files.h)
    int drive = -1;
    OpenAccess access = OpenAccess::Read;
    std::uint64_t position = 0;  // where the next read or write starts
    std::string dosPath = {};    // "C:\KHAVEN\KH.EXE", for the trace and DOSPC_FAULT's names
    std::string changeKey = {};  // its entry in the record of changes; "" for a file only read
    std::size_t changeIndex = 0;  // where that entry stands in Machine::changes, for each write
    TransferCounts counts = {};
};

// One file or directory the program changed, as it was before the first change and as it is now.
struct ChangedEntry {
    std::string directory;  // the directory it lies in, as the summary names it ("C:\KHAVEN")
    std::string self;       // for a directory, how the summary names it
    bool isDirectory = false;
    bool existedBefore = false;
    std::uint64_t sizeBefore = 0;
    bool existsNow = false;
    std::uint64_t sizeNow = 0;
    bool written = false;  // created, emptied or written to
};

// How a run ended, as the end line tells it.
enum class EndKind {
    Halt,          // the program ended itself
    RunTimeError,  // a run-time error stop
    Interrupt,     // Ctrl-C
    InputGone,     // the terminal went away: nobody is there to read a line
    Abort,         // "Abort" at the critical-error prompt
    ScriptUsedUp,  // the key script ran out while the program waited
    PowerCut,      // a DOSPC_FAULT rule cut the power
};

// The last program start: what was asked for and how it went.
struct ChildStart {
    bool tried = false;
    bool ran = false;
    std::string dosPath;           // "C:\KHAVEN\KH.EXE"
    std::uint16_t startError = 0;  // the DOS error of a failed start
    std::string why;               // more on a failed start, in words; "" for the code's name
    std::uint16_t returnCode = 0;
    std::vector<std::string> damagedDrives;    // "B:": images the DOS emulator left inconsistent
    std::vector<std::string> unwrittenDrives;  // images whose folder copy the DOS emulator had
                                               // could not be written back
};

// The failure that is pending now: which call, on what, for the end line of a run-time error.
struct FailureNote {
    std::string verb;     // "create"
    std::string dosPath;  // "C:\KHAVEN\KHDATA\ACTS.DAT", the name as given, or "handle 5 (PATH)"
    std::string file;     // the DOS path of the file, also for a call on a handle
    int drive = -1;       // the drive the name named, -1 for none
    std::uint16_t code = 0;
    std::string injected;  // "create call 3" when DOSPC_FAULT made the call fail, else ""
};

// A file a full drive took only part of: where its last short write left it.
struct ShortWrite {
    int drive = -1;
    std::string dosPath;     // "C:\KHAVEN\KH.EXE"
    std::uint64_t length = 0;  // where the write stopped
};

struct Machine {
    bool booted = false;
    ConsoleKind kind = ConsoleKind::Screen;
    std::unique_ptr<Host> host;
    bool hostShowsScreen = false;  // the host's ShowsScreen, asked once when it is attached
    MachineSettings settings;
    // Machine time: what the program has let pass since it started (delays, tones, keyboard
    // tests, status-port reads, waiting in a key read). Time spent working is not in it, so
    // the retrace does not move while the program moves files.
    std::uint64_t machineMicros = 0;

    std::array<Drive, kDriveCount> drives;
    int currentDrive = -1;
    // The box of diskettes: DOSPC_DISKETTES, then the diskettes of the lists of A and B that it
    // does not hold, each once; empty without DOSPC_DISKETTES.
    std::vector<std::string> box;

    // Video: the adapter the mode byte names, and where writes to the other segment go.
    std::array<std::uint8_t, 0x1000> screen{};
    std::array<std::uint8_t, 0x1000> noAdapter{};
    std::uint8_t videoMode = 3;
    std::uint8_t cursorRow = 0;
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorStart = 6;
    std::uint8_t cursorEnd = 7;
    std::uint8_t modeControl = 0x29;
    bool retraceReadCosts = true;  // false right after a read that waited for the retrace
    std::uint8_t textAttr = 0x07;

    std::deque<std::uint8_t> keys;
    bool keyWaiting = false;  // a keyboard test found nothing since the last key or file call
    bool filesTouched = false;  // a file call since the drives were last looked at again

    std::array<OpenFile, kMaxHandles> files;
    std::uint16_t pending = 0;
    FailureNote pendingFailure;  // what left the pending code, when a file call did (kept after
                                 // the code is taken, until the next failure)
    std::array<int, kFaultOpCount> faultCalls{};
    std::vector<int> namedFaultCalls;  // for each rule of settings.faults with a name: the calls
                                       // of its op on a path that ends with it, so far
    std::string injectedCall;  // "delete call 9" while the call DOSPC_FAULT fails runs, else ""
    std::vector<ShortWrite> shortWrites;  // each file cut short once, in the order of the first cut
    std::string lastScreen;  // what the program told of its last screen, with the cause behind
                             // it, for the end line; "" when it told nothing
    bool criticalHandler = false;
    std::uint16_t childReturn = 0;
    ChildStart child;
    EndKind endKind = EndKind::Halt;

    std::vector<std::string> notes;  // for standard error after the end: an image that could not
                                     // be replaced or mounted, a private copy left from before
    std::array<bool, kDriveCount> unwritten{};  // a commit kept changes to the drive back: the
                                                // end line says they were not written
    std::vector<std::unique_ptr<BackingHold>> holds;  // the drives' folders and images, held
                                                      // for the run
    std::vector<ChangedEntry> changes;             // in the order of their first change
    std::map<std::string, std::size_t> changeKeys;  // where each entry stands in changes
};

// The one machine. Every machine call asks for it, so the question is answered inline.
extern Machine machineState;
inline Machine& TheMachine() { return machineState; }
// Where the machine starts when neither DOSPC_START nor the working directory says.
enum class StartRule {
    Required,    // nowhere: a bad setting (a program that works from its start directory)
    FirstDrive,  // the root of the first mapped drive (a program that asks for its drives);
                 // with no drive mapped, a bad setting
    Optional,    // no current drive (tests that name every drive)
};
// Boots the machine with parsed settings: drives, start directory, video, trace. False with
// one line in error when the start drive is missing (by the rule) or unusable.
bool BootMachine(const MachineSettings& settings, ConsoleKind kind, StartRule rule, std::string& error);
// A new machine boots: the heap is empty again, its bytes 0.
void ResetHeap();
// Gives the booted machine its host; machine time starts now.
void AttachHost(std::unique_ptr<Host> host);
// Makes the terminal host of a console kind; null, with one line naming the problem in error,
// when the terminal cannot be used.
using TerminalHostMaker = std::unique_ptr<Host> (*)(ConsoleKind kind, std::string& error);
// StartMachine with the terminal host that makeTerminalHost makes: the core does not link the
// terminal library, whose StartMachine (terminal/start.cpp) hands its maker in.
void StartMachineWith(ConsoleKind kind, int argc, char** argv, const ProgramAbout& about,
                      TerminalHostMaker makeTerminalHost);
// The program the machine runs, as it told StartMachine; a plain "program" before that.
const ProgramAbout& TheProgram();
void SetProgram(const ProgramAbout& about);
// What the command line gave: the DOSPC_ settings its options stand for, how each option was
// written (for messages: "-c", "--drive=C", "--start"), and whether help or the version was asked.
struct CommandLine {
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> labels;
    bool help = false;
    bool version = false;
};
// Reads the options of args (argv without the program's name); false with one line in error
// that names the option (and begins with program's name).
bool ParseCommandLine(const std::vector<std::string>& args, const std::string& program, CommandLine& line,
                      std::string& error);
// --help, -h and --version answered (exit 0), a wrong option refused (exit 251); else the
// settings the options give.
CommandLine AnswerArguments(ConsoleKind kind, int argc, char** argv);
// What the screen shows now.
ScreenView CurrentView();
// Tells the host, if there is one, that the screen changed (Host::Show); a host that shows no
// screen is not handed a view, which a counter written for every record would build each time.
void ShowScreen(bool now);
// Ctrl-C: the program ends cleanly at its next machine call, which calls CheckInterrupt.
void RequestInterrupt();
// Every machine call asks, so the question is answered inline; TakeInterrupt takes a request
// that is there, and ends the run.
extern std::atomic<bool> interruptRequested;
void TakeInterrupt();
inline void CheckInterrupt() {
    if (interruptRequested.load(std::memory_order_relaxed)) TakeInterrupt();
}
// Lets machine time pass on the host and applies what the host reports it saw meanwhile.
void PassTime(std::uint64_t micros);
// The key script is used up while the program waits: the run ends with 250.
[[noreturn]] void EndRunScriptUsedUp();
// The power fails (a DOSPC_FAULT rule with cut): the program stops at once with 252. Nothing
// more reaches the drives: no file is closed, and bytes not yet written out are lost.
[[noreturn]] void PowerCut();
// What a call is on, for the DOSPC_FAULT rules that name a file: the DOS name the program gave,
// or, for a call on a handle, its file's DOS path ("" for a handle without a file). The path of
// a name is worked out only when such a rule is there for the call's op.
struct FaultSubject {
    std::string_view text;
    bool isPath = false;  // text is the DOS path already
};
// Counts a call of op; the injected code when this call is to fail, else 0. A cut at this
// call does not return. Every file call runs through it: without DOSPC_FAULT rules, counting
// is all it does (and no call can have failed by a rule before).
std::uint16_t FaultAtCall(FaultOp op, int call, const FaultSubject& subject);
inline std::uint16_t InjectedFault(FaultOp op, const FaultSubject& subject) {
    Machine& m = machineState;
    const int call = ++m.faultCalls[op];
    return m.settings.faults.empty() ? std::uint16_t{kDosOk} : FaultAtCall(op, call, subject);
}
// Whether a DOS path ("C:\KHAVEN\KH.EXE") ends with a rule's name: its last parts ("KH.EXE",
// "KHAVEN\KH.EXE"), its parts from the root ("\KHAVEN\KH.EXE"), or the whole path.
bool FaultNameEnds(std::string_view dosPath, std::string_view name);
// Records a failure as the pending result (the first failure stays until it is taken).
// File calls do nothing while a failure is pending; a close still lets its file go.
void Fail(std::uint16_t code);
// A file call: the program is busy, so the next scripted key waits for a fresh keyboard test.
inline void NoteBusy() {
    machineState.keyWaiting = false;
    machineState.filesTouched = true;
}

// Writes the screen image to DOSPC_SCREEN, when it is set.
void WriteScreenDump();

// Critical errors: returns true to retry the call, false to fail it with code.
bool CriticalError(std::uint16_t code, int drive, bool writing);

// ---- What the file calls did (file_calls.cpp) ---------------------------------------------
// Each DOS file call, once it is over: a trace line with its result, its change to the record
// of what changed on the drives, and, for a failure that is now pending, a note of it. Called on
// the DOS side of every service (dos_files.cpp), never by a medium. skipped: a failure was
// pending, so the call did nothing. target: where the name led, null when it led nowhere.

std::string DosPathName(const ResolvedName& name);  // "C:\KHAVEN\KH.EXE"
void NoteOpen(std::string_view name, const ResolvedName* target, OpenAccess access,
              const DosFile& file, std::uint64_t size, std::uint16_t code, bool skipped);
void NoteCreate(std::string_view name, const ResolvedName* target, const DosFile& file,
                bool existed, std::uint64_t oldSize, std::uint16_t code, bool skipped);
// A read, write or seek on a handle: open is its open file, null for a bad handle.
void NoteTransfer(bool writing, const DosFile& file, OpenFile* open, std::uint32_t asked, std::uint32_t done,
                  std::uint16_t code, bool skipped);
void NoteSeek(const DosFile& file, OpenFile* open, std::uint16_t code, bool skipped);
// A length is told only when it fails.
void NoteLength(const DosFile& file, std::uint16_t code, bool skipped);
// Before the handle lets its file go: closing is its open file, null for a bad handle. A close
// runs also while a failure is pending (skipped), but leaves that one pending.
void NoteClose(const DosFile& file, const OpenFile* closing, std::uint16_t code, bool skipped);
void NoteDelete(std::string_view name, const ResolvedName* target, std::uint64_t size,
                std::uint16_t code, bool skipped);
// A rename moves the file: its old name is gone, its new one holds what it held (size bytes).
void NoteRename(std::string_view from, std::string_view to, const ResolvedName* source,
                const ResolvedName* target, std::uint64_t size, std::uint16_t code, bool skipped);
void NoteMakeDir(std::string_view name, const ResolvedName* target, std::uint16_t code, bool skipped);
// An attribute call: setting says whether it set attributes (to the byte given) or got them (the
// byte found).
void NoteAttributes(std::string_view name, const ResolvedName* target, bool setting, std::uint8_t attributes,
                    std::uint16_t code, bool skipped);
void NoteChangeDir(std::string_view path, std::uint16_t code, bool skipped);

// ---- The end of a run, in words (end_report.cpp) -----------------------------------------

// DOS's name for an error code (and the run-time errors' names): "file not found".
std::string DosCodeName(std::uint16_t code);
// Why no change can reach a drive, in words that begin with its letter: "C: is write-protected
// (DOSPC_PROTECT)", a read-only image file or folder, a host disk too full for the image's
// private copy; "" when nothing keeps changes off it.
std::string ProtectionWords(int drive);
// A write of a file that a full drive cut short (file_calls.cpp tells it).
void NoteShortWrite(int drive, const std::string& dosPath, std::uint64_t length);
// The line that says how the run ended, and the summary of what changed on the drives.
EndReport BuildEndReport(int exitCode);
// The summary alone: a heading and a line for each directory, at most a few lines.
std::vector<std::string> ChangeSummary();

// ---- Trace ------------------------------------------------------------------------------------

void TraceOpen(const std::string& file);
void TraceClose();
void TraceLine(std::string_view text);
void TraceDelay(std::uint16_t ms);
void TraceScreen();
void TraceStdout(char ch);
// What a child wrote (its first bytes; total: how much in all), a line of the trace for each of
// its lines: "emulator |TEXT".
void TraceChildOutput(std::string_view who, std::string_view output, std::uint64_t total);
