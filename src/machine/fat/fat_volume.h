// The inside of a mounted image, shared by the files of this folder: the byte layouts as
// offsets, the volume's geometry and state, and the operations the files offer each other.
#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/fat/fat_image.h"

// ---- Checks of the library's own rules ---------------------------------------------------------

// A rule stated once as a check is checked at every change in Debug builds and wherever
// MACHINE_CHECKS is defined (CMake defines it for the sanitizer and fuzz builds); the release
// build compiles the check and never evaluates it.
#if !defined(NDEBUG) || defined(MACHINE_CHECKS)
inline constexpr bool kFatChecks = true;
#else
inline constexpr bool kFatChecks = false;
#endif
// Writes "FAT check failed: WHAT (FILE:LINE)" to standard error and aborts. (No check stands
// on the way of a commit from a signal handler.)
[[noreturn]] void FatCheckFailed(const char* what, const char* file, int line);
#define FAT_CHECK(condition) \
    ((!kFatChecks || (condition)) ? void(0) : FatCheckFailed(#condition, __FILE__, __LINE__))
// Stops the process when a rule is broken: broken is null when they all hold, else its words.
#define FAT_CHECK_RULES(broken)                                                                \
    do {                                                                                       \
        if constexpr (kFatChecks) {                                                            \
            if (const char* brokenRule = (broken)) FatCheckFailed(brokenRule, __FILE__, __LINE__); \
        }                                                                                      \
    } while (false)

// ---- Little-endian fields ---------------------------------------------------------------------

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get16(p)) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, static_cast<std::uint16_t>(v));
    Put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// The largest image read whole: a superfloppy of 32 MB.
constexpr std::uint64_t kLargestImage = 32ull * 1024 * 1024;
// The largest partition of a hard disk taken: FAT16 with clusters of 32 KB.
constexpr std::uint64_t kLargestPartition = 2ull * 1024 * 1024 * 1024;

// ---- Boot sector (BIOS parameter block) -------------------------------------------------------

constexpr std::size_t kBootBytesPerSector = 11;    // 16-bit
constexpr std::size_t kBootSectorsPerCluster = 13; // 8-bit
constexpr std::size_t kBootReservedSectors = 14;   // 16-bit, the boot sector included
constexpr std::size_t kBootFatCount = 16;          // 8-bit
constexpr std::size_t kBootRootEntries = 17;       // 16-bit
constexpr std::size_t kBootTotalSectors16 = 19;    // 16-bit, 0 when the 32-bit field holds it
constexpr std::size_t kBootMedia = 21;             // 8-bit
constexpr std::size_t kBootSectorsPerFat = 22;     // 16-bit, 0 on FAT32
constexpr std::size_t kBootSectorsPerTrack = 24;   // 16-bit, the disk's geometry as DOS was told it
constexpr std::size_t kBootHeads = 26;             // 16-bit
constexpr std::size_t kBootTotalSectors32 = 32;    // 32-bit

// ---- Master boot record (the first sector of a hard disk) -------------------------------------

constexpr std::size_t kSectorBytes = 512;          // the unit of the partition table's numbers
constexpr std::size_t kMbrTable = 446;             // four entries of 16 bytes
constexpr std::size_t kMbrEntryBytes = 16;
constexpr std::size_t kMbrEntries = 4;
constexpr std::size_t kMbrEntryStatus = 0;         // 8-bit: 0x80 the active partition, 0x00 another
constexpr std::size_t kMbrEntryFirstChs = 1;       // 3 bytes: head; sector (bits 5-0) and cylinder
                                                   // bits 9-8 (bits 7-6); cylinder bits 7-0
constexpr std::size_t kMbrEntryType = 4;           // 8-bit: what the partition holds (0: unused)
constexpr std::size_t kMbrEntryLastChs = 5;        // 3 bytes, as the first
constexpr std::size_t kMbrEntryStart = 8;          // 32-bit: its first sector
constexpr std::size_t kMbrEntrySectors = 12;       // 32-bit: its length in sectors
constexpr std::size_t kMbrSignature = 510;         // 0x55 0xAA, as in every boot sector

