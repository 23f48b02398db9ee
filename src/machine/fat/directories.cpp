// Directories: the fixed root directory and subdirectories on cluster chains, their 32-byte
// entries, finding a name in them, free slots, paths resolved from the root down, and the
// attributes an entry carries.
#include <vector>

#include "machine/fat/fat_volume.h"

namespace {

// Both marks make a slot reusable, but only kEntryEnd also says that nothing follows, so the
// searches below test the two apart.
bool IsFree(const std::uint8_t* entry) { return entry[0] == kEntryEnd || entry[0] == kEntryDeleted; }

// An entry DOS shows: no long-name part, no volume label, neither "." nor "..".
bool IsListed(const std::uint8_t* entry) {
    const std::uint8_t attributes = entry[kEntryAttributes];
    // A long-name part (0x0F) must match as a whole value, since it is a mix of ordinary attribute
    // bits.
    if (attributes == kLongNamePart || (attributes & kFatVolumeLabel)) return false;
    return entry[kEntryName] != '.';
}

// Looks for a name among a directory's entries; the first free-for-ever slot ends the search.
FatCode FindName(const FatVolume& volume, std::uint16_t directory, const ShortName& name, std::uint64_t& where,
                 bool& found) {
    std::vector<std::uint64_t> slots;
    if (!DirectorySlots(volume, directory, slots)) return FatCode::Unreadable;
    found = false;
    for (std::uint64_t slot : slots) {
        const std::uint8_t* entry = EntryBytes(volume, slot);
        if (entry[0] == kEntryEnd) break;
        if (entry[0] == kEntryDeleted || !IsListed(entry)) continue;
        if (SameShortName(entry + kEntryName, name)) {
            where = slot;
            found = true;
            break;
        }
    }
    return FatCode::Ok;
}

}  // namespace

bool DirectorySlots(const FatVolume& volume, std::uint16_t directory, std::vector<std::uint64_t>& slots) {
    const FatGeometry& g = volume.geometry;
    slots.clear();
    if (directory == 0) {
        for (std::uint32_t i = 0; i < g.rootEntries; ++i) slots.push_back(g.rootOffset + std::uint64_t{i} * kEntryBytes);
        return true;
    }
    std::uint16_t cluster = directory;
    for (std::uint32_t steps = 0; steps < g.clusterCount && IsDataCluster(g, cluster); ++steps) {
        const std::uint64_t start = ClusterOffset(g, cluster);
        if (!LoadBytes(volume, start, g.clusterBytes)) return false;
        for (std::uint32_t at = 0; at < g.clusterBytes; at += kEntryBytes) slots.push_back(start + at);
        if (IsEndMark(g, FatNext(volume, cluster))) return true;
        cluster = FollowLink(volume, cluster);  // 0 where the chain breaks off or loops
    }
    return false;
}

FatCode FindFreeSlot(FatVolume& volume, std::uint16_t directory, std::uint64_t& where) {
    std::vector<std::uint64_t> slots;
    if (!DirectorySlots(volume, directory, slots)) return FatCode::Unreadable;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::uint8_t* entry = EntryBytes(volume, slots[i]);
        if (!IsFree(entry)) continue;
        // The end mark moves on to the next slot: whatever another tool left past it stays
        // unused, as it was.
        if (entry[0] == kEntryEnd && i + 1 < slots.size() && EntryBytes(volume, slots[i + 1])[0] != kEntryEnd) {
            StoreZeros(volume, slots[i + 1], 1);
        }
        where = slots[i];
        return FatCode::Ok;
    }
    if (directory == 0) return FatCode::Denied;  // the root directory has a fixed size
    const FatGeometry& g = volume.geometry;
    const std::uint16_t added = AllocateCluster(volume, directory);
    if (added == 0) return FatCode::Denied;
    StoreZeros(volume, ClusterOffset(g, added), g.clusterBytes);
    // The last slot lies in the directory's last cluster.
    const auto last = static_cast<std::uint16_t>(2 + (slots.back() - g.dataOffset) / g.clusterBytes);
    FatSet(volume, last, added);
    where = ClusterOffset(g, added);
    return FatCode::Ok;
}

FatCode CheckOwnDirectory(const FatVolume& volume, std::uint16_t directory) {
    if (directory == 0) return FatCode::Ok;
    return CheckOwnChain(volume, directory, directory, volume.geometry.clusterCount);
}

FatCode CheckOwnEntry(const FatVolume& volume, std::uint64_t where) {
    const FatGeometry& g = volume.geometry;
    if (where < g.dataOffset) return FatCode::Ok;  // in the root directory, which is no chain
    const std::uint16_t holder = volume.holder[2 + (where - g.dataOffset) / g.clusterBytes];
    return holder == 0 || holder == kHeldByTwo ? FatCode::CannotWrite : FatCode::Ok;
}

FatEntry EntryAt(const FatVolume& volume, std::uint64_t where) {
    const std::uint8_t* entry = EntryBytes(volume, where);
    FatEntry e;
    e.name = DisplayName(entry);
    e.attributes = entry[kEntryAttributes];
    e.size = Get32(entry + kEntrySize);
    // Date goes first to match FatStamp, although the entry stores the time before it.
    e.stamp = FatStamp{Get16(entry + kEntryDate), Get16(entry + kEntryTime)};
    e.where = where;
    return e;
}

