// Files and directories on the image: open, create, read and write at a position, length,
// truncate, close, delete, rename, make and remove directory. A file's length and first cluster live in
// its directory entry only, so every open of the same file sees every change at once.
#include <algorithm>
#include <cstring>

#include "machine/fat/fat_volume.h"

namespace {

// Rounds up, so 0 bytes need 0 clusters and a part-filled cluster counts as one: with 2048-byte
// clusters, 4096 bytes give 2 and 4097 give 3. The sum is made in 64 bits, as Write passes an end
// that may lie past 32 bits.
std::uint32_t ClustersFor(const FatGeometry& g, std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes + g.clusterBytes - 1) / g.clusterBytes);
}

// The cluster that holds the index-th cluster of a file, walking from where the last access
// of this open file left off when that lies on the way; false when the chain breaks off, runs
// into a loop or is shorter first. No chain has more clusters than the disk.
bool ClusterOfFile(const FatVolume& volume, OpenRecord& record, std::uint32_t index, std::uint16_t& cluster) {
    const FatGeometry& g = volume.geometry;
    // This bound also keeps the walk below under clusterCount steps, whatever the links hold.
    if (index >= g.clusterCount) return false;
    std::uint32_t at = 0;
    std::uint16_t c = EntryCluster(volume, record.where);
    // The hint counts only while chainEpoch is the one it was stored under, and only for an index
    // at or past its own, as links lead forward only. With a hint at index 5, index 7 takes two
    // links; index 3 starts at the entry's first cluster and takes three. A hintCluster of 0 means
    // there is no hint.
    if (record.hintCluster != 0 && record.hintEpoch == volume.chainEpoch && record.hintIndex <= index && c != 0) {
        at = record.hintIndex;
        c = record.hintCluster;
    }
    if (!IsDataCluster(g, c)) return false;
    for (; at < index; ++at) {
        c = FollowLink(volume, c);
        if (c == 0) return false;
    }
    // Reached only after a complete walk, so a failed lookup leaves the earlier hint as it was.
    record.hintIndex = index;
    record.hintCluster = c;
    record.hintEpoch = volume.chainEpoch;
    cluster = c;
    return true;
}

// Ok, or the fault a change would meet in the clusters from index first to last of a file:
// Unreadable where its chain breaks off, CannotWrite where another entry's chain holds one of
// them too.
FatCode CheckOwnClusters(const FatVolume& volume, OpenRecord& record, std::uint32_t first, std::uint32_t last) {
    // A chain is known by its first cluster: holder gives, for a cluster, the first cluster of the
    // chain it is held by. The range is inclusive, so a caller with nothing to check must not call
    // at all.
    const std::uint16_t chain = EntryCluster(volume, record.where);
    for (std::uint32_t index = first; index <= last; ++index) {
        std::uint16_t cluster = 0;
        if (!ClusterOfFile(volume, record, index, cluster)) return FatCode::Unreadable;
        if (volume.holder[cluster] != chain) return FatCode::CannotWrite;
    }
    return FatCode::Ok;
}

// Copies bytes between a buffer and the file's clusters, from one byte position to another.
template <typename Step>
bool WalkBytes(const FatVolume& volume, OpenRecord& record, std::uint64_t from, std::uint64_t to, Step step) {
    const std::uint32_t size = volume.geometry.clusterBytes;
    // An empty range does nothing and returns true. When a later cluster can't be found, the steps
    // already run stay done, so a caller must not take false to mean that no byte was moved.
    for (std::uint64_t at = from; at < to;) {
        std::uint16_t cluster = 0;
        if (!ClusterOfFile(volume, record, static_cast<std::uint32_t>(at / size), cluster)) return false;
        const std::uint32_t within = static_cast<std::uint32_t>(at % size);
        // Each step stops at the cluster's end or at the range's end, as neighbours in the file
        // need not be neighbours on the disk. From 3000 to 5000 with 2048-byte clusters: first
        // 1096 bytes at 952 within cluster index 1, then 904 bytes at the start of index 2. The
        // step gets the place on the image, the offset from the start of the range, and the count.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size - within, to - at));
        step(ClusterOffset(volume.geometry, cluster) + within, at - from, count);
        at += count;
    }
    return true;
}

