// Directories: what other tools left (long names, a deleted file, a volume label, deep
// subdirectories) read as DOS sees it, 8.3 names, and directories made here: their "." and
// ".." entries, their growth by a cluster, their removal, and the fixed root directory running
// full.
#include "fat_fixture.h"

namespace {

using fattest::FatTest;
using fattest::kStamp;
using fattest::Pattern;
using fattest::Quote;
using fattest::Slurp;
using fattest::Store;

std::vector<std::string> Names(const std::vector<FatEntry>& entries) {
    std::vector<std::string> names;
    for (const FatEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// A 1.44 MB diskette written by mtools: long names, a lower-case name, a label, a deleted file,
// three levels of subdirectories and one subdirectory of several clusters.
class OtherToolsDisk : public FatTest {
protected:
    void SetUp() override {
        FatTest::SetUp();
        if (IsSkipped()) return;
        image = MakeImage("disk.img", 1440, "-n HOMEDISK");
        Put(image, "::/README.TXT", "read me");
        Put(image, "::/Long File Name.txt", "a long name");
        Put(image, "::/lower.txt", "lower case");
        Put(image, "::/GONE.TXT", "deleted");
        Tool("mdel -i " + Quote(image) + " ::/GONE.TXT");
        Tool("mmd -i " + Quote(image) + " ::/SUB ::/SUB/DEEP ::/SUB/DEEP/DEEPER");
        Put(image, "::/SUB/DEEP/DEEPER/FILE.DAT", Pattern(1500, 'd'));
        for (int i = 0; i < 40; ++i) Put(image, "::/SUB/F" + std::to_string(i) + ".TXT", std::to_string(i));
    }
    std::string image;
};

TEST_F(OtherToolsDisk, ListsWhatDosShows) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    std::vector<FatEntry> entries;
    ASSERT_EQ(fat->List({}, entries), FatCode::Ok);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"README.TXT", "LONGFI~1.TXT", "LOWER.TXT", "SUB"}));
    EXPECT_EQ(entries[3].attributes & kFatDirectory, kFatDirectory);
    ASSERT_EQ(fat->List({"sub"}, entries), FatCode::Ok);  // 42 entries: three clusters of 16
    ASSERT_EQ(entries.size(), 41u);
    EXPECT_EQ(entries[0].name, "DEEP");
    EXPECT_EQ(entries[40].name, "F39.TXT");
    ASSERT_EQ(fat->List({"SUB", "DEEP", "DEEPER"}, entries), FatCode::Ok);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"FILE.DAT"}));
    EXPECT_EQ(entries[0].size, 1500u);
    EXPECT_EQ(fat->List({"README.TXT"}, entries), FatCode::BadPath);
    EXPECT_EQ(fat->List({"NOWHERE"}, entries), FatCode::BadPath);
}

TEST_F(OtherToolsDisk, FindsNamesWithoutRegardToCase) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    struct Case {
        FatNames path;
        std::string content;  // or "#Code"
    };
    const Case cases[] = {
        {{"readme.txt"}, "read me"},
        {{"ReadMe.Txt"}, "read me"},
        {{"longfi~1.txt"}, "a long name"},         // a long name is found by its short name
        {{"Long File Name.txt"}, "#BadPath"},      // and not by itself: no 8.3 name has a space
        {{"LOWER.TXT"}, "lower case"},
        {{"sub", "deep", "deeper", "file.dat"}, Pattern(1500, 'd')},
        {{"SUB", "F7.TXT"}, "7"},
        {{"SUB", "F39.TXT"}, "39"},                // in the third cluster of SUB
        {{"GONE.TXT"}, "#FileMissing"},            // deleted
        {{"HOMEDISK"}, "#FileMissing"},            // the volume label is no file
        {{"SUB"}, "#Denied"},                      // a directory is no file
        {{}, "#Denied"},                           // nor is the root
        {{"SUB", "NOWHERE", "FILE.DAT"}, "#BadPath"},
        {{"README.TXT", "FILE.DAT"}, "#BadPath"},  // a file on the way
        {{"SUB", ".."}, "#BadPath"},               // ".." is the caller's to take back, no name
    };
    for (const Case& c : cases) EXPECT_EQ(Slurp(*fat, c.path), c.content) << ::testing::PrintToString(c.path);
}

