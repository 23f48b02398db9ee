// The geometry of an image from its boot sector, or from its media byte for the oldest
// diskettes whose boot sector holds no parameter block; FAT12 or FAT16 by the cluster count.
#include <string>
#include <utility>

#include "machine/fat/fat_volume.h"

namespace {

constexpr std::uint32_t kFat12Clusters = 4085;   // fewer clusters than this: FAT12
constexpr std::uint32_t kFat16Clusters = 65525;  // fewer than this: FAT16, else FAT32

// The fields of a parameter block, as read or as known for an old diskette.
struct Parameters {
    std::uint32_t bytesPerSector;
    std::uint32_t sectorsPerCluster;
    std::uint32_t reservedSectors;
    std::uint32_t fatCount;
    std::uint32_t rootEntries;
    std::uint32_t totalSectors;
    std::uint32_t media;
    std::uint32_t sectorsPerFat;
};

// Single and double sided diskettes of 8 and 9 sectors a track, from before the parameter
// block: the first byte of their FAT (the media byte) tells them apart.
constexpr Parameters kOldDiskettes[] = {
    {512, 1, 1, 2, 64, 320, 0xFE, 1},   // 160 KB
    {512, 1, 1, 2, 64, 360, 0xFC, 2},   // 180 KB
    {512, 2, 1, 2, 112, 640, 0xFF, 1},  // 320 KB
    {512, 2, 1, 2, 112, 720, 0xFD, 2},  // 360 KB
};

bool PowerOfTwo(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

Parameters ReadParameters(const std::uint8_t* boot) {
    const std::uint32_t total16 = Get16(boot + kBootTotalSectors16);
    return Parameters{Get16(boot + kBootBytesPerSector), boot[kBootSectorsPerCluster],
                      Get16(boot + kBootReservedSectors), boot[kBootFatCount],
                      Get16(boot + kBootRootEntries), total16 != 0 ? total16 : Get32(boot + kBootTotalSectors32),
                      boot[kBootMedia], Get16(boot + kBootSectorsPerFat)};
}

bool Plausible(const Parameters& p) {
    return p.bytesPerSector >= 512 && p.bytesPerSector <= 4096 && PowerOfTwo(p.bytesPerSector) &&
           p.sectorsPerCluster <= 128 && PowerOfTwo(p.sectorsPerCluster) && p.reservedSectors >= 1 &&
           p.fatCount >= 1 && p.fatCount <= 4 && p.totalSectors != 0 && (p.media == 0xF0 || p.media >= 0xF8);
}

// An old diskette of exactly its size whose FAT starts with its media byte and two 0xFF.
const Parameters* OldDiskette(const std::uint8_t* start, std::uint64_t available) {
    for (const Parameters& p : kOldDiskettes) {
        if (available != std::uint64_t{p.totalSectors} * p.bytesPerSector) continue;
        const std::uint8_t* fat = start + p.reservedSectors * p.bytesPerSector;
        if (fat[0] == p.media && fat[1] == 0xFF && fat[2] == 0xFF) return &p;
    }
    return nullptr;
}

bool Fail(std::string& reason, std::string text) {
    reason = std::move(text);
    return false;
}

// "32 MB", "2 GB".
std::string SizeWords(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    if (bytes >= 1024 * kMegabyte) return std::to_string(bytes / (1024 * kMegabyte)) + " GB";
    return std::to_string(bytes / kMegabyte) + " MB";
}

}  // namespace

bool HoldsParameters(const std::uint8_t* sector) { return Plausible(ReadParameters(sector)); }

bool ReadGeometry(const std::uint8_t* start, std::uint64_t available, std::uint64_t largest, FatGeometry& g,
                  std::string& reason) {
    if (available < 1024) return Fail(reason, "it is too short for a boot sector and a FAT");
    Parameters p = ReadParameters(start);
    if (!Plausible(p)) {
        const Parameters* old = OldDiskette(start, available);
        if (!old) {
            return Fail(reason, "its boot sector holds no FAT parameters, and it is no 160, 180, 320 or 360 KB "
                                "diskette that tells its kind by its media byte");
        }
        p = *old;
    }
    // FAT32 keeps its FAT size elsewhere and its root directory in a chain: both fields are 0.
    if (p.sectorsPerFat == 0 && p.rootEntries == 0) return Fail(reason, "it is a FAT32 volume");
    if (p.sectorsPerFat == 0) return Fail(reason, "its boot sector gives the FAT no sectors");
    if (p.rootEntries == 0) return Fail(reason, "its boot sector gives the root directory no entries");

    g.bytesPerSector = p.bytesPerSector;
    g.sectorsPerCluster = p.sectorsPerCluster;
    g.fatCount = p.fatCount;
    g.rootEntries = p.rootEntries;
    g.totalSectors = p.totalSectors;
    g.clusterBytes = p.bytesPerSector * p.sectorsPerCluster;
    g.media = static_cast<std::uint8_t>(p.media);
    const std::uint32_t rootSectors = (p.rootEntries * kEntryBytes + p.bytesPerSector - 1) / p.bytesPerSector;
    const std::uint64_t dataSector = std::uint64_t{p.reservedSectors} + std::uint64_t{p.fatCount} * p.sectorsPerFat + rootSectors;
    const std::uint64_t volumeBytes = std::uint64_t{p.totalSectors} * p.bytesPerSector;
    if (volumeBytes > largest) return Fail(reason, "its boot sector describes a volume larger than " + SizeWords(largest));
    if (available < volumeBytes) {
        return Fail(reason, "it holds " + std::to_string(available) + " bytes, fewer than the " +
                                std::to_string(volumeBytes) + " its boot sector describes");
    }
    if (dataSector >= p.totalSectors) return Fail(reason, "its boot sector leaves no room for data");
    g.clusterCount = static_cast<std::uint32_t>((p.totalSectors - dataSector) / p.sectorsPerCluster);
    if (g.clusterCount == 0) return Fail(reason, "its boot sector leaves no room for data");
    if (g.clusterCount >= kFat16Clusters) return Fail(reason, "it has too many clusters for FAT16 (a FAT32 volume)");
    g.kind = g.clusterCount < kFat12Clusters ? FatKind::Fat12 : FatKind::Fat16;

    g.fatOffset = std::uint64_t{p.reservedSectors} * p.bytesPerSector;
    g.fatBytes = std::uint64_t{p.sectorsPerFat} * p.bytesPerSector;
    const std::uint64_t entries = std::uint64_t{g.clusterCount} + 2;
    const std::uint64_t needed = g.kind == FatKind::Fat12 ? (entries * 3 + 1) / 2 : entries * 2;
    if (g.fatBytes < needed) return Fail(reason, "its FAT is too small for its clusters");
    g.rootOffset = g.fatOffset + std::uint64_t{p.fatCount} * g.fatBytes;
    g.dataOffset = dataSector * p.bytesPerSector;
    return true;
}
