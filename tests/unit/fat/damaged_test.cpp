// Damaged images, as broken disks and careless tools leave them: a chain that loops, breaks off
// or is shorter than its entry's size is a read fault at the read that meets it, never a longer
// file; no change writes into a cluster that another entry's chain holds too; the volume's own
// check names each fault; and the work of every call stays bounded by the cluster count.
#include "fat_fixture.h"
#include "support/fat_patch.h"

namespace {

using fattest::FatTest;
using fattest::kStamp;
using fattest::Pattern;
using fattest::Slurp;
using fattest::Store;

// The bytes read at a position, or "#Code".
std::string ReadAt(FatImage& fat, FatFile file, std::uint32_t position, std::uint32_t count) {
    std::string bytes(count, '\0');
    std::uint32_t done = 0;
    const FatCode code = fat.Read(file, position, bytes.data(), count, done);
    if (code != FatCode::Ok) return std::string("#") + FatCodeName(code);
    bytes.resize(done);
    return bytes;
}

FatCode WriteAt(FatImage& fat, FatFile file, std::uint32_t position, const std::string& bytes) {
    std::uint32_t done = 0;
    return fat.Write(file, position, bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStamp, done);
}

bool Names(const std::vector<std::string>& problems, const std::string& words) {
    for (const std::string& problem : problems) {
        if (problem.find(words) != std::string::npos) return true;
    }
    return false;
}

// DATA.DAT of five clusters of 1,024 bytes on a 360 KB diskette, its chain damaged in one place.
TEST_F(FatTest, ABrokenChainIsUnreadableAtTheReadThatMeetsIt) {
    const std::string data = Pattern(5000, 'd');
    const struct Case {
        const char* what;
        // first: the file's first cluster; its chain runs on from there, one cluster after another
        std::function<void(std::string&, std::size_t entry, std::uint16_t first)> damage;
        std::uint32_t readable;  // the bytes that still read, from the start
        const char* problem;
    } cases[] = {
        {"its first cluster links back to itself, with the largest size",
         [](std::string& b, std::size_t e, std::uint16_t c) {
             fatpatch::SetFat(b, c, c);
             fatpatch::SetSize(b, e, 0xFFFFFFF0u);
         },
         1024, "its chain runs in a loop"},
        {"the fourth cluster links back to the third",
         [](std::string& b, std::size_t, std::uint16_t c) { fatpatch::SetFat(b, c + 3, c + 2); }, 2048,
         "its chain runs in a loop"},
        {"the second cluster links to cluster 0",
         [](std::string& b, std::size_t, std::uint16_t c) { fatpatch::SetFat(b, c + 1, 0); }, 2048, "its chain breaks off"},
        {"the second cluster links to cluster 1",
         [](std::string& b, std::size_t, std::uint16_t c) { fatpatch::SetFat(b, c + 1, 1); }, 2048, "its chain breaks off"},
        {"the second cluster links past the last",
         [](std::string& b, std::size_t, std::uint16_t c) {
             fatpatch::SetFat(b, c + 1, static_cast<std::uint16_t>(fatpatch::LayoutOf(b).clusterCount + 2));
         },
         2048, "its chain breaks off"},
        {"the chain ends after two clusters",
         [](std::string& b, std::size_t, std::uint16_t c) { fatpatch::SetFat(b, c + 1, 0xFFF); }, 2048,
         "its chain ends after 2 of the 5 clusters"},
        {"a size no chain on the disk can hold",
         [](std::string& b, std::size_t e, std::uint16_t) { fatpatch::SetSize(b, e, 0xFFFFFFF0u); }, 5120,
         "its chain ends after 5 of the"},
    };
    int made = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = MakeImage("broken" + std::to_string(++made) + ".img", 360);
        Put(image, "::/DATA.DAT", data);
        Damage(image, [&](std::string& bytes) {
            const std::size_t entry = fatpatch::RootEntry(bytes, "DATA.DAT");
            k.damage(bytes, entry, fatpatch::FirstCluster(bytes, entry));
        });
        auto fat = Mount(image);
        ASSERT_TRUE(fat);
        EXPECT_TRUE(Names(fat->Check(), "\\DATA.DAT: " + std::string(k.problem))) << testing::PrintToString(fat->Check());
        FatFile file;
        ASSERT_EQ(fat->Open({"DATA.DAT"}, FatAccess::Read, file), FatCode::Ok);
        // Past the 5,000 bytes of the file lie the zeros of its last cluster.
        EXPECT_EQ(ReadAt(*fat, file, 0, k.readable), (data + std::string(120, '\0')).substr(0, k.readable));
        EXPECT_EQ(ReadAt(*fat, file, k.readable - 10, 20), "#Unreadable");  // nothing of it, not the part before
        // Far into a size that large: no further along the chain than the disk has clusters.
        const std::uint64_t work = fat->Lookups();
        std::uint32_t length = 0;
        fat->Length(file, length);
        EXPECT_EQ(ReadAt(*fat, file, 0xFFFFF000u, 100), length > 0xFFFFF000u ? "#Unreadable" : "");
        EXPECT_LE(fat->Lookups() - work, 354u);
        fat->Close(file);
        EXPECT_EQ(Slurp(*fat, {"DATA.DAT"}), "#Unreadable");
    }
}