TEST_F(OtherToolsDisk, ResolvesTypesAndTellsTheSameFile) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    FatPath root, sub, a, b, missing;
    ASSERT_EQ(fat->Resolve({}, root), FatCode::Ok);
    EXPECT_EQ(root.type, FatType::Directory);
    EXPECT_EQ(root.entry.where, 0u);
    ASSERT_EQ(fat->Resolve({"sub", "deep"}, sub), FatCode::Ok);
    EXPECT_EQ(sub.type, FatType::Directory);
    ASSERT_EQ(fat->Resolve({"readme.txt"}, a), FatCode::Ok);
    ASSERT_EQ(fat->Resolve({"README.TXT"}, b), FatCode::Ok);
    EXPECT_EQ(a.type, FatType::File);
    EXPECT_EQ(a.entry.where, b.entry.where);
    ASSERT_EQ(fat->Resolve({"lower.txt"}, b), FatCode::Ok);
    EXPECT_NE(a.entry.where, b.entry.where);
    ASSERT_EQ(fat->Resolve({"sub", "new.txt"}, missing), FatCode::Ok);
    EXPECT_EQ(missing.type, FatType::None);
    EXPECT_EQ(missing.leaf, "NEW.TXT");
    ASSERT_EQ(fat->Resolve({"sub", "deep", "longfilename.text"}, missing), FatCode::Ok);
    EXPECT_EQ(missing.stored, (FatNames{"SUB", "DEEP", "LONGFILE.TEX"}));  // as made: cut to 8.3
    EXPECT_EQ(fat->Resolve({"nowhere", "new.txt"}, missing), FatCode::BadPath);
}

TEST_F(OtherToolsDisk, DeletingALongNameTakesItsPartsAlong) {
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(fat->Delete({"LONGFI~1.TXT"}), FatCode::Ok);
    ASSERT_EQ(fat->Delete({"lower.txt"}), FatCode::Ok);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image), "::/README.TXT\n::/SUB/\n");  // fsck.fat finds no orphaned parts
}

// Names DOS takes are cut to 8.3 and made upper case; names it refuses are a BadPath.
TEST_F(FatTest, NamesAreCutToEightDotThreeOrRefused) {
    const std::string image = MakeImage("names.img", 360);
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    const struct {
        const char* asked;
        const char* stored;
    } taken[] = {
        {"lower.txt", "LOWER.TXT"},
        {"longfilename.text", "LONGFILE.TEX"},
        {"noext", "NOEXT"},
        {"dot.", "DOT"},
        {"$a~b_c-!.{}#", "$A~B_C-!.{}#"},
    };
    for (const auto& t : taken) {
        FatPath path;
        ASSERT_EQ(Store(*fat, {t.asked}, t.asked), FatCode::Ok) << t.asked;
        ASSERT_EQ(fat->Resolve({t.stored}, path), FatCode::Ok);
        EXPECT_EQ(path.type, FatType::File) << t.stored;
        EXPECT_EQ(Slurp(*fat, {t.stored}), t.asked);
    }
    EXPECT_EQ(Slurp(*fat, {"LONGFILEXYZ.TEXT"}), "longfilename.text");  // cut the same way to find
    for (const char* refused : {"a*b", "a?b", "a b", "a+b", "a.b.c", ".txt", "a|b", "a\x01z", "a;b", "a=b"}) {
        FatFile file;
        EXPECT_EQ(fat->Create({refused}, kStamp, file), FatCode::BadPath) << refused;
        EXPECT_EQ(fat->MakeDir({refused, "x"}, kStamp), FatCode::BadPath) << refused;
    }
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image), "::/LOWER.TXT\n::/LONGFILE.TEX\n::/NOEXT\n::/DOT\n::/$A~B_C-!.{}#\n");
}