// ---- Directory entry (32 bytes) ---------------------------------------------------------------

constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kEntryName = 0;          // 8 bytes name + 3 bytes extension, space-padded
constexpr std::size_t kEntryAttributes = 11;   // 8-bit, FatAttribute bits
constexpr std::size_t kEntryCaseFlags = 12;    // 8-bit, lower-case display hints of other systems
constexpr std::size_t kEntryTime = 22;         // 16-bit, last written
constexpr std::size_t kEntryDate = 24;         // 16-bit, last written
constexpr std::size_t kEntryCluster = 26;      // 16-bit, first cluster, 0 when empty
constexpr std::size_t kEntrySize = 28;         // 32-bit
constexpr std::size_t kLongNameChecksum = 13;  // 8-bit, in a long-name part: its short name's sum

constexpr std::uint8_t kEntryEnd = 0x00;      // first name byte: this and all later slots unused
constexpr std::uint8_t kEntryDeleted = 0xE5;  // first name byte: a deleted entry
constexpr std::uint8_t kEntryE5 = 0x05;       // first name byte: stands for a real 0xE5
constexpr std::uint8_t kLongNamePart = 0x0F;  // attributes of a long-name part

using ShortName = std::array<std::uint8_t, 11>;

// ---- Journal file (beside a hard-disk image while a commit writes it) -------------------------

constexpr std::size_t kJournalMagic = 0;         // 8 bytes, kJournalMagicText
constexpr std::size_t kJournalPageBytes = 8;     // 32-bit: the bytes of a page (VolumeBytes::kPageBytes)
constexpr std::size_t kJournalRecordCount = 12;  // 32-bit: the records that follow; 0: it holds none
constexpr std::size_t kJournalImageBytes = 16;   // 64-bit: the image file's length
constexpr std::size_t kJournalRecordsSum = 24;   // 64-bit: the checksum of the records' bytes
constexpr std::size_t kJournalHeaderSum = 32;    // 64-bit: the checksum of bytes 0 to 31
constexpr std::size_t kJournalHeaderBytes = 64;  // the records follow, kJournalRecordBytes apart
// A record: one page of the image as it was before the commit.
constexpr std::size_t kRecordOffset = 0;   // 64-bit: where the page lies in the image file
constexpr std::size_t kRecordLength = 8;   // 32-bit: its bytes (fewer at the volume's end)
constexpr std::size_t kRecordNewSums = 16; // 8 x 64-bit: the checksum of each 512-byte sector of
                                           // what the commit writes there
constexpr std::size_t kRecordOld = 80;     // the page's old bytes
constexpr std::size_t kJournalRecordBytes = kRecordOld + 4096;  // a page of old bytes at most
constexpr char kJournalMagicText[8] = {'F', 'A', 'T', 'J', 'R', 'N', 'L', '1'};

// ---- The volume -------------------------------------------------------------------------------

struct FatGeometry {
    FatKind kind = FatKind::Fat12;
    std::uint32_t bytesPerSector = 512;
    std::uint32_t sectorsPerCluster = 1;
    std::uint32_t fatCount = 2;
    std::uint32_t rootEntries = 0;
    std::uint32_t totalSectors = 0;
    std::uint32_t clusterCount = 0;  // data clusters, numbered 2 .. clusterCount + 1
    std::uint64_t fatOffset = 0;     // first FAT copy
    std::uint64_t fatBytes = 0;      // each copy
    std::uint64_t rootOffset = 0;
    std::uint64_t dataOffset = 0;    // cluster 2
    std::uint32_t clusterBytes = 0;
    std::uint8_t media = 0;          // the media byte the boot sector gives, which the FAT starts with
};

// One open file: the entry that holds its length and first cluster (shared by every open of
// the same file), and where the last access left off in its chain.
struct OpenRecord {
    std::uint64_t where = 0;
    std::uint32_t hintIndex = 0;    // this many clusters from the start ...
    std::uint16_t hintCluster = 0;  // ... lies this cluster (0: no hint)
    std::uint32_t hintEpoch = 0;    // valid while no chain has been cut since
};