// 0 means no cluster here but the root in DirectorySlots, so the result needs a check before it is
// used as a directory.
std::uint16_t EntryCluster(const FatVolume& volume, std::uint64_t where) {
    return Get16(EntryBytes(volume, where) + kEntryCluster);
}

void DeleteLongName(FatVolume& volume, std::uint16_t directory, std::uint64_t where) {
    // The long name of an entry stands in the slots just before it, each part carrying the
    // checksum of the short name; left behind, they would be parts of no file.
    const std::uint8_t checksum = LongNameChecksum(EntryBytes(volume, where));
    // The slot list is used rather than where - 32 because the parts may lie in an earlier cluster
    // that is not adjacent.
    std::vector<std::uint64_t> slots;
    if (!DirectorySlots(volume, directory, slots)) return;
    std::size_t index = 0;
    while (index < slots.size() && slots[index] != where) ++index;
    // Starts at the slot before the entry and stops after slot 0. For an entry in slot 5 with two
    // parts, slots 4 and 3 are marked and slot 2 ends the loop.
    while (index-- > 0) {
        std::uint8_t* part = EntryBytes(volume, slots[index]);
        // The checksum keeps the walk from running into parts that belong to another short name.
        if (part[kEntryAttributes] != kLongNamePart || IsFree(part) || part[kLongNameChecksum] != checksum) break;
        part[0] = kEntryDeleted;
        Mirror(volume, slots[index], 1);
    }
}

void DeleteEntry(FatVolume& volume, std::uint16_t directory, std::uint64_t where) {
    // Comes first, since marking the entry overwrites a byte the checksum is taken from. The
    // file's clusters are not freed here.
    DeleteLongName(volume, directory, where);
    EntryBytes(volume, where)[0] = kEntryDeleted;
    Mirror(volume, where, 1);
}

FatCode ResolvePath(const FatVolume& volume, const FatNames& parts, FatPath& out) {
    out = FatPath{};
    out.type = FatType::Directory;  // the root, until a part says otherwise
    std::uint16_t directory = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        ShortName name;
        if (!MakeShortName(parts[i], name)) return FatCode::BadPath;
        std::uint64_t where = 0;
        bool found = false;
        if (const FatCode code = FindName(volume, directory, name, where, found); code != FatCode::Ok) return code;
        out.stored.push_back(DisplayName(found ? EntryBytes(volume, where) : name.data()));
        if (last) {
            out.directory = directory;
            out.leaf = DisplayName(name.data());
            out.type = !found ? FatType::None
                       : (EntryBytes(volume, where)[kEntryAttributes] & kFatDirectory) ? FatType::Directory
                                                                                       : FatType::File;
            if (found) out.entry = EntryAt(volume, where);
            return FatCode::Ok;
        }
        if (!found || !(EntryBytes(volume, where)[kEntryAttributes] & kFatDirectory)) return FatCode::BadPath;
        directory = EntryCluster(volume, where);
        if (directory == 0) return FatCode::BadPath;  // a directory entry without its cluster
    }
    return FatCode::Ok;
}

FatCode FatImage::Resolve(const FatNames& path, FatPath& out) const {
    return ResolvePath(*volume_, path, out);
}

FatCode FatImage::List(const FatNames& directory, std::vector<FatEntry>& entries) const {
    entries.clear();
    FatPath dir;
    FatCode code = ResolvePath(*volume_, directory, dir);
    if (code == FatCode::Ok && dir.type != FatType::Directory) code = FatCode::BadPath;
    if (code != FatCode::Ok) return code;
    const std::uint16_t cluster = dir.entry.where == 0 ? 0 : EntryCluster(*volume_, dir.entry.where);
    std::vector<std::uint64_t> slots;
    if (!DirectorySlots(*volume_, cluster, slots)) return FatCode::Unreadable;
    for (std::uint64_t slot : slots) {
        const std::uint8_t* entry = EntryBytes(*volume_, slot);
        if (entry[0] == kEntryEnd) break;
        if (entry[0] != kEntryDeleted && IsListed(entry)) entries.push_back(EntryAt(*volume_, slot));
    }
    return FatCode::Ok;
}

FatCode FatImage::SetAttributes(const FatNames& path, std::uint8_t attributes) {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    FatPath found;
    if (const FatCode code = ResolvePath(v, path, found); code != FatCode::Ok) return code;
    if (found.type == FatType::None) return FatCode::FileMissing;
    if (path.empty()) return FatCode::Denied;
    const std::uint8_t now = found.entry.attributes;
    const auto wanted = static_cast<std::uint8_t>((now & ~kFatSettable) | (attributes & kFatSettable));
    if (wanted == now) return FatCode::Ok;  // nothing to change, so no private copy either
    if (const FatCode code = CheckOwnEntry(v, found.entry.where); code != FatCode::Ok) return code;
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    EntryBytes(v, found.entry.where)[kEntryAttributes] = wanted;
    Mirror(v, found.entry.where + kEntryAttributes, 1);
    return FatCode::Ok;
}
