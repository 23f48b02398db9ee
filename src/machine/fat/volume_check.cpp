// The consistency of a volume: each entry's chain as long as its size needs and ending there,
// no loop, no cluster in two chains or in use in none, directories that start with "." and ".."
// and hold no name twice, the FAT copies alike and starting with the boot sector's media byte.
// One walk finds it all, and what it finds (the chain that holds each cluster, the clusters on
// loops) is what reads and changes go by.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "machine/fat/fat_volume.h"

namespace {

constexpr std::size_t kMostProblems = 32;  // further problems are counted, not listed
// A sound volume takes one step of a chain for each cluster; cross-linked chains are walked
// again where they share clusters, up to this many steps for each cluster in all.
constexpr std::uint32_t kStepsPerCluster = 8;

const ShortName kDotName = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const ShortName kDotDotName = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The clusters that lie on a loop of links: each chain of links from a cluster is followed
// until it leaves the data clusters or meets a cluster seen before, once for every cluster.
std::vector<bool> FindLoops(const FatVolume& volume) {
    const FatGeometry& g = volume.geometry;
    const std::uint32_t end = g.clusterCount + 2;
    enum : std::uint8_t { kUnseen, kOnWalk, kDone };
    std::vector<std::uint8_t> state(end, kUnseen);
    std::vector<bool> onLoop(end, false);
    std::vector<std::uint16_t> walk;
    for (std::uint32_t start = 2; start < end; ++start) {
        if (state[start] != kUnseen) continue;
        walk.clear();
        auto cluster = static_cast<std::uint16_t>(start);
        while (true) {
            state[cluster] = kOnWalk;
            walk.push_back(cluster);
            const std::uint16_t next = FatNext(volume, cluster);
            if (!IsDataCluster(g, next) || state[next] == kDone) break;
            if (state[next] == kOnWalk) {  // back to this walk: the loop is its part from next on
                for (std::size_t i = walk.size(); i-- > 0;) {
                    onLoop[walk[i]] = true;
                    if (walk[i] == next) break;
                }
                break;
            }
            cluster = next;
        }
        for (std::uint16_t seen : walk) state[seen] = kDone;
    }
    return onLoop;
}

class Scanner {
public:
    Scanner(const FatVolume& volume, FatScan& scan)
        : v_(volume), g_(volume.geometry), scan_(scan), budget_(kStepsPerCluster * (g_.clusterCount + 2)) {}

    void Run() {
        scan_.holder.assign(g_.clusterCount + 2, 0);
        scan_.onLoop = FindLoops(v_);
        CheckFatCopies();
        pending_.push_back(Directory{0, 0, "", {}});
        while (!pending_.empty() && !scan_.tangled) {
            Directory directory = std::move(pending_.back());
            pending_.pop_back();
            CheckEntries(directory);
        }
        if (!scan_.tangled) CountLostClusters();
        if (more_ > 0) scan_.problems.push_back("and " + std::to_string(more_) + " more");
    }

private:
    struct Directory {
        std::uint16_t cluster;  // 0: the root
        std::uint16_t parent;
        std::string path;       // "" for the root, else "\SUB"
        std::vector<std::uint16_t> clusters;
    };

    void Problem(std::string text) {
        if (scan_.problems.size() < kMostProblems) {
            scan_.problems.push_back(std::move(text));
        } else {
            ++more_;
        }
    }

    static std::string Shown(const std::string& path) { return path.empty() ? "\\" : path; }

    void CheckFatCopies() {
        const std::uint16_t media = FatCopyEntry(v_, 0, 0) & 0xFF;
        if (media != g_.media) {
            Problem("the FAT starts with the media byte " + Hex(media, 2) + ", the boot sector gives " +
                    Hex(g_.media, 2));
        }
        for (std::uint32_t copy = 1; copy < g_.fatCount; ++copy) {
            for (std::uint32_t cluster = 0; cluster < g_.clusterCount + 2; ++cluster) {
                const auto c = static_cast<std::uint16_t>(cluster);
                if (FatCopyEntry(v_, copy, c) != FatCopyEntry(v_, 0, c)) {
                    Problem("FAT copy " + std::to_string(copy + 1) + " differs from the first at cluster " +
                            std::to_string(cluster));
                    break;
                }
            }
        }
    }