// Which file the image file was when it was last read or written, as the host tells it apart:
// another file, size or time of change means another program has written it.
struct HostFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanos = 0;
    bool operator==(const HostFileStamp&) const = default;
};

// The volume's bytes as they stand with every change: a diskette or a superfloppy is read whole
// at mount; a partition of a hard disk is read a page at a time as the work reaches it (the
// boot sector, the FATs and the root directory at mount, each directory as the scan walks it,
// a file's bytes as they are read or partly written), so that a large disk costs what is used
// of it. Nothing is read through data() before Load says so (LoadBytes).
class VolumeBytes {
public:
    static constexpr std::uint64_t kPageBytes = 4096;
    // The whole image, read already.
    void Adopt(std::vector<std::uint8_t> whole);
    // size bytes, none of them read yet (memory is taken only for the pages that are).
    void Allocate(std::uint64_t size);
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }
    bool Whole() const { return pages_ == nullptr; }
    std::uint64_t Pages() const { return (size_ + kPageBytes - 1) / kPageBytes; }
    bool Loaded(std::uint64_t page) const { return Whole() || loaded_[page]; }
    void SetLoaded(std::uint64_t page) { loaded_[page] = true; }

private:
    std::vector<std::uint8_t> whole_;
    std::unique_ptr<std::uint8_t[]> pages_;
    std::vector<bool> loaded_;
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

struct FatVolume {
    std::string path;                 // the image file
    std::string directoryPath;        // the directory that holds it, flushed after a rename
    HostFileStamp stamp;              // the image file as last read or committed
    unsigned partitionWanted = 0;     // the partition the mount asked for: 1 to 4, 0 the first FAT one
    FatDiskPlace place;               // where the volume lies in the image file
    mutable VolumeBytes bytes;        // the volume's bytes (a diskette's: the whole image file)
    FatGeometry geometry;
    std::uint32_t freeClusters = 0;  // free in the FAT and held by no chain
    // Which chain holds each cluster (indexed by cluster number), as the directory entries and
    // their sizes say: the first cluster of the one chain, 0 for none, kHeldByTwo. A change
    // takes only a cluster that no chain holds, and writes only into its own chain's.
    std::vector<std::uint16_t> holder;
    // Each cluster that lies on a loop of links: a chain that reaches it would never end.
    std::vector<bool> onLoop;
    bool tangled = false;           // chains cross too often to be followed: nothing is changed
    bool consistentAtLoad = false;  // the scan found nothing wrong when it was read
    mutable std::uint64_t fatLookups = 0;  // FAT entries read since mount: the work done
    std::uint16_t searchFrom = 2;  // where the search for a free cluster starts
    std::uint32_t chainEpoch = 0;  // counts the cuts of chains, which make hints stale
    std::uint64_t fatDirtyLow = 0, fatDirtyHigh = 0;  // bytes of the FAT changed, not yet mirrored
    std::map<std::uint32_t, OpenRecord> open;
    std::uint32_t nextFileId = 1;
    bool keepsLock = false;  // the image file is kept locked (MountLocked) ...
    int lockFd = -1;         // ... through this descriptor of it, which reads it too
    FatReadOnly readOnly = FatReadOnly::No;  // as last looked at
    bool hostDiskFull = false;  // the last attempt to make the private copy ran out of room
    // The private copy: a hidden file beside the image that mirrors bytes, locked through
    // copyFd while it lives.
    std::string copyPath;   // "" until the first change
    int copyFd = -1;
    bool copyBroken = false;  // a mirror write failed: Commit writes the whole copy again
    FatCommitProbe probe;
    // Above 0 while an operation changes the volume: the private copy may hold half a change,
    // which a signal handler must not commit.
    volatile std::sig_atomic_t changing = 0;

