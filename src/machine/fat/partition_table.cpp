// The partition table of a hard-disk image (its master boot record): which of the four primary
// partitions is the volume, where it lies, and the disk's geometry as the table's cylinder, head
// and sector numbers tell it. The table is outside input like the rest of the image: every
// entry is checked against the file before anything of it is used.
#include <algorithm>
#include <cstdint>
#include <string>

#include "machine/fat/fat_volume.h"

namespace {

// The partition types of FAT12 and FAT16 volumes DOS reads.
constexpr std::uint8_t kFatTypes[] = {0x01, 0x04, 0x06, 0x0E};
constexpr std::uint8_t kActive = 0x80;
constexpr std::uint8_t kProtective = 0xEE;  // the whole disk is a GUID partition table's
constexpr std::uint8_t kExtended[] = {0x05, 0x0F, 0x85};

// Geometries no table tells: DOS's usual translation of a disk below 504 MB.
constexpr std::uint32_t kUsualSectorsPerTrack = 63;
constexpr std::uint32_t kUsualHeads = 16;
constexpr std::uint32_t kMostSectorsPerTrack = 63;
constexpr std::uint32_t kMostHeads = 255;
constexpr std::uint32_t kMostCylinders = 1023;  // a cylinder number at this limit says "further"

const std::uint8_t* Entry(const std::uint8_t* sector, unsigned index) {
    return sector + kMbrTable + index * kMbrEntryBytes;
}

bool Used(const std::uint8_t* entry) { return entry[kMbrEntryType] != 0 && Get32(entry + kMbrEntrySectors) != 0; }

template <std::size_t N>
bool OneOf(std::uint8_t type, const std::uint8_t (&types)[N]) {
    for (std::uint8_t t : types) {
        if (t == type) return true;
    }
    return false;
}

std::string Hex(std::uint8_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[value >> 4], kDigits[value & 15]};
}

std::string What(std::uint8_t type) {
    if (type == 0x0B || type == 0x0C) return "a FAT32 partition";
    if (type == 0x07) return "an NTFS or exFAT partition";
    if (type == 0x83) return "a Linux partition";
    if (OneOf(type, kExtended)) return "an extended partition, whose logical drives are not read";
    return "no FAT12 or FAT16 partition";
}

// A cylinder, head and sector address of the table.
struct Chs {
    std::uint32_t cylinder, head, sector;
};

Chs ReadChs(const std::uint8_t* p) {
    return Chs{static_cast<std::uint32_t>(p[2] | ((p[1] & 0xC0) << 2)), p[0], static_cast<std::uint32_t>(p[1] & 0x3F)};
}

// Whether an address names the sector lba on a disk of that geometry.
bool Names(const Chs& chs, std::uint64_t lba, std::uint32_t heads, std::uint32_t sectors) {
    if (chs.sector == 0 || chs.sector > sectors || chs.head >= heads) return false;
    return (std::uint64_t{chs.cylinder} * heads + chs.head) * sectors + chs.sector - 1 == lba;
}

}  // namespace

bool HoldsPartitionTable(const std::uint8_t* sector) {
    if (sector[kMbrSignature] != 0x55 || sector[kMbrSignature + 1] != 0xAA) return false;
    bool any = false;
    for (unsigned i = 0; i < kMbrEntries; ++i) {
        const std::uint8_t status = Entry(sector, i)[kMbrEntryStatus];
        if (status != 0 && status != kActive) return false;
        any = any || Used(Entry(sector, i));
    }
    return any;
}

