// The bytes of a volume in memory: a diskette's read whole, a hard disk's partition read a page
// at a time from its image file as the work reaches it, and the pages a change has touched,
// which the next commit writes back.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "machine/fat/fat_volume.h"

void VolumeBytes::Adopt(std::vector<std::uint8_t> whole) {
    pages_.reset();
    loaded_.clear();
    whole_ = std::move(whole);
    data_ = whole_.data();
    size_ = whole_.size();
}

void VolumeBytes::Allocate(std::uint64_t size) {
    whole_.clear();
    whole_.shrink_to_fit();
    // Left uninitialised: the host gives the memory only to the pages that are read or written.
    pages_.reset(new std::uint8_t[std::max<std::uint64_t>(size, 1)]);
    data_ = pages_.get();
    size_ = size;
    loaded_.assign(Pages(), false);
}

bool LoadBytes(const FatVolume& volume, std::uint64_t offset, std::uint64_t count) {
    VolumeBytes& bytes = volume.bytes;
    if (bytes.Whole() || count == 0) return true;
    if (offset >= bytes.size() || count > bytes.size() - offset) return false;
    constexpr std::uint64_t kPage = VolumeBytes::kPageBytes;
    const std::uint64_t last = (offset + count - 1) / kPage;
    bool checked = false;
    for (std::uint64_t page = offset / kPage; page <= last;) {
        if (bytes.Loaded(page)) {
            ++page;
            continue;
        }
        // Bytes read now must be those of the image that the rest was read from.
        if (!checked) {
            HostFileStamp now;
            if (!FileStamp(volume.readFd, now) || now != volume.stamp) return false;
            checked = true;
        }
        std::uint64_t end = page;
        while (end <= last && !bytes.Loaded(end)) ++end;  // the run of pages not read yet
        const std::uint64_t from = page * kPage;
        const std::uint64_t to = std::min(end * kPage, bytes.size());
        if (!ReadFully(volume.readFd, bytes.data() + from, to - from, volume.place.offset + from)) return false;
        for (; page < end; ++page) bytes.SetLoaded(page);
    }
    return true;
}

bool PrepareStore(FatVolume& volume, std::uint64_t offset, std::uint64_t count) {
    VolumeBytes& bytes = volume.bytes;
    if (bytes.Whole() || count == 0) return true;
    constexpr std::uint64_t kPage = VolumeBytes::kPageBytes;
    const std::uint64_t end = offset + count;
    // A page the store fills only in part keeps the rest of its bytes: those are read first.
    if (offset % kPage != 0 && !LoadBytes(volume, offset, 1)) return false;
    if (end % kPage != 0 && end < bytes.size() && !LoadBytes(volume, end - 1, 1)) return false;
    for (std::uint64_t page = offset / kPage; page < (end + kPage - 1) / kPage; ++page) bytes.SetLoaded(page);
    return true;
}

void MarkChanged(FatVolume& volume, std::uint64_t offset, std::uint64_t count) {
    if (count == 0) return;
    constexpr std::uint64_t kPage = VolumeBytes::kPageBytes;
    for (std::uint64_t page = offset / kPage; page <= (offset + count - 1) / kPage; ++page) {
        FAT_CHECK(volume.bytes.Loaded(page));  // a change is made on bytes read from the image
        if (volume.dirty[page]) continue;
        volume.dirty[page] = true;
        volume.dirtyPages.push_back(static_cast<std::uint32_t>(page));
    }
}
