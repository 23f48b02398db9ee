// Damage written into a FAT12 or FAT16 image by hand, as a broken disk or a careless tool leaves
// it: the size and first cluster of an entry in the root directory, and FAT entries in every FAT
// copy. The image is a string of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fatpatch {

inline std::uint32_t Get(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

inline void Put(std::string& bytes, std::size_t at, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Where the boot sector puts things.
struct Layout {
    std::size_t fatOffset, fatBytes, fatCount, rootOffset, rootEntries, dataOffset, clusterBytes;
    std::uint32_t clusterCount;
    bool fat16;
};

inline Layout LayoutOf(const std::string& bytes) {
    const std::size_t sector = Get(bytes, 11, 2);
    Layout l{};
    l.fatOffset = Get(bytes, 14, 2) * sector;
    l.fatCount = static_cast<std::uint8_t>(bytes[16]);
    l.rootEntries = Get(bytes, 17, 2);
    l.fatBytes = Get(bytes, 22, 2) * sector;
    l.rootOffset = l.fatOffset + l.fatCount * l.fatBytes;
    l.dataOffset = l.rootOffset + (l.rootEntries * 32 + sector - 1) / sector * sector;
    l.clusterBytes = sector * static_cast<std::uint8_t>(bytes[13]);
    const std::size_t total = Get(bytes, 19, 2) != 0 ? Get(bytes, 19, 2) : Get(bytes, 32, 4);
    l.clusterCount = static_cast<std::uint32_t>((total * sector - l.dataOffset) / l.clusterBytes);
    l.fat16 = l.clusterCount >= 4085;
    return l;
}

// The offset of the root directory's entry "NAME    EXT" for "NAME.EXT"; npos when there is none.
inline std::size_t RootEntry(const std::string& bytes, const std::string& name) {
    const Layout l = LayoutOf(bytes);
    const std::size_t dot = name.find('.');
    std::string stored = name.substr(0, dot);
    stored.resize(8, ' ');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    extension.resize(3, ' ');
    stored += extension;
    for (std::size_t i = 0; i < l.rootEntries; ++i) {
        const std::size_t at = l.rootOffset + i * 32;
        if (bytes.compare(at, 11, stored) == 0) return at;
    }
    return std::string::npos;
}

inline std::uint16_t FirstCluster(const std::string& bytes, std::size_t entry) {
    return static_cast<std::uint16_t>(Get(bytes, entry + 26, 2));
}
inline void SetFirstCluster(std::string& bytes, std::size_t entry, std::uint16_t cluster) {
    Put(bytes, entry + 26, 2, cluster);
}
inline void SetSize(std::string& bytes, std::size_t entry, std::uint32_t size) { Put(bytes, entry + 28, 4, size); }

inline std::uint16_t GetFat(const std::string& bytes, std::uint16_t cluster) {
    const Layout l = LayoutOf(bytes);
    if (l.fat16) return static_cast<std::uint16_t>(Get(bytes, l.fatOffset + cluster * 2u, 2));
    const std::uint32_t word = Get(bytes, l.fatOffset + cluster + cluster / 2, 2);
    return static_cast<std::uint16_t>((cluster & 1) ? word >> 4 : word & 0x0FFF);
}

// Sets a cluster's entry in every FAT copy alike (copies 0 to copies - 1, all when copies is 0).
inline void SetFat(std::string& bytes, std::uint16_t cluster, std::uint16_t value, std::size_t copies = 0) {
    const Layout l = LayoutOf(bytes);
    for (std::size_t copy = 0; copy < (copies ? copies : l.fatCount); ++copy) {
        const std::size_t base = l.fatOffset + copy * l.fatBytes;
        if (l.fat16) {
            Put(bytes, base + cluster * 2u, 2, value);
            continue;
        }
        const std::size_t at = base + cluster + cluster / 2;
        const std::uint32_t word = Get(bytes, at, 2);
        Put(bytes, at, 2, (cluster & 1) ? (word & 0x000F) | (value << 4) : (word & 0xF000) | (value & 0x0FFF));
    }
}

// The file's first cluster links back to itself and its size says 0xFFFFFFF0 bytes: a chain
// that, followed as far as the size asks, would never end.
inline void LoopFile(std::string& bytes, const std::string& name) {
    const std::size_t entry = RootEntry(bytes, name);
    const std::uint16_t first = FirstCluster(bytes, entry);
    SetFat(bytes, first, first);
    SetSize(bytes, entry, 0xFFFFFFF0u);
}

}  // namespace fatpatch