// A.DAT and B.DAT share their last two clusters (B's first one links into A's chain), C.DAT's
// one cluster is marked free in the FAT, and D.DAT is empty but names a cluster. Reading goes on
// as before; any change that would write into a shared cluster is a write fault, and no new
// cluster is taken from a chain.
TEST_F(FatTest, AChangeNeverWritesIntoAClusterAnotherChainHolds) {
    const std::string image = MakeImage("crossed.img", 360);
    Put(image, "::/A.DAT", Pattern(3000, 'a'));
    Put(image, "::/B.DAT", Pattern(3000, 'b'));
    Put(image, "::/C.DAT", "held, though marked free");
    Put(image, "::/D.DAT", "emptied by hand");
    Damage(image, [](std::string& bytes) {
        fatpatch::SetSize(bytes, fatpatch::RootEntry(bytes, "D.DAT"), 0);
        const std::uint16_t a = fatpatch::FirstCluster(bytes, fatpatch::RootEntry(bytes, "A.DAT"));
        const std::uint16_t b = fatpatch::FirstCluster(bytes, fatpatch::RootEntry(bytes, "B.DAT"));
        fatpatch::SetFat(bytes, b, a + 1);
        fatpatch::SetFat(bytes, fatpatch::FirstCluster(bytes, fatpatch::RootEntry(bytes, "C.DAT")), 0);
    });
    const std::string freeListed = Tool("mdir -i " + fattest::Quote(image) + " ::/");
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    const std::vector<std::string> problems = fat->Check();
    EXPECT_TRUE(Names(problems, "\\B.DAT shares clusters with \\A.DAT")) << testing::PrintToString(problems);
    EXPECT_TRUE(Names(problems, "2 clusters are in use in the FAT but in no file")) << testing::PrintToString(problems);
    EXPECT_TRUE(Names(problems, "\\C.DAT: its chain lacks an end mark")) << testing::PrintToString(problems);
    EXPECT_TRUE(Names(problems, "\\D.DAT: it holds a cluster though it is empty")) << testing::PrintToString(problems);
    const std::string sharedB = Pattern(3000, 'b').substr(0, 1024) + Pattern(3000, 'a').substr(1024);
    EXPECT_EQ(Slurp(*fat, {"B.DAT"}), sharedB);

    FatFile a;
    ASSERT_EQ(fat->Open({"A.DAT"}, FatAccess::Write, a), FatCode::Ok);
    EXPECT_EQ(WriteAt(*fat, a, 0, "own"), FatCode::Ok);  // A's first cluster is its own
    EXPECT_EQ(WriteAt(*fat, a, 1500, "shared"), FatCode::CannotWrite);
    EXPECT_EQ(WriteAt(*fat, a, 3000, "grows"), FatCode::CannotWrite);  // its last cluster would link on
    EXPECT_EQ(fat->Truncate(a, 100, kStamp), FatCode::CannotWrite);
    fat->Close(a);
    FatFile file;
    EXPECT_EQ(fat->Create({"A.DAT"}, kStamp, file), FatCode::CannotWrite);
    EXPECT_EQ(fat->Delete({"B.DAT"}), FatCode::CannotWrite);
    EXPECT_EQ(Slurp(*fat, {"B.DAT"}), sharedB);

    // An empty file's leftover cluster goes when it gets clusters of its own.
    FatFile d;
    ASSERT_EQ(fat->Open({"D.DAT"}, FatAccess::Write, d), FatCode::Ok);
    EXPECT_EQ(WriteAt(*fat, d, 0, "one"), FatCode::Ok);
    EXPECT_EQ(WriteAt(*fat, d, 3, "two"), FatCode::Ok);
    fat->Close(d);
    EXPECT_EQ(Slurp(*fat, {"D.DAT"}), "onetwo");

    // mdir counts C's cluster as free; the library does not hand it out.
    EXPECT_NE(freeListed.find("355 328 bytes free"), std::string::npos) << freeListed;
    EXPECT_EQ(fat->FreeBytes(), 355328u - 1024);
    const std::string filler = Pattern(fat->FreeBytes(), 'n');
    ASSERT_EQ(Store(*fat, {"NEW.DAT"}, filler), FatCode::Ok);
    EXPECT_EQ(fat->FreeBytes(), 0u);
    EXPECT_EQ(Slurp(*fat, {"C.DAT"}), "held, though marked free");
    EXPECT_EQ(Slurp(*fat, {"NEW.DAT"}), filler);
    ASSERT_EQ(fat->Delete({"C.DAT"}), FatCode::Ok);  // its own chain: it goes, and its cluster is free
    EXPECT_EQ(fat->FreeBytes(), 1024u);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(image, "::/NEW.DAT"), filler);
}