    // A partition is changed in place, made safe by a rollback journal beside the image
    // (journal.cpp), not by a private copy.
    int readFd = -1;  // reads the image file's pages (lockFd when the volume keeps the lock)
    // The pages changed since the last commit, each once (VolumeBytes::kPageBytes each, from
    // the volume's start), and which they are.
    std::vector<bool> dirty;
    std::vector<std::uint32_t> dirtyPages;
    // A page that a change needed could not be read: the volume in memory no longer matches
    // what the image holds, and nothing of it is committed.
    bool unreadable = false;
    // Writing the image in place failed and putting its old bytes back failed too: the journal
    // stays as it is for the next mount to roll back, and no more is changed or committed.
    bool halfWritten = false;
    std::string journalPath;  // "" until the first change after a commit
    int journalFd = -1;       // locked while it lives
    bool journalInDirectory = false;  // its name has been flushed into the directory
    std::uint64_t journalRoom = 0;    // bytes the host disk keeps for it
    // What a commit from a signal handler writes a journal record through: taken at mount.
    std::unique_ptr<std::uint8_t[]> recordBuffer;
    std::string recovered;  // the journal the mount rolled back, "" when none
};

const char* JournalBroken(const FatVolume& volume);

// Marks the volume as changing for as long as it lives; once no change is under way, the rules
// of the changed pages and the journal are checked.
class ChangeGuard {
public:
    explicit ChangeGuard(FatVolume& volume) : volume_(volume) {
        volume_.changing = volume_.changing + 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~ChangeGuard() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        volume_.changing = volume_.changing - 1;
        if (volume_.changing == 0) FAT_CHECK_RULES(JournalBroken(volume_));
    }
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

private:
    FatVolume& volume_;
};

// No chain starts at cluster 1: as a holder it stands for two chains or more.
constexpr std::uint16_t kHeldByTwo = 1;

// ---- Boot sector: boot_sector.cpp -------------------------------------------------------------

// The geometry of a volume from its first bytes (at least 1,024 of them, or all there are:
// available, the bytes from its start to the end of its image file or partition); false with a
// reason when it is no FAT12/FAT16 volume, or one larger than largest.
bool ReadGeometry(const std::uint8_t* start, std::uint64_t available, std::uint64_t largest, FatGeometry& geometry,
                  std::string& reason);
// Whether a first sector holds a FAT parameter block: a volume begins there, no partition table.
bool HoldsParameters(const std::uint8_t* sector);

// ---- Partition table: partition_table.cpp -------------------------------------------------------

// Whether the first sector of an image holds a partition table (a master boot record).
bool HoldsPartitionTable(const std::uint8_t* sector);
// Where the partition that wanted names (1 to 4, 0: the first FAT12 or FAT16 one) lies in an
// image file of fileBytes, by its first sector; false with a reason.
bool FindPartition(const std::uint8_t* sector, std::uint64_t fileBytes, unsigned wanted, FatDiskPlace& place,
                   std::string& reason);
// The disk's geometry as the partition table tells it, else as the partition's boot sector
// does, else the usual one of 63 sectors a track and 16 heads.
void TellGeometry(const std::uint8_t* sector, const std::uint8_t* boot, FatDiskPlace& place);

// ---- Pages of a partition: volume_bytes.cpp ------------------------------------------------------

// Reads what is not read yet of the volume's bytes [offset, offset + count) from the image file:
// false when it cannot be read (an error, an image file cut short or changed by another
// program since it was read), and then nothing of it may be used.
bool LoadBytes(const FatVolume& volume, std::uint64_t offset, std::uint64_t count);
// Before bytes [offset, offset + count) are stored: the pages they fill only in part are read
// first; false when one cannot be.
bool PrepareStore(FatVolume& volume, std::uint64_t offset, std::uint64_t count);
// Notes bytes changed in memory, to be written by the next commit.
void MarkChanged(FatVolume& volume, std::uint64_t offset, std::uint64_t count);

// ---- Journal: journal.cpp -------------------------------------------------------------------------