    // Holds the chain that starts at first for the clusters an entry needs (a directory: all of
    // them), noting where it breaks off, loops, runs past them or crosses another chain.
    void HoldChain(std::uint16_t first, std::uint32_t need, const std::string& path, bool directory,
                   std::vector<std::uint16_t>* clusters) {
        const std::string name = Shown(path);
        bool crossed = false;
        std::uint16_t cluster = first;
        for (std::uint32_t n = 1;; ++n) {
            if (budget_ == 0) {
                scan_.tangled = true;
                Problem("the chains cross too often to follow them all");
                return;
            }
            --budget_;
            std::uint16_t& holder = scan_.holder[cluster];
            // Another chain's cluster; at the first, also another entry's chain from the same one.
            if (holder != 0 && (holder != first || n == 1) && !crossed) {
                crossed = true;
                const auto other = chainNames_.find(holder);
                Problem(name + " shares clusters with " +
                        (other != chainNames_.end() ? other->second : std::string("another entry")));
            }
            holder = holder == 0 ? first : kHeldByTwo;
            if (clusters) clusters->push_back(cluster);
            const std::uint16_t next = FatNext(v_, cluster);
            const bool last = !directory && n == need;
            if (IsEndMark(g_, next)) {
                if (!last && !directory) {
                    Problem(name + ": its chain ends after " + std::to_string(n) + " of the " + std::to_string(need) +
                            " clusters its size needs");
                }
                return;
            }
            if (last) {
                Problem(name + (IsDataCluster(g_, next) ? ": its chain goes on past the clusters its size needs"
                                                        : ": its chain lacks an end mark"));
                return;
            }
            if (!IsDataCluster(g_, next)) {
                Problem(name + ": its chain breaks off at cluster " + std::to_string(cluster));
                return;
            }
            if (scan_.onLoop[next]) {
                Problem(name + ": its chain runs in a loop");
                return;
            }
            cluster = next;
        }
    }

    // The entries of one directory: files have their chains held, subdirectories theirs, to be
    // looked into in turn.
    void CheckEntries(const Directory& directory) {
        std::vector<std::uint64_t> slots;
        if (directory.cluster == 0) {
            DirectorySlots(v_, 0, slots);
        } else {
            for (std::uint16_t cluster : directory.clusters) {
                const std::uint64_t start = ClusterOffset(g_, cluster);
                // Nothing may change where what a directory holds is not known.
                if (!LoadBytes(v_, start, g_.clusterBytes)) {
                    scan_.tangled = true;
                    Problem(Shown(directory.path) + ": its entries cannot be read from the image");
                    return;
                }
                for (std::uint32_t at = 0; at < g_.clusterBytes; at += kEntryBytes) slots.push_back(start + at);
            }
        }
        const std::string name = Shown(directory.path);
        if (directory.cluster != 0 &&
            (slots.size() < 2 || !IsDotEntry(slots[0], kDotName, directory.cluster) ||
             !IsDotEntry(slots[1], kDotDotName, directory.parent))) {
            Problem(name + ": its first entries are not \".\" and \"..\"");
        }
        std::set<std::string> names;
        for (std::size_t i = directory.cluster != 0 ? 2 : 0; i < slots.size() && !scan_.tangled; ++i) {
            const std::uint8_t* entry = EntryBytes(v_, slots[i]);
            if (entry[0] == kEntryEnd) break;
            const std::uint8_t attributes = entry[kEntryAttributes];
            if (entry[0] == kEntryDeleted || attributes == kLongNamePart || (attributes & kFatVolumeLabel)) continue;
            if (entry[0] == '.') continue;  // "." and ".." elsewhere: no names DOS shows
            const std::string shown = DisplayName(entry);
            const std::string path = directory.path + "\\" + shown;
            if (!names.insert(shown).second) Problem(name + " holds two entries named " + shown);
            const std::uint16_t first = Get16(entry + kEntryCluster);
            const std::uint32_t size = Get32(entry + kEntrySize);
            if (first == 0) {
                if (attributes & kFatDirectory) {
                    Problem(path + ": a directory without a cluster");
                } else if (size != 0) {
                    Problem(path + ": " + std::to_string(size) + " bytes but no cluster");
                }
                continue;
            }
            if (!IsDataCluster(g_, first)) {
                Problem(path + ": its first cluster " + std::to_string(first) + " lies outside the disk");
                continue;
            }
            if (attributes & kFatDirectory) {
                if (scan_.holder[first] != 0) {
                    // Met before: another entry's chain, or a directory that contains itself.
                    Problem(path + ": a directory in clusters another entry holds");
                    scan_.holder[first] = kHeldByTwo;
                    continue;
                }
                chainNames_.emplace(first, path);
                Directory sub{first, directory.cluster, path, {}};
                HoldChain(first, 0, path, true, &sub.clusters);
                pending_.push_back(std::move(sub));
                continue;
            }
            const std::uint64_t need = (std::uint64_t{size} + g_.clusterBytes - 1) / g_.clusterBytes;
            if (need == 0) Problem(path + ": it holds a cluster though it is empty");
            chainNames_.emplace(first, path);
            HoldChain(first, static_cast<std::uint32_t>(std::max<std::uint64_t>(need, 1)), path, false, nullptr);
        }
    }