// Each fault the check names, on a diskette whose other files and directories are sound.
TEST_F(FatTest, TheCheckNamesEachFault) {
    const struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::vector<std::string> problems;  // each one the start of a line of the check
    } cases[] = {
        {"a cluster in use in no chain", [](std::string& b) { fatpatch::SetFat(b, 300, 0xFFF); },
         {"1 cluster is in use in the FAT but in no file or directory"}},
        {"FAT copies that differ", [](std::string& b) { fatpatch::SetFat(b, 300, 0xFFF, 1); },
         {"FAT copy 2 differs from the first at cluster 300", "1 cluster is in use"}},
        {"the other media byte in both FATs",
         [](std::string& b) {
             const fatpatch::Layout l = fatpatch::LayoutOf(b);
             b[l.fatOffset] = b[l.fatOffset + l.fatBytes] = static_cast<char>(0xF0);
         },
         {"the FAT starts with the media byte F0, the boot sector gives F9"}},
        {"a subdirectory without its \".\" entry",
         [](std::string& b) {
             const fatpatch::Layout l = fatpatch::LayoutOf(b);
             const std::uint16_t sub = fatpatch::FirstCluster(b, fatpatch::RootEntry(b, "SUB"));
             b[l.dataOffset + (sub - 2) * l.clusterBytes] = 'X';
         },
         {"\\SUB: its first entries are not \".\" and \"..\""}},
        {"a name twice",
         [](std::string& b) { b.replace(fatpatch::RootEntry(b, "TWO.DAT"), 11, "ONE     DAT"); },
         {"\\ holds two entries named ONE.DAT"}},
        {"a size without a cluster",
         [](std::string& b) { fatpatch::SetFirstCluster(b, fatpatch::RootEntry(b, "ONE.DAT"), 0); },
         {"\\ONE.DAT: 3000 bytes but no cluster", "3 clusters are in use"}},
        {"a first cluster past the disk",
         [](std::string& b) { fatpatch::SetFirstCluster(b, fatpatch::RootEntry(b, "ONE.DAT"), 0xFF0); },
         {"\\ONE.DAT: its first cluster 4080 lies outside the disk", "3 clusters are in use"}},
        {"a chain longer than its size",
         [](std::string& b) { fatpatch::SetSize(b, fatpatch::RootEntry(b, "ONE.DAT"), 1000); },
         {"\\ONE.DAT: its chain goes on past the clusters its size needs", "2 clusters are in use"}},
        {"an empty file with a cluster",
         [](std::string& b) { fatpatch::SetSize(b, fatpatch::RootEntry(b, "ONE.DAT"), 0); },
         {"\\ONE.DAT: it holds a cluster though it is empty", "\\ONE.DAT: its chain goes on past",
          "2 clusters are in use"}},
    };
    int made = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = MakeImage("check" + std::to_string(++made) + ".img", 720);
        Put(image, "::/ONE.DAT", Pattern(3000, '1'));
        Put(image, "::/TWO.DAT", "two");
        Tool("mmd -i " + fattest::Quote(image) + " ::/SUB");
        Put(image, "::/SUB/THREE.DAT", "three");
        Damage(image, k.damage);
        auto fat = Mount(image);
        ASSERT_TRUE(fat);
        const std::vector<std::string> problems = fat->Check();
        ASSERT_EQ(problems.size(), k.problems.size()) << testing::PrintToString(problems);
        for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(problems[i].rfind(k.problems[i], 0), 0u) << problems[i];
    }
}

