// The file allocation table: 12-bit or 16-bit entries, one a cluster, each naming the next
// cluster of its chain. Every change is made in all FAT copies alike, and keeps the holder of
// each cluster and the free count up to date.
#include <algorithm>

#include "machine/fat/fat_volume.h"

namespace {

constexpr std::uint16_t kFree = 0;
constexpr std::uint16_t kEnd12 = 0xFFF;
constexpr std::uint16_t kEnd16 = 0xFFFF;
constexpr std::uint16_t kBad12 = 0xFF7;  // at and above this the values are no clusters
constexpr std::uint16_t kBad16 = 0xFFF7;

// Byte offset of a cluster's entry within one FAT copy. A FAT12 entry takes a byte and a half:
// an even cluster the low 12 bits of its 16-bit word, an odd one the high 12.
std::uint64_t EntryOffset(const FatGeometry& g, std::uint16_t cluster) {
    return g.kind == FatKind::Fat12 ? cluster + cluster / 2 : std::uint64_t{cluster} * 2;
}

}  // namespace

bool IsDataCluster(const FatGeometry& g, std::uint32_t cluster) {
    return cluster >= 2 && cluster < g.clusterCount + 2;
}

bool IsEndMark(const FatGeometry& g, std::uint16_t value) {
    return value > (g.kind == FatKind::Fat12 ? kBad12 : kBad16);
}

bool IsBadMark(const FatGeometry& g, std::uint16_t value) {
    return value == (g.kind == FatKind::Fat12 ? kBad12 : kBad16);
}

std::uint64_t ClusterOffset(const FatGeometry& g, std::uint16_t cluster) {
    return g.dataOffset + std::uint64_t{cluster - 2u} * g.clusterBytes;
}

std::uint16_t FatCopyEntry(const FatVolume& volume, std::uint32_t copy, std::uint16_t cluster) {
    const FatGeometry& g = volume.geometry;
    const std::uint8_t* p = volume.bytes.data() + g.fatOffset + copy * g.fatBytes + EntryOffset(g, cluster);
    const std::uint16_t word = Get16(p);
    if (g.kind == FatKind::Fat16) return word;
    return (cluster & 1) ? word >> 4 : word & 0x0FFF;
}

std::uint16_t FatNext(const FatVolume& volume, std::uint16_t cluster) {
    FAT_CHECK(IsDataCluster(volume.geometry, cluster));  // past them the FAT may hold no entry
    ++volume.fatLookups;
    return FatCopyEntry(volume, 0, cluster);
}

std::uint16_t FollowLink(const FatVolume& volume, std::uint16_t cluster) {
    const std::uint16_t next = FatNext(volume, cluster);
    return IsDataCluster(volume.geometry, next) && !volume.onLoop[next] ? next : 0;
}

void FatSet(FatVolume& volume, std::uint16_t cluster, std::uint16_t value) {
    const FatGeometry& g = volume.geometry;
    const bool wasFree = FatNext(volume, cluster) == kFree && volume.holder[cluster] == 0;
    const std::uint64_t at = EntryOffset(g, cluster);
    for (std::uint32_t copy = 0; copy < g.fatCount; ++copy) {
        std::uint8_t* p = volume.bytes.data() + g.fatOffset + copy * g.fatBytes + at;
        std::uint16_t word = value;
        if (g.kind == FatKind::Fat12) {
            const std::uint16_t old = Get16(p);
            word = (cluster & 1) ? static_cast<std::uint16_t>((old & 0x000F) | (value << 4))
                                 : static_cast<std::uint16_t>((old & 0xF000) | (value & 0x0FFF));
        }
        Put16(p, word);
    }
    if (volume.fatDirtyLow == volume.fatDirtyHigh) {
        volume.fatDirtyLow = at;
        volume.fatDirtyHigh = at + 2;
    } else {
        volume.fatDirtyLow = std::min(volume.fatDirtyLow, at);
        volume.fatDirtyHigh = std::max(volume.fatDirtyHigh, at + 2);
    }
    volume.onLoop[cluster] = false;  // a link of this side's own leads out of any loop
    if (value == kFree) {
        volume.holder[cluster] = 0;
        volume.searchFrom = std::min(volume.searchFrom, cluster);
    }
    const bool isFree = value == kFree;
    if (isFree && !wasFree) ++volume.freeClusters;
    if (wasFree && !isFree) --volume.freeClusters;
}

void FatSetEnd(FatVolume& volume, std::uint16_t cluster) {
    FatSet(volume, cluster, volume.geometry.kind == FatKind::Fat12 ? kEnd12 : kEnd16);
}

void FinishFat(FatVolume& volume) {
    const FatGeometry& g = volume.geometry;
    if (volume.fatDirtyLow == volume.fatDirtyHigh) return;
    for (std::uint32_t copy = 0; copy < g.fatCount; ++copy) {
        Mirror(volume, g.fatOffset + copy * g.fatBytes + volume.fatDirtyLow,
               volume.fatDirtyHigh - volume.fatDirtyLow);
    }
    volume.fatDirtyLow = volume.fatDirtyHigh = 0;
}

std::uint32_t CountFreeClusters(const FatVolume& volume) {
    std::uint32_t count = 0;
    for (std::uint32_t c = 2; c < volume.geometry.clusterCount + 2; ++c) {
        const auto cluster = static_cast<std::uint16_t>(c);
        if (FatNext(volume, cluster) == kFree && volume.holder[cluster] == 0) ++count;
    }
    return count;
}

std::uint16_t AllocateCluster(FatVolume& volume, std::uint16_t chain) {
    if (volume.freeClusters == 0) return 0;
    const std::uint32_t last = volume.geometry.clusterCount + 2;
    for (std::uint32_t c = std::max<std::uint32_t>(volume.searchFrom, 2); c < last; ++c) {
        const auto cluster = static_cast<std::uint16_t>(c);
        // A cluster the FAT calls free may still lie in a chain whose FAT entries are damaged.
        if (FatNext(volume, cluster) != kFree || volume.holder[cluster] != 0) continue;
        FatSetEnd(volume, cluster);
        volume.holder[cluster] = chain != 0 ? chain : cluster;
        volume.searchFrom = static_cast<std::uint16_t>(c + 1);
        return cluster;
    }
    return 0;
}

void FreeChain(FatVolume& volume, std::uint16_t from, std::uint16_t chain) {
    const FatGeometry& g = volume.geometry;
    std::uint16_t cluster = from;
    // A chain never has more links than the disk has clusters.
    for (std::uint32_t steps = 0; IsDataCluster(g, cluster) && steps < g.clusterCount; ++steps) {
        if (volume.holder[cluster] != chain) break;
        const std::uint16_t next = FollowLink(volume, cluster);
        FatSet(volume, cluster, kFree);
        cluster = next;
    }
    ++volume.chainEpoch;
}

FatCode CheckOwnChain(const FatVolume& volume, std::uint16_t from, std::uint16_t chain, std::uint32_t count) {
    const FatGeometry& g = volume.geometry;
    std::uint16_t cluster = from;
    for (std::uint32_t n = 0; n < count && n < g.clusterCount && IsDataCluster(g, cluster); ++n) {
        if (volume.holder[cluster] != chain) return FatCode::CannotWrite;
        cluster = FollowLink(volume, cluster);
    }
    return FatCode::Ok;
}