// Makes sure, before a change, that the journal can take the pages changed so far and those the
// change may add (writing `bytes` of a file's data besides what any change touches): Ok, or
// CannotWrite when the host disk has no room for it (volume.hostDiskFull).
FatCode PrepareJournal(FatVolume& volume, std::uint64_t bytes);
// Writes the changed pages into the image in place, their old bytes in the journal first: "" or
// one line saying what failed and what the image holds then.
std::string CommitJournal(FatVolume& volume);
// The same from a signal handler: system calls alone.
bool CommitJournalFromSignal(FatVolume& volume);
// Lets go of the changes and of the journal, which held none.
void DropJournal(FatVolume& volume);
// Before the image at path is read: every journal a run that did not end left beside it is
// rolled back (the image then as it was before that run's commit), removed when it holds
// nothing to roll back, or, when it is no journal of ours, left alone. The image is locked for
// the rollback unless imageLocked says the caller holds its lock. False with a reason when a
// journal cannot be rolled back (inUse: another run that lives holds it or the image);
// recovered names the one that was.
bool RollBackJournals(const std::string& path, bool imageLocked, std::string& recovered, std::string& reason,
                      bool& inUse);
// The rules the changed pages and the journal keep (null when they hold, else the rule broken):
// every changed page listed once and read, a journal while any page is changed, room kept in
// it for them.
const char* JournalBroken(const FatVolume& volume);

// ---- Private copy: private_copy.cpp -----------------------------------------------------------

// The host calls every commit makes, for the signal handler too: system calls alone.
bool ReadFully(int fd, void* data, std::size_t count, std::uint64_t offset);
bool WriteFully(int fd, const void* data, std::size_t count, std::uint64_t offset);
// Which file an open descriptor or a path leads to now.
bool FileStamp(int fd, HostFileStamp& stamp);
bool PathStamp(const std::string& path, HostFileStamp& stamp);
bool FlushDirectory(const std::string& directory);
// The folder that holds a path, and its last part.
std::string DirectoryOf(const std::string& path);
std::string BaseOf(const std::string& path);

// The private copy or a journal could not be made (errno err): why, kept for the end of the run,
// and the code.
FatCode CopyFailed(FatVolume& volume, int err);
// Reads an image file whole, and which file it was; false with a reason.
bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp,
                   std::string& reason);
// The same through an open descriptor of it.
bool ReadImageFile(int fd, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp, std::string& reason);
// Makes the private copy before the first change, or on a partition keeps room in the journal
// for the change (writing `bytes` of file data): Ok, WriteProtected (volume.readOnly says why)
// or CannotWrite.
FatCode PrepareChange(FatVolume& volume, std::uint64_t bytes = 0);
// Copies bytes into the image at offset, and into the private copy (on a partition: notes them
// for the commit).
void StoreBytes(FatVolume& volume, std::uint64_t offset, const void* data, std::size_t count);
void StoreZeros(FatVolume& volume, std::uint64_t offset, std::size_t count);
// Writes bytes changed in memory at offset to the private copy (on a partition: notes them).
void Mirror(FatVolume& volume, std::uint64_t offset, std::size_t count);

// ---- File allocation table: fat_table.cpp -----------------------------------------------------

