// The inside of a mounted image, shared by the files of this folder: the byte layouts as
// offsets, the volume's geometry and state, and the operations the files offer each other.
#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/fat/fat_image.h"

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

// The largest image taken: a superfloppy of 32 MB.
constexpr std::uint64_t kLargestImage = 32ull * 1024 * 1024;

// ---- Boot sector (BIOS parameter block) -------------------------------------------------------

constexpr std::size_t kBootBytesPerSector = 11;    // 16-bit
constexpr std::size_t kBootSectorsPerCluster = 13; // 8-bit
constexpr std::size_t kBootReservedSectors = 14;   // 16-bit, the boot sector included
constexpr std::size_t kBootFatCount = 16;          // 8-bit
constexpr std::size_t kBootRootEntries = 17;       // 16-bit
constexpr std::size_t kBootTotalSectors16 = 19;    // 16-bit, 0 when the 32-bit field holds it
constexpr std::size_t kBootMedia = 21;             // 8-bit
constexpr std::size_t kBootSectorsPerFat = 22;     // 16-bit, 0 on FAT32
constexpr std::size_t kBootTotalSectors32 = 32;    // 32-bit

// ---- Directory entry (32 bytes) ---------------------------------------------------------------

constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kEntryName = 0;          // 8 bytes name + 3 bytes extension, space-padded
constexpr std::size_t kEntryAttributes = 11;   // 8-bit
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

struct FatVolume {
    std::string path;                 // the image file
    std::string directoryPath;        // the directory that holds it, flushed after a rename
    HostFileStamp stamp;              // the image file as last read or committed
    std::vector<std::uint8_t> bytes;  // the whole image as it stands with every change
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
};

// Marks the volume as changing for as long as it lives.
class ChangeGuard {
public:
    explicit ChangeGuard(FatVolume& volume) : volume_(volume) {
        volume_.changing = volume_.changing + 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~ChangeGuard() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        volume_.changing = volume_.changing - 1;
    }
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

private:
    FatVolume& volume_;
};

// No chain starts at cluster 1: as a holder it stands for two chains or more.
constexpr std::uint16_t kHeldByTwo = 1;

// ---- Boot sector: boot_sector.cpp -------------------------------------------------------------

// The geometry of an image's bytes; false with a reason when it is no FAT12/FAT16 image.
bool ReadGeometry(const std::vector<std::uint8_t>& bytes, FatGeometry& geometry, std::string& reason);

// ---- Private copy: private_copy.cpp -----------------------------------------------------------

// Reads an image file whole, and which file it was; false with a reason.
bool LoadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp,
                   std::string& reason);
// The same through an open descriptor of it.
bool ReadImageFile(int fd, std::vector<std::uint8_t>& bytes, HostFileStamp& stamp, std::string& reason);
// Makes the private copy before the first change: 0, 150 (volume.readOnly says why) or 160.
std::uint16_t PrepareChange(FatVolume& volume);
// Copies bytes into the image at offset, and into the private copy.
void StoreBytes(FatVolume& volume, std::uint64_t offset, const void* data, std::size_t count);
void StoreZeros(FatVolume& volume, std::uint64_t offset, std::size_t count);
// Writes bytes changed in memory at offset to the private copy.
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
// 0, or 160 when a cluster among the count from the one given along its chain is held by
// another chain too (where the chain breaks off first, the rest is no one's to free).
std::uint16_t CheckOwnChain(const FatVolume& volume, std::uint16_t from, std::uint16_t chain, std::uint32_t count);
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
// A free slot of a directory, growing a subdirectory by a cluster when it is full: 0 or 5.
std::uint16_t FindFreeSlot(FatVolume& volume, std::uint16_t directory, std::uint64_t& where);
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
std::uint16_t ResolvePath(const FatVolume& volume, const FatNames& path, FatPath& out);
// 0, or 160 when a directory's entries lie in a cluster another chain holds too: a change
// there would write into that chain's clusters.
std::uint16_t CheckOwnDirectory(const FatVolume& volume, std::uint16_t directory);
std::uint16_t CheckOwnEntry(const FatVolume& volume, std::uint64_t where);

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