// Changes the entry's bytes only. The caller passes the entry to Mirror once its last change to it
// is made.
void StampEntry(FatVolume& volume, std::uint64_t where, FatStamp stamp) {
    std::uint8_t* entry = EntryBytes(volume, where);
    Put16(entry + kEntryTime, stamp.time);
    Put16(entry + kEntryDate, stamp.date);
}

// Writes a fresh entry into a free slot.
void NewEntry(FatVolume& volume, std::uint64_t where, const ShortName& name, std::uint8_t attributes,
              std::uint16_t cluster, FatStamp stamp) {
    std::uint8_t* entry = EntryBytes(volume, where);
    // Clearing the whole slot first removes what an earlier entry left there and sets the length
    // to 0.
    std::memset(entry, 0, kEntryBytes);
    std::memcpy(entry + kEntryName, name.data(), name.size());
    entry[kEntryAttributes] = attributes;
    Put16(entry + kEntryCluster, cluster);
    StampEntry(volume, where, stamp);
    Mirror(volume, where, kEntryBytes);
}

// Frees the clusters past length and sets the entry's length: Ok, CannotWrite when another
// chain holds one of them too, Unreadable when the chain breaks off before the length (nothing
// is changed then).
FatCode CutFile(FatVolume& volume, OpenRecord& record, std::uint32_t length) {
    // Expects a length no greater than the entry's present one; otherwise have - keep + 1 below
    // would count wrongly. Truncate returns early for such lengths and Create passes 0. The entry
    // is not mirrored here, as both callers still stamp it.
    std::uint8_t* entry = EntryBytes(volume, record.where);
    const std::uint32_t keep = ClustersFor(volume.geometry, length);
    const std::uint32_t have = ClustersFor(volume.geometry, Get32(entry + kEntrySize));
    const std::uint16_t first = Get16(entry + kEntryCluster);
    if (keep == 0) {
        // An entry of length 0 may still name a cluster, so at least one is checked where have
        // alone would be 0.
        const FatCode code = CheckOwnChain(volume, first, first, std::max<std::uint32_t>(have, 1));
        if (code != FatCode::Ok) return code;
        FreeChain(volume, first, first);
        Put16(entry + kEntryCluster, 0);
    } else if (first != 0) {
        std::uint16_t last = 0;
        // The last cluster that stays has index keep - 1. Cutting 10000 bytes to 3000 with
        // 2048-byte clusters gives have 5 and keep 2: index 1 becomes the end and indexes 2 to 4
        // are freed. The check below covers 5 - 2 + 1 = 4 clusters, the new last one included,
        // because its link changes too.
        if (!ClusterOfFile(volume, record, keep - 1, last)) return FatCode::Unreadable;
        // Must be read before FatSetEnd, which overwrites the only link to the clusters to be
        // freed.
        const std::uint16_t rest = FollowLink(volume, last);
        if (const FatCode code = CheckOwnChain(volume, last, first, have - keep + 1); code != FatCode::Ok) return code;
        FatSetEnd(volume, last);
        if (rest != 0) FreeChain(volume, rest, first);
    }
    Put32(entry + kEntrySize, length);
    return FatCode::Ok;
}

// The position of its entry is what identifies a file here, so any handle on the same entry
// counts, however it was opened.
bool IsOpen(const FatVolume& volume, std::uint64_t where) {
    return std::any_of(volume.open.begin(), volume.open.end(),
                       [&](const auto& item) { return item.second.where == where; });
}