bool IsDataCluster(const FatGeometry& geometry, std::uint32_t cluster);
bool IsEndMark(const FatGeometry& geometry, std::uint16_t value);
bool IsBadMark(const FatGeometry& geometry, std::uint16_t value);
// The entry of a cluster in one FAT copy, 0 and 1 included (they hold the media byte and marks).
std::uint16_t FatCopyEntry(const FatVolume& volume, std::uint32_t copy, std::uint16_t cluster);
// The entry of a data cluster in the first copy: the next cluster, or an end, free or bad mark.
std::uint16_t FatNext(const FatVolume& volume, std::uint16_t cluster);
// The cluster after a data cluster in its chain, when the link leads to a data cluster that
// lies on no loop; 0 when the chain ends there or breaks off.
std::uint16_t FollowLink(const FatVolume& volume, std::uint16_t cluster);
// Sets the entry in every FAT copy; FinishFat mirrors what changed. A cluster set free is
// held by no chain any more.
void FatSet(FatVolume& volume, std::uint16_t cluster, std::uint16_t value);
void FatSetEnd(FatVolume& volume, std::uint16_t cluster);
void FinishFat(FatVolume& volume);
std::uint32_t CountFreeClusters(const FatVolume& volume);
// A free cluster that no chain holds, marked as the end of a chain and held by chain (0: the
// new cluster starts a chain of its own); 0 when the disk is full.
std::uint16_t AllocateCluster(FatVolume& volume, std::uint16_t chain);
// Frees the clusters from the one given along its chain, as long as chain holds them.
void FreeChain(FatVolume& volume, std::uint16_t from, std::uint16_t chain);
// Ok, or CannotWrite when a cluster among the count from the one given along its chain is held
// by another chain too (where the chain breaks off first, the rest is no one's to free).
FatCode CheckOwnChain(const FatVolume& volume, std::uint16_t from, std::uint16_t chain, std::uint32_t count);
std::uint64_t ClusterOffset(const FatGeometry& geometry, std::uint16_t cluster);

// ---- Names: names.cpp ---------------------------------------------------------------------------

// The stored form of one path part; false when DOS refuses it.
bool MakeShortName(std::string_view part, ShortName& name);
bool SameShortName(const std::uint8_t* stored, const ShortName& name);
// "NAME.EXT" from a stored entry.
std::string DisplayName(const std::uint8_t* entry);
std::uint8_t LongNameChecksum(const std::uint8_t* entry);

// ---- Directories: directories.cpp ---------------------------------------------------------------

// Byte offsets of every 32-byte slot of a directory (0: the root), in order; false when its
// chain is broken.
bool DirectorySlots(const FatVolume& volume, std::uint16_t directory, std::vector<std::uint64_t>& slots);
// A free slot of a directory, growing a subdirectory by a cluster when it is full: Ok, Denied or
// Unreadable.
FatCode FindFreeSlot(FatVolume& volume, std::uint16_t directory, std::uint64_t& where);
FatEntry EntryAt(const FatVolume& volume, std::uint64_t where);
inline std::uint8_t* EntryBytes(FatVolume& volume, std::uint64_t where) { return volume.bytes.data() + where; }
inline const std::uint8_t* EntryBytes(const FatVolume& volume, std::uint64_t where) {
    return volume.bytes.data() + where;
}
std::uint16_t EntryCluster(const FatVolume& volume, std::uint64_t where);
// Marks the long-name parts in front of an entry deleted, which name no file once the entry's
// own name changes or goes.
void DeleteLongName(FatVolume& volume, std::uint16_t directory, std::uint64_t where);
// Marks an entry deleted, with the long-name parts in front of it.
void DeleteEntry(FatVolume& volume, std::uint16_t directory, std::uint64_t where);
FatCode ResolvePath(const FatVolume& volume, const FatNames& path, FatPath& out);
// Ok, or CannotWrite when a directory's entries lie in a cluster another chain holds too: a
// change there would write into that chain's clusters.
FatCode CheckOwnDirectory(const FatVolume& volume, std::uint16_t directory);
FatCode CheckOwnEntry(const FatVolume& volume, std::uint64_t where);

// ---- Consistency: volume_check.cpp --------------------------------------------------------------

// What a walk through every directory and chain finds.
struct FatScan {
    std::vector<std::uint16_t> holder;  // as FatVolume::holder
    std::vector<bool> onLoop;           // as FatVolume::onLoop
    bool tangled = false;
    std::vector<std::string> problems;  // one line each; none: the volume is consistent
};
// Walks the volume as its bytes stand: the FAT's loops first, then each directory from the
// root and each entry's chain as far as its size needs, in a number of steps bounded by the
// cluster count.
FatScan ScanVolume(const FatVolume& volume);
// Loads what a scan found into the volume, as at mount.
void TakeScan(FatVolume& volume, FatScan scan);
// The rules a change must keep: a volume consistent when it was read is consistent after it,
// and the holders kept up to date along the way are those a scan finds.
bool KeepsConsistent(const FatVolume& volume);