bool FindPartition(const std::uint8_t* sector, std::uint64_t fileBytes, unsigned wanted, FatDiskPlace& place,
                   std::string& reason) {
    const std::uint64_t fileSectors = fileBytes / kSectorBytes;
    int chosen = -1;
    int first = -1;
    std::string other;  // what the first entry that is no FAT partition holds
    for (unsigned i = 0; i < kMbrEntries; ++i) {
        const std::uint8_t* entry = Entry(sector, i);
        if (!Used(entry)) continue;
        if (first < 0) first = static_cast<int>(i);
        const std::uint8_t type = entry[kMbrEntryType];
        if (type == kProtective) {
            reason = "it has a GUID partition table (type EE), which DOS does not read";
            return false;
        }
        const std::string name = "partition " + std::to_string(i + 1);
        const std::uint64_t start = Get32(entry + kMbrEntryStart);
        const std::uint64_t sectors = Get32(entry + kMbrEntrySectors);
        const bool fat = OneOf(type, kFatTypes);
        if ((wanted == 0 && fat) || wanted == i + 1) {
            if (!fat) {
                reason = name + " is " + What(type) + " (type " + Hex(type) + ")";
                return false;
            }
            if (start == 0) {
                reason = name + " starts at the partition table itself";
                return false;
            }
            if (start + sectors > fileSectors) {
                reason = name + " reaches past the end of the image (sector " + std::to_string(start + sectors) +
                         " of " + std::to_string(fileSectors) + ")";
                return false;
            }
            if (chosen < 0) chosen = static_cast<int>(i);
        } else if (other.empty() && !fat) {
            other = "; partition " + std::to_string(i + 1) + " is " + What(type) + " (type " + Hex(type) + ")";
        }
    }
    if (chosen < 0) {
        reason = wanted != 0 ? "partition " + std::to_string(wanted) + " is empty"
                             : "its partition table holds no FAT12 or FAT16 primary partition (types 01, 04, 06, 0E)" +
                                   other;
        return false;
    }
    const std::uint8_t* entry = Entry(sector, static_cast<unsigned>(chosen));
    place = FatDiskPlace{};
    place.partition = static_cast<unsigned>(chosen) + 1;
    place.firstInTable = chosen == first;
    place.type = entry[kMbrEntryType];
    place.fileBytes = fileBytes;
    place.offset = std::uint64_t{Get32(entry + kMbrEntryStart)} * kSectorBytes;
    place.bytes = std::uint64_t{Get32(entry + kMbrEntrySectors)} * kSectorBytes;
    return true;
}

void TellGeometry(const std::uint8_t* sector, const std::uint8_t* boot, FatDiskPlace& place) {
    std::uint32_t heads = 0;
    std::uint32_t sectors = 0;
    if (place.partition != 0) {
        // The geometry under which the chosen entry's first and last addresses name its first and
        // last sectors, where the table gives them (an address at the cylinder limit gives none).
        const std::uint8_t* entry = Entry(sector, place.partition - 1);
        const Chs firstChs = ReadChs(entry + kMbrEntryFirstChs);
        const Chs lastChs = ReadChs(entry + kMbrEntryLastChs);
        const std::uint64_t firstLba = place.offset / kSectorBytes;
        const std::uint64_t lastLba = firstLba + place.bytes / kSectorBytes - 1;
        const bool firstTold = firstChs.cylinder < kMostCylinders;
        const bool lastTold = lastChs.cylinder < kMostCylinders;
        for (std::uint32_t s = kMostSectorsPerTrack; s >= 1 && heads == 0 && (firstTold || lastTold); --s) {
            for (std::uint32_t h = kMostHeads; h >= 1; --h) {
                if ((!firstTold || Names(firstChs, firstLba, h, s)) && (!lastTold || Names(lastChs, lastLba, h, s))) {
                    heads = h;
                    sectors = s;
                    break;
                }
            }
        }
    }
    if (heads == 0) {
        const std::uint32_t bootSectors = Get16(boot + kBootSectorsPerTrack);
        const std::uint32_t bootHeads = Get16(boot + kBootHeads);
        if (bootSectors >= 1 && bootSectors <= kMostSectorsPerTrack && bootHeads >= 1 && bootHeads <= kMostHeads) {
            heads = bootHeads;
            sectors = bootSectors;
        } else {
            heads = kUsualHeads;
            sectors = kUsualSectorsPerTrack;
        }
    }
    place.heads = heads;
    place.sectorsPerTrack = sectors;
    const std::uint64_t cylinderBytes = std::uint64_t{heads} * sectors * kSectorBytes;
    place.cylinders = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((place.fileBytes + cylinderBytes - 1) / cylinderBytes, UINT32_MAX));
}