// Each open gets a record of its own, with its own hint, even when the file is open already; the
// records share only the entry position.
FatFile NewHandle(FatVolume& volume, std::uint64_t where) {
    const std::uint32_t id = volume.nextFileId++;
    volume.open[id] = OpenRecord{where};
    return FatFile{id};
}

}  // namespace

// Packs the date as 7 bits of years since 1980, 4 of month and 5 of day, and the time as 5 bits of
// hour, 6 of minute and 5 of two-second steps. 15 June 1995 gives (15 << 9) | (6 << 5) | 15 =
// 7887, and 13:45:31 gives 28079, which reads back as 13:45:30. Expects years 1980 to 2107 and
// ordinary calendar and clock values, as a larger one would spill into the neighbouring bits.
FatStamp MakeFatStamp(int year, int month, int day, int hour, int minute, int second) {
    return FatStamp{static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day),
                    static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

FatKind FatImage::Kind() const { return volume_->geometry.kind; }
std::uint32_t FatImage::ClusterBytes() const { return volume_->geometry.clusterBytes; }
std::uint64_t FatImage::FreeBytes() const {
    return std::uint64_t{volume_->freeClusters} * volume_->geometry.clusterBytes;
}

FatCode FatImage::Open(const FatNames& path, FatAccess access, FatFile& file) {
    // Cleared first, so that after a failure the caller does not go on with a handle left from
    // before.
    file = FatFile{};
    FatPath found;
    if (const FatCode code = ResolvePath(*volume_, path, found); code != FatCode::Ok) return code;
    if (found.type == FatType::None) return FatCode::FileMissing;
    if (found.type == FatType::Directory) return FatCode::Denied;
    if (access == FatAccess::Write && (found.entry.attributes & kFatReadOnly)) return FatCode::Denied;
    file = NewHandle(*volume_, found.entry.where);
    return FatCode::Ok;
}

// A file that exists is emptied within its present entry, so handles already open on it stay valid
// and see length 0. A missing one gets a new entry in the directory the path leads to.
FatCode FatImage::Create(const FatNames& path, FatStamp stamp, FatFile& file) {
    file = FatFile{};
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    FatPath found;
    if (const FatCode code = ResolvePath(v, path, found); code != FatCode::Ok) return code;
    if (found.type == FatType::Directory) return FatCode::Denied;
    if (found.type == FatType::File && (found.entry.attributes & kFatReadOnly)) return FatCode::Denied;
    if (const FatCode code = CheckOwnDirectory(v, found.directory); code != FatCode::Ok) return code;
    if (found.type == FatType::File) {
        const std::uint16_t first = EntryCluster(v, found.entry.where);
        const std::uint32_t clusters = ClustersFor(v.geometry, found.entry.size);
        // Checked before PrepareChange, so that a file whose clusters can't be freed is refused
        // while it is still whole.
        const FatCode code = CheckOwnChain(v, first, first, std::max<std::uint32_t>(clusters, 1));
        if (code != FatCode::Ok) return code;
    }
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    std::uint64_t where = found.entry.where;
    if (found.type == FatType::File) {
        // CutFile works on an open record, and the new handle does not exist yet, so a temporary
        // one stands in.
        OpenRecord record{where};
        // The result can go unread: the same check on the same chain has passed above, and a cut
        // to 0 has no other way to fail.
        CutFile(v, record, 0);
        EntryBytes(v, where)[kEntryAttributes] |= kFatArchive;
        StampEntry(v, where, stamp);
        Mirror(v, where, kEntryBytes);
    } else {
        if (const FatCode code = FindFreeSlot(v, found.directory, where); code != FatCode::Ok) {
            // The change was begun by PrepareChange, so it is finished on this way out too.
            FinishFat(v);
            return code;
        }
        ShortName name;
        MakeShortName(found.leaf, name);
        // A new file starts without a cluster; Write gives it the first one when there are bytes
        // to hold.
        NewEntry(v, where, name, kFatArchive, 0, stamp);
    }
    FinishFat(v);
    file = NewHandle(v, where);
    return FatCode::Ok;
}

FatCode FatImage::Read(FatFile file, std::uint32_t position, void* buffer, std::uint32_t count,
                       std::uint32_t& done) const {
    done = 0;
    const auto it = volume_->open.find(file.id);
    if (it == volume_->open.end()) return FatCode::NotOpen;
    // The record's hint moves during a read, although the method is const, so calls on one handle
    // must not overlap.
    OpenRecord& record = it->second;
    const std::uint32_t size = Get32(EntryBytes(*volume_, record.where) + kEntrySize);
    // Reading at or past the end is no error: the caller sees Ok with done at 0.
    if (position >= size) return FatCode::Ok;
    // The sum is made in 64 bits, as position + count can pass the 32-bit range. With size 5000,
    // position 4000 and count 3000, the end is 5000 and done becomes 1000.
    const std::uint64_t end = std::min<std::uint64_t>(size, std::uint64_t{position} + count);
    auto* out = static_cast<std::uint8_t*>(buffer);
    bool read = true;
    const bool whole = WalkBytes(*volume_, record, position, end, [&](std::uint64_t at, std::uint64_t from, std::size_t n) {
        // After the first load that fails, the remaining pieces are neither loaded nor copied.
        // Pieces before it are in the buffer already, yet done stays 0, so the buffer's contents
        // count only with Ok.
        read = read && LoadBytes(*volume_, at, n);
        if (read) std::memcpy(out + from, volume_->bytes.data() + at, n);
    });
    if (!whole || !read) return FatCode::Unreadable;
    done = static_cast<std::uint32_t>(end - position);
    return FatCode::Ok;
}

FatCode FatImage::Write(FatFile file, std::uint32_t position, const void* buffer, std::uint32_t count,
                        FatStamp stamp, std::uint32_t& done) {
    done = 0;
    FatVolume& v = *volume_;
    const FatGeometry& g = v.geometry;
    const auto it = v.open.find(file.id);
    if (it == v.open.end()) return FatCode::NotOpen;
    if (count == 0) return FatCode::Ok;
    const ChangeGuard changing(v);
    OpenRecord& record = it->second;
    std::uint8_t* entry = EntryBytes(v, record.where);
    const std::uint32_t size = Get32(entry + kEntrySize);
    std::uint64_t end = std::uint64_t{position} + count;
    const std::uint32_t have = ClustersFor(g, size);
    // Never less than have: a write inside the file gives no clusters back.
    std::uint32_t need = std::max(have, ClustersFor(g, end));
    if (need > have + v.freeClusters) {
        // The disk is full: the write takes what the free clusters hold, as DOS does.
        need = have + v.freeClusters;
        // Size 3000 in 2048-byte clusters has 2. Writing 5000 bytes at 3000 needs 4; with one
        // cluster free, need becomes 3, end drops from 8000 to 6144, and done will be 3144. The
        // caller must therefore compare done with count, as a short write is also Ok.
        end = std::min<std::uint64_t>(end, std::uint64_t{need} * g.clusterBytes);
        // Not one byte would fit at position, so nothing is changed, not even the zeros between
        // the old end and position.
        if (end <= position) return FatCode::Ok;
    }
    // The clusters it writes into, and the last one when the chain grows, must be the file's
    // own: where the chain breaks off the file reads no further, and a cluster held by another
    // entry's chain too would change that file.
    if (const FatCode code = CheckOwnEntry(v, record.where); code != FatCode::Ok) return code;
    // Starts at the old end when position lies past it, since the gap is written too. With size
    // 5000, position 9000, count 1000 and 2048-byte clusters, the range runs from index 2 to one
    // past 2: the only cluster the file already has that is touched.
    std::uint32_t touchedFrom = std::min<std::uint64_t>(position, size) / g.clusterBytes;
    std::uint32_t touchedTo = std::min(have, ClustersFor(g, end));  // one past the last
    if (need > have && have > 0) {
        // Growing changes the link of the last cluster even when none of its bytes change. A file
        // of exactly 4096 bytes being appended to gives touchedFrom 2 and have 2, which would
        // leave index 1 unchecked.
        touchedFrom = std::min(touchedFrom, have - 1);
        touchedTo = have;
    }
    // The range is empty for a file without clusters, where touchedTo - 1 would wrap around.
    if (touchedFrom < touchedTo) {
        const FatCode code = CheckOwnClusters(v, record, touchedFrom, touchedTo - 1);
        if (code != FatCode::Ok) return code;
    }
    // An empty file may still name a cluster (another tool's leftover): it goes before the
    // file gets clusters of its own.
    const std::uint16_t leftover = have == 0 ? Get16(entry + kEntryCluster) : 0;
    if (const FatCode code = CheckOwnChain(v, leftover, leftover, 1); code != FatCode::Ok) return code;
    // The byte count covers the zeros as well: size 5000 and a write from 9000 to 10000 give 5000.
    const FatCode prepared = PrepareChange(v, end - std::min<std::uint64_t>(position, size));
    if (prepared != FatCode::Ok) return prepared;
    if (leftover != 0) {
        FreeChain(v, leftover, leftover);
        Put16(entry + kEntryCluster, 0);
    }
    if (need > have) {
        std::uint16_t last = 0;
        if (have > 0 && !ClusterOfFile(v, record, have - 1, last)) return FatCode::Unreadable;
        for (std::uint32_t n = have; n < need; ++n) {
            // The first cluster is read from the entry again on each pass: it is 0 for the first
            // cluster of an empty file and names the chain from then on. There are enough free
            // clusters for the loop, as need was held to have + freeClusters.
            const std::uint16_t added = AllocateCluster(v, Get16(entry + kEntryCluster));
            // Here 0 means that the file has no cluster yet, so the new one goes into the entry
            // instead of into a link.
            if (last == 0) {
                Put16(entry + kEntryCluster, added);
            } else {
                FatSet(v, last, added);
            }
            last = added;
        }
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    bool whole = true;
    // Without this, old disk contents between the former end and position would become part of the
    // file. It starts at the exact length, not at a cluster boundary, because bytes past the
    // length in the last cluster are never cleared when a file is written or cut.
    if (position > size) {
        whole = WalkBytes(v, record, size, position,
                          [&](std::uint64_t at, std::uint64_t, std::size_t n) { StoreZeros(v, at, n); });
    }
    whole = whole && WalkBytes(v, record, position, end, [&](std::uint64_t at, std::uint64_t from, std::size_t n) {
        StoreBytes(v, at, in + from, n);
    });
    // A write that ends inside the file keeps the length: size 5000 and an end of 3000 leave 5000.
    Put32(entry + kEntrySize, static_cast<std::uint32_t>(std::max<std::uint64_t>(size, end)));
    entry[kEntryAttributes] |= kFatArchive;
    StampEntry(v, record.where, stamp);
    Mirror(v, record.where, kEntryBytes);
    FinishFat(v);
    // The entry and the table are completed before either failure is reported, so an error from
    // here on does not mean that the file is unchanged; done is still 0.
    if (!whole) return FatCode::Unreadable;
    if (v.unreadable) return FatCode::CannotWrite;  // a page it filled in part could not be read
    done = static_cast<std::uint32_t>(end - position);
    return FatCode::Ok;
}

FatCode FatImage::Length(FatFile file, std::uint32_t& length) const {
    length = 0;
    const auto it = volume_->open.find(file.id);
    if (it == volume_->open.end()) return FatCode::NotOpen;
    length = Get32(EntryBytes(*volume_, it->second.where) + kEntrySize);
    return FatCode::Ok;
}

FatCode FatImage::Truncate(FatFile file, std::uint32_t length, FatStamp stamp) {
    FatVolume& v = *volume_;
    const auto it = v.open.find(file.id);
    if (it == v.open.end()) return FatCode::NotOpen;
    OpenRecord& record = it->second;
    // Only shortens: an equal or greater length is Ok and leaves even the stamp alone.
    if (length >= Get32(EntryBytes(v, record.where) + kEntrySize)) return FatCode::Ok;
    const ChangeGuard changing(v);
    if (const FatCode code = CheckOwnEntry(v, record.where); code != FatCode::Ok) return code;
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    const FatCode code = CutFile(v, record, length);
    if (code != FatCode::Ok) return code;
    StampEntry(v, record.where, stamp);
    Mirror(v, record.where, kEntryBytes);
    FinishFat(v);
    return FatCode::Ok;
}

// Nothing is written on closing, as Write and Truncate complete the entry themselves. The caller's
// handle is cleared even when it was not known.
FatCode FatImage::Close(FatFile& file) {
    const bool known = volume_->open.erase(file.id) == 1;
    file = FatFile{};
    return known ? FatCode::Ok : FatCode::NotOpen;
}

FatCode FatImage::Delete(const FatNames& path) {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    FatPath found;
    if (const FatCode code = ResolvePath(v, path, found); code != FatCode::Ok) return code;
    if (found.type == FatType::None) return FatCode::FileMissing;
    if (found.type == FatType::Directory || (found.entry.attributes & kFatReadOnly)) return FatCode::Denied;
    // Its clusters could go to another file while this one still writes into them.
    if (IsOpen(v, found.entry.where)) return FatCode::Denied;
    // Taken from the entry while it still stands. All the checks come before the first change, so
    // a refused delete leaves both the entry and the chain whole.
    const std::uint16_t first = EntryCluster(v, found.entry.where);
    const std::uint32_t clusters = std::max<std::uint32_t>(ClustersFor(v.geometry, found.entry.size), 1);
    if (const FatCode code = CheckOwnDirectory(v, found.directory); code != FatCode::Ok) return code;
    if (const FatCode code = CheckOwnChain(v, first, first, clusters); code != FatCode::Ok) return code;
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    FreeChain(v, first, first);
    DeleteEntry(v, found.directory, found.entry.where);
    FinishFat(v);
    return FatCode::Ok;
}

FatCode FatImage::Rename(const FatNames& from, const FatNames& to) {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    FatPath source, target;
    if (const FatCode code = ResolvePath(v, from, source); code != FatCode::Ok) return code;
    if (source.type == FatType::None) return FatCode::FileMissing;
    if (const FatCode code = ResolvePath(v, to, target); code != FatCode::Ok) return code;
    // Directories are not renamed, and a target that exists is never replaced, not even when it is
    // the source itself.
    if (source.type == FatType::Directory || target.type != FatType::None) return FatCode::Denied;
    if (const FatCode code = CheckOwnDirectory(v, source.directory); code != FatCode::Ok) return code;
    if (const FatCode code = CheckOwnDirectory(v, target.directory); code != FatCode::Ok) return code;
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    ShortName name;
    MakeShortName(target.leaf, name);
    const std::uint64_t old = source.entry.where;
    std::uint64_t where = old;
    if (target.directory != source.directory) {
        if (const FatCode code = FindFreeSlot(v, target.directory, where); code != FatCode::Ok) {
            FinishFat(v);
            return code;
        }
        // The whole entry moves, so cluster, length, attributes and stamp go along and the data
        // stays where it is. It must be copied before DeleteEntry changes the old slot.
        std::memcpy(EntryBytes(v, where), EntryBytes(v, old), kEntryBytes);
        DeleteEntry(v, source.directory, old);
        // Open handles find the file through its entry's position. Left on the old slot, they
        // would work on a deleted entry, or on another file once the slot is used again.
        for (auto& [id, record] : v.open) {
            if (record.where == old) record.where = where;  // the file's entry has moved
        }
    } else {
        // The entry stays in its slot, but a long name stored with it would still show the old
        // name.
        DeleteLongName(v, source.directory, old);
    }
    std::uint8_t* entry = EntryBytes(v, where);
    std::memcpy(entry + kEntryName, name.data(), name.size());
    entry[kEntryCaseFlags] = 0;  // the new name is in upper case as it stands
    Mirror(v, where, kEntryBytes);
    FinishFat(v);
    return FatCode::Ok;
}

FatCode FatImage::MakeDir(const FatNames& path, FatStamp stamp) {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    const FatGeometry& g = v.geometry;
    FatPath found;
    if (const FatCode code = ResolvePath(v, path, found); code != FatCode::Ok) return code;
    if (found.type != FatType::None) return FatCode::Denied;
    if (const FatCode code = CheckOwnDirectory(v, found.directory); code != FatCode::Ok) return code;
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    const std::uint16_t cluster = AllocateCluster(v, 0);
    if (cluster == 0) return FatCode::Denied;
    std::uint64_t where = 0;
    if (const FatCode code = FindFreeSlot(v, found.directory, where); code != FatCode::Ok) {
        // The cluster was taken before a slot was found, and no entry names it yet, so its link is
        // set back to 0, the mark of a free cluster.
        FatSet(v, cluster, 0);
        FinishFat(v);
        return code;
    }
    const std::uint64_t start = ClusterOffset(g, cluster);
    // Must come before the two entries below, which it would wipe out. The zeros also mark the end
    // of the directory after them; old contents would be taken for entries.
    StoreZeros(v, start, g.clusterBytes);
    ShortName dot, dotDot;
    dot.fill(' ');
    dot[0] = '.';
    dotDot = dot;
    dotDot[1] = '.';
    // The "." entry names the new directory's own cluster and ".." that of its parent. RemoveDir
    // relies on these two taking the first two slots.
    NewEntry(v, start, dot, kFatDirectory, cluster, stamp);
    NewEntry(v, start + kEntryBytes, dotDot, kFatDirectory, found.directory, stamp);
    ShortName name;
    MakeShortName(found.leaf, name);
    // The entry in the parent comes last, when the directory it leads to is already complete.
    NewEntry(v, where, name, kFatDirectory, cluster, stamp);
    FinishFat(v);
    return FatCode::Ok;
}

FatCode FatImage::RemoveDir(const FatNames& path) {
    FatVolume& v = *volume_;
    const ChangeGuard changing(v);
    FatPath found;
    if (const FatCode code = ResolvePath(v, path, found); code != FatCode::Ok) return code;
    if (found.type != FatType::Directory) return FatCode::BadPath;
    // An empty path is the root, which has no entry of its own to delete, so it must be refused
    // before the entry is looked at.
    if (path.empty()) return FatCode::Denied;
    const std::uint16_t cluster = EntryCluster(v, found.entry.where);
    std::vector<std::uint64_t> slots;
    if (!DirectorySlots(v, cluster, slots)) return FatCode::Unreadable;
    // Deleted slots don't count as contents, and nothing after the end mark is in use. A directory
    // that passes holds no open file either: Delete refuses open files, and Rename takes their
    // records along.
    for (std::size_t i = 2; i < slots.size(); ++i) {  // past "." and ".."
        const std::uint8_t first = EntryBytes(v, slots[i])[0];
        if (first == kEntryEnd) break;
        if (first != kEntryDeleted) return FatCode::Denied;
    }
    if (const FatCode code = CheckOwnDirectory(v, found.directory); code != FatCode::Ok) return code;
    // The directory's own chain is checked as well as its parent's, since its clusters are freed
    // while the parent only loses an entry.
    if (const FatCode code = CheckOwnDirectory(v, cluster); code != FatCode::Ok) return code;
    if (const FatCode code = PrepareChange(v); code != FatCode::Ok) return code;
    FreeChain(v, cluster, cluster);
    DeleteEntry(v, found.directory, found.entry.where);
    FinishFat(v);
    return FatCode::Ok;
}