TEST_F(FatTest, MakesDirectoriesThatGrowByACluster) {
    const std::string image = MakeImage("dirs.img", 1440);  // 16 entries a cluster
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(fat->MakeDir({"khaven"}, kStamp), FatCode::Ok);
    ASSERT_EQ(fat->MakeDir({"KHAVEN", "data"}, kStamp), FatCode::Ok);
    EXPECT_EQ(fat->MakeDir({"KHAVEN", "DATA"}, kStamp), FatCode::Denied);  // made again
    EXPECT_EQ(fat->MakeDir({"none", "data"}, kStamp), FatCode::BadPath);
    ASSERT_EQ(Store(*fat, {"KHAVEN", "KH.DTA"}, "dta"), FatCode::Ok);
    EXPECT_EQ(fat->MakeDir({"KHAVEN", "KH.DTA"}, kStamp), FatCode::Denied);
    FatFile file;
    EXPECT_EQ(fat->Create({"KHAVEN", "DATA"}, kStamp, file), FatCode::Denied);
    EXPECT_EQ(fat->Open({"KHAVEN", "DATA"}, FatAccess::Read, file), FatCode::Denied);
    EXPECT_EQ(fat->Delete({"KHAVEN", "DATA"}), FatCode::Denied);
    std::string expected;
    for (int i = 0; i < 40; ++i) {  // "." and ".." and 40 names: three clusters
        const std::string name = "R" + std::to_string(i) + ".DTA";
        ASSERT_EQ(Store(*fat, {"khaven", "data", name}, name), FatCode::Ok);
        expected += "::/KHAVEN/DATA/" + name + "\n";
    }
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image, "::/KHAVEN/DATA"), expected);
    EXPECT_EQ(Type(image, "::/KHAVEN/DATA/R39.DTA"), "R39.DTA");
    EXPECT_EQ(Type(image, "::/KHAVEN/KH.DTA"), "dta");

    // A directory goes once it holds nothing, its clusters with it.
    const std::uint64_t free = fat->FreeBytes();
    EXPECT_EQ(fat->RemoveDir({"KHAVEN", "DATA"}), FatCode::Denied);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(fat->Delete({"KHAVEN", "DATA", "R" + std::to_string(i) + ".DTA"}), FatCode::Ok);
    }
    EXPECT_EQ(fat->RemoveDir({"KHAVEN", "KH.DTA"}), FatCode::BadPath);
    EXPECT_EQ(fat->RemoveDir({"KHAVEN", "NONE"}), FatCode::BadPath);
    EXPECT_EQ(fat->RemoveDir({}), FatCode::Denied);
    ASSERT_EQ(fat->RemoveDir({"khaven", "data"}), FatCode::Ok);
    EXPECT_EQ(fat->FreeBytes(), free + 40 * 512 + 3 * 512);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image, "::/KHAVEN"), "::/KHAVEN/KH.DTA\n");
}

// An entry's attributes change in its own byte, its directory bit kept; the root has none to
// set, and setting what an entry has already changes nothing, so no private copy is made.
TEST_F(FatTest, AttributesChangeInTheEntryAlone) {
    const std::string image = MakeImage("attributes.img", 720);
    Put(image, "::/KH.COM", "old program");
    Tool("mmd -i " + Quote(image) + " ::/KHAVEN");
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->SetAttributes({"kh.com"}, kFatArchive), FatCode::Ok);  // mcopy sets archive
    EXPECT_EQ(fat->PrivateCopy(), "");
    EXPECT_EQ(fat->SetAttributes({"KH.COM"}, kFatReadOnly | kFatHidden), FatCode::Ok);
    EXPECT_EQ(fat->SetAttributes({"KHAVEN"}, kFatSystem), FatCode::Ok);
    EXPECT_EQ(fat->SetAttributes({}, kFatHidden), FatCode::Denied);
    EXPECT_EQ(fat->SetAttributes({"NONE.DAT"}, 0), FatCode::FileMissing);
    EXPECT_EQ(fat->SetAttributes({"NONE", "X.DAT"}, 0), FatCode::BadPath);
    FatPath found;
    ASSERT_EQ(fat->Resolve({"KHAVEN"}, found), FatCode::Ok);
    EXPECT_EQ(found.entry.attributes, kFatDirectory | kFatSystem);
    EXPECT_EQ(fat->Delete({"KH.COM"}), FatCode::Denied);
    EXPECT_EQ(Slurp(*fat, {"KH.COM"}), "old program");
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Tool("mattrib -i " + Quote(image) + " ::/KH.COM").substr(0, 13), "      HR     ");
}

TEST_F(FatTest, AFullRootDirectoryIsDenied) {
    const std::string image = MakeImage("root.img", 160, "-F 12 -s 1 -r 64 -M 0xFE -g 1/8");  // 64 entries
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(Store(*fat, {"F" + std::to_string(i)}, "x"), FatCode::Ok) << i;
    const std::uint64_t free = fat->FreeBytes();
    EXPECT_EQ(Store(*fat, {"ONEMORE"}, "x"), FatCode::Denied);
    EXPECT_EQ(fat->MakeDir({"DIR"}, kStamp), FatCode::Denied);
    EXPECT_EQ(fat->FreeBytes(), free);  // the directory's cluster given back
    ASSERT_EQ(fat->Delete({"F10"}), FatCode::Ok);
    ASSERT_EQ(Store(*fat, {"ONEMORE"}, "y"), FatCode::Ok);  // in the deleted entry's slot
    EXPECT_EQ(fat->Commit(), "");
    const std::string names = Bare(image);
    EXPECT_NE(names.find("::/F9\n::/ONEMORE\n::/F11\n"), std::string::npos) << names;
    EXPECT_EQ(Type(image, "::/ONEMORE"), "y");
}

}  // namespace