    bool IsDotEntry(std::uint64_t slot, const ShortName& dot, std::uint16_t cluster) const {
        const std::uint8_t* entry = EntryBytes(v_, slot);
        return std::equal(dot.begin(), dot.end(), entry + kEntryName) && (entry[kEntryAttributes] & kFatDirectory) &&
               Get16(entry + kEntryCluster) == cluster;
    }

    void CountLostClusters() {
        std::uint32_t lost = 0;
        for (std::uint32_t cluster = 2; cluster < g_.clusterCount + 2; ++cluster) {
            const std::uint16_t value = FatNext(v_, static_cast<std::uint16_t>(cluster));
            if (value != 0 && !IsBadMark(g_, value) && scan_.holder[cluster] == 0) ++lost;
        }
        if (lost > 0) {
            Problem(std::to_string(lost) + (lost == 1 ? " cluster is" : " clusters are") +
                    " in use in the FAT but in no file or directory");
        }
    }

    const FatVolume& v_;
    const FatGeometry& g_;
    FatScan& scan_;
    std::uint64_t budget_;
    std::size_t more_ = 0;
    std::vector<Directory> pending_;
    std::map<std::uint16_t, std::string> chainNames_;  // by first cluster: the entry it starts
};

}  // namespace

FatScan ScanVolume(const FatVolume& volume) {
    FatScan scan;
    Scanner(volume, scan).Run();
    return scan;
}

void TakeScan(FatVolume& volume, FatScan scan) {
    volume.holder = std::move(scan.holder);
    volume.onLoop = std::move(scan.onLoop);
    volume.tangled = scan.tangled;
    volume.consistentAtLoad = scan.problems.empty();
    volume.freeClusters = CountFreeClusters(volume);
}

bool KeepsConsistent(const FatVolume& volume) {
    if (!volume.consistentAtLoad) return true;
    const FatScan scan = ScanVolume(volume);
    return scan.problems.empty() && scan.holder == volume.holder;
}

std::vector<std::string> FatImage::Check() const { return ScanVolume(*volume_).problems; }

void FatCheckFailed(const char* what, const char* file, int line) {
    char text[512];
    const int n = std::snprintf(text, sizeof text, "FAT check failed: %s (%s:%d)\n", what, file, line);
    if (n > 0) (void)!write(STDERR_FILENO, text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
    std::abort();
}

std::uint64_t FatImage::Lookups() const { return volume_->fatLookups; }
