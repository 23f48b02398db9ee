// Mounting: FAT12 or FAT16 told by the cluster count on every diskette size and on
// superfloppies, the oldest diskettes that carry no parameters, and the images refused.
#include <regex>

#include "fat_fixture.h"

namespace {

using fattest::FatTest;
using fattest::Pattern;
using fattest::Slurp;
using fattest::Store;

// Images made with host tools are mounted through the FAT code, and each side then reads what the
// other wrote. The table feeds one parameterized test, which compares kind, cluster size and free
// space before and after a write. The other tests damage image bytes first: one expects the mount
// to work without parameters, the other expects a refusal with a fitting reason. What the FAT code
// stores reaches the image file at Commit, so the tools look only after it.
struct SizeCase {
    const char* name;
    int kilobytes;
    const char* options;  // mkfs.fat's: the DOS geometry where mkfs.fat has none of its own
    FatKind kind;
    std::uint32_t clusterBytes;
};

// The cluster count decides the kind, with FAT12 ending below 4085. 8192 KB in 2048-byte clusters
// gives at most 4096, which the system areas push under that limit; 16384 KB gives about twice as
// many.
const SizeCase kSizes[] = {
    {"d160", 160, "-F 12 -s 1 -r 64 -M 0xFE -g 1/8", FatKind::Fat12, 512},
    {"d180", 180, "-F 12 -s 1 -r 64 -M 0xFC -g 1/9", FatKind::Fat12, 512},
    {"d320", 320, "-F 12 -s 2 -r 112 -M 0xFF -g 2/8", FatKind::Fat12, 1024},
    {"d360", 360, "", FatKind::Fat12, 1024},
    {"d720", 720, "", FatKind::Fat12, 1024},
    {"d1200", 1200, "", FatKind::Fat12, 512},
    {"d1440", 1440, "", FatKind::Fat12, 512},
    {"d2880", 2880, "", FatKind::Fat12, 1024},
    {"super8mFat12", 8192, "-F 12", FatKind::Fat12, 2048},  // large, yet FAT12 by its clusters
    {"super16m", 16384, "", FatKind::Fat16, 2048},
    {"super32m", 32768, "", FatKind::Fat16, 2048},
};

class Sizes : public FatTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    // The free space mdir reports ("1 457 664 bytes free").
    std::uint64_t MdirFree(const std::string& image) {
        const std::string out = Tool("mdir -i " + fattest::Quote(image) + " ::/");
        std::smatch match;
        // The digits come in groups, so the pattern takes spaces too and they are erased before
        // the conversion. Without a match the result is 0, which fails the comparison unless the
        // mounted image also reports no free space.
        if (!std::regex_search(out, match, std::regex("([0-9 ]+) bytes free"))) return 0;
        std::string digits = match[1];
        std::erase(digits, ' ');
        return std::stoull(digits);
    }
};

TEST_P(Sizes, ReadsWhatMtoolsWroteAndWritesWhatMtoolsReads) {
    const SizeCase& c = GetParam();
    const std::string image = MakeImage("disk.img", c.kilobytes, std::string(c.options) + " -n HOMEDISK");
    // Sized to need a chain with a partly filled last cluster: with 512-byte clusters, 1553 bytes
    // take four.
    const std::string big = Pattern(3 * c.clusterBytes + 17, 'a');
    Put(image, "::/SMALL.TXT", "small\r\n");
    Tool("mmd -i " + fattest::Quote(image) + " ::/SUB");
    Put(image, "::/SUB/BIG.DAT", big);

    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->Kind(), c.kind);
    EXPECT_EQ(fat->ClusterBytes(), c.clusterBytes);
    EXPECT_EQ(fat->FreeBytes(), MdirFree(image));
    // Lower-case names must find the upper-case entries mtools made.
    EXPECT_EQ(Slurp(*fat, {"small.txt"}), "small\r\n");
    EXPECT_EQ(Slurp(*fat, {"sub", "big.dat"}), big);

    const std::string written = Pattern(2 * c.clusterBytes + 5, 'k');
    ASSERT_EQ(Store(*fat, {"sub", "new.dat"}, written), FatCode::Ok);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(image, "::/SUB/NEW.DAT"), written);
    // mdir reads the image file, so this comparison holds only after the Commit above.
    EXPECT_EQ(fat->FreeBytes(), MdirFree(image));
}