// A directory ends at its first unused slot: what another tool left in the slots past it stays
// out of sight when a new entry takes that slot.
TEST_F(FatTest, WhatLiesPastTheEndOfADirectoryStaysUnused) {
    const std::string image = MakeImage("past.img", 720);
    Tool("mmd -i " + fattest::Quote(image) + " ::/SUB");
    Damage(image, [](std::string& bytes) {
        const fatpatch::Layout l = fatpatch::LayoutOf(bytes);
        const std::uint16_t sub = fatpatch::FirstCluster(bytes, fatpatch::RootEntry(bytes, "SUB"));
        bytes.replace(l.rootOffset + 2 * 32, 64, std::string(64, 's'));  // past the end in the root
        bytes.replace(l.dataOffset + (sub - 2) * l.clusterBytes + 3 * 32, 64, std::string(64, 't'));  // and in SUB
    });
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->Check(), std::vector<std::string>{});
    ASSERT_EQ(Store(*fat, {"NEW.TXT"}, "new"), FatCode::Ok);
    ASSERT_EQ(Store(*fat, {"SUB", "IN.TXT"}, "in"), FatCode::Ok);
    EXPECT_EQ(fat->Check(), std::vector<std::string>{});
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image), "::/SUB/\n::/NEW.TXT\n");
    EXPECT_EQ(Bare(image, "::/SUB"), "::/SUB/IN.TXT\n");
}

// Every root entry of a 1.44 MB diskette names the one chain that fills the disk: following
// them all would take 224 times the cluster count. The mount stops early, the files still read,
// and nothing is changed on a volume whose holders are not all known.
TEST_F(FatTest, ChainsThatCrossTooOftenAreReadButNotChanged) {
    const std::string image = MakeImage("tangled.img", 1440);
    const std::string big = Pattern(1400 * 1024, 't');
    Put(image, "::/BIG.DAT", big);
    Damage(image, [](std::string& bytes) {
        const fatpatch::Layout l = fatpatch::LayoutOf(bytes);
        const std::size_t entry = fatpatch::RootEntry(bytes, "BIG.DAT");
        for (std::size_t i = 1; i < l.rootEntries; ++i) {
            std::string copy = bytes.substr(entry, 32);
            std::string name = "COPY" + std::to_string(1000 + i).substr(1);
            name.resize(8, ' ');
            copy.replace(0, 8, name);
            bytes.replace(l.rootOffset + i * 32, 32, copy);
        }
    });
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_LT(fat->Lookups(), 12u * 2847);
    EXPECT_TRUE(Names(fat->Check(), "the chains cross too often to follow them all"));
    EXPECT_EQ(Slurp(*fat, {"COPY223.DAT"}), big);
    EXPECT_EQ(fat->MakeDir({"NEW"}, kStamp), FatCode::CannotWrite);
    EXPECT_EQ(fat->PrivateCopy(), "");
}

}  // namespace