// The name field becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Fat, Sizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// Old 160 to 360 KB diskettes have no parameter block: their size and the media byte that
// starts their FAT tell their layout.
TEST_F(FatTest, OldDisketteWithoutParametersIsToldByItsMediaByte) {
    struct Old {
        int kilobytes;
        const char* options;
    };
    for (const Old& old : {Old{160, "-s 1 -r 64 -M 0xFE -g 1/8"}, Old{180, "-s 1 -r 64 -M 0xFC -g 1/9"},
                           Old{320, "-s 2 -r 112 -M 0xFF -g 2/8"}, Old{360, ""}}) {
        SCOPED_TRACE(old.kilobytes);
        const std::string image = MakeImage("old" + std::to_string(old.kilobytes) + ".img", old.kilobytes,
                                            std::string("-F 12 ") + old.options);
        Put(image, "::/OLD.TXT", "from long ago");
        std::string bytes = hostfiles::Read(image);
        // Kept before the wipe, since mtools cannot read the image without it.
        const std::string bootSector = bytes.substr(0, 512);
        // Clears offsets 3 to 61; the end is exclusive.
        std::fill(bytes.begin() + 3, bytes.begin() + 62, '\0');  // no parameters, no name
        hostfiles::Write(image, bytes);

        auto fat = Mount(image);
        ASSERT_TRUE(fat);
        EXPECT_EQ(Slurp(*fat, {"OLD.TXT"}), "from long ago");
        ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "added"), FatCode::Ok);
        EXPECT_EQ(fat->Commit(), "");
        // The tools need the parameters: give them back to read what was written.
        bytes = hostfiles::Read(image);
        // Only sector 0 goes back, so the file just committed in later sectors survives.
        bytes.replace(0, 512, bootSector);
        hostfiles::Write(image, bytes);
        EXPECT_EQ(Type(image, "::/NEW.TXT"), "added");
    }
}

TEST_F(FatTest, RefusesWhatIsNoFat12OrFat16Image) {
    const std::string floppy = hostfiles::Read(MakeImage("floppy.img", 1440));
    // Works on a fresh copy and overwrites as many bytes as it is given, so the image keeps its
    // length and the cases stay independent.
    auto patched = [&](std::size_t offset, std::string bytes) {
        std::string image = floppy;
        image.replace(offset, bytes.size(), bytes);
        return image;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Offset 17 holds the root entry count and offset 22 the FAT's sector count, both two bytes,
    // low byte first. One FAT sector has room for 341 twelve-bit entries, far too few for 2880
    // sectors in 512-byte clusters. The last case has the length of a 360 KB diskette, but its FAT
    // still starts with the 1440 KB media byte.
    const Case cases[] = {  // each written as refused.img
        {"empty", "", "too short"},
        {"zeros", std::string(1474560, '\0'), "holds no FAT parameters"},
        {"truncated", floppy.substr(0, 1000 * 1024), "holds 1024000 bytes, fewer than the 1474560"},
        {"no root entries, no FAT size", patched(17, std::string(2, '\0')).replace(22, 2, std::string(2, '\0')), "FAT32"},
        {"no root entries", patched(17, std::string(2, '\0')), "gives the root directory no entries"},
        {"no FAT size", patched(22, std::string(2, '\0')), "gives the FAT no sectors"},
        {"FAT too small", patched(22, std::string("\x01\x00", 2)), "FAT is too small"},
        {"old size, wrong media", patched(3, std::string(59, '\0')).substr(0, 368640), "holds no FAT parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = dir + "/refused.img";
        hostfiles::Write(image, c.bytes);
        // Fresh for each case, so an earlier message cannot satisfy the search.
        std::string reason;
        EXPECT_FALSE(FatImage::Mount(image, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    std::string reason;
    // Valid FAT16, but 65536 KB is 64 MB, so size alone must refuse it.
    EXPECT_FALSE(FatImage::Mount(MakeImage("fat16.img", 65536, "-F 16"), reason));
    EXPECT_NE(reason.find("larger than 32 MB"), std::string::npos) << reason;
    EXPECT_FALSE(FatImage::Mount(dir + "/missing.img", reason));
    EXPECT_NE(reason.find("cannot be opened"), std::string::npos) << reason;
}

}  // namespace
