// Files: reading and writing at positions across clusters, two opens of one file, creating
// over an existing name, truncating, deleting, the read-only attribute, timestamps, and a
// full disk taking a short write exactly where its free clusters run out.
#include "fat_fixture.h"

namespace {

using fattest::FatTest;
using fattest::kStamp;
using fattest::Pattern;
using fattest::Quote;
using fattest::Slurp;
using fattest::Store;

std::uint32_t Write(FatImage& fat, FatFile file, std::uint32_t position, const std::string& bytes) {
    std::uint32_t done = 0;
    const auto count = static_cast<std::uint32_t>(bytes.size());
    EXPECT_EQ(fat.Write(file, position, bytes.data(), count, kStamp, done), FatCode::Ok);
    return done;
}

std::string Read(FatImage& fat, FatFile file, std::uint32_t position, std::uint32_t count) {
    std::string bytes(count, '\0');
    std::uint32_t done = 0;
    EXPECT_EQ(fat.Read(file, position, bytes.data(), count, done), FatCode::Ok);
    bytes.resize(done);
    return bytes;
}

std::uint32_t LengthOf(FatImage& fat, FatFile file) {
    std::uint32_t length = 0;
    EXPECT_EQ(fat.Length(file, length), FatCode::Ok);
    return length;
}

TEST_F(FatTest, WritesAndReadsAtPositionsAcrossClusters) {
    const std::string image = MakeImage("rw.img", 720);  // 1,024-byte clusters
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    FatFile file, other;
    ASSERT_EQ(fat->Create({"data.bin"}, kStamp, file), FatCode::Ok);
    std::string expected = Pattern(5000, 'p');
    for (std::uint32_t at = 0; at < expected.size(); at += 700) {  // pieces that straddle clusters
        EXPECT_EQ(Write(*fat, file, at, expected.substr(at, 700)), std::min<std::size_t>(700, expected.size() - at));
    }
    EXPECT_EQ(Write(*fat, file, 1020, "MIDDLE"), 6u);  // over a cluster boundary
    expected.replace(1020, 6, "MIDDLE");
    EXPECT_EQ(Write(*fat, file, 7000, "END"), 3u);  // past the end: a gap of zeros
    expected += std::string(2000, '\0') + "END";
    EXPECT_EQ(LengthOf(*fat, file), 7003u);
    EXPECT_EQ(Read(*fat, file, 1000, 3000), expected.substr(1000, 3000));
    EXPECT_EQ(Read(*fat, file, 7000, 100), "END");  // fewer at the end
    EXPECT_EQ(Read(*fat, file, 8000, 10), "");

    // A second open sees every change of the first at once.
    ASSERT_EQ(fat->Open({"DATA.BIN"}, FatAccess::Write, other), FatCode::Ok);
    EXPECT_EQ(Write(*fat, other, 7003, "MORE"), 4u);
    expected += "MORE";
    EXPECT_EQ(LengthOf(*fat, file), 7007u);
    EXPECT_EQ(Read(*fat, file, 6990, 100), expected.substr(6990));
    EXPECT_EQ(fat->Close(other), FatCode::Ok);
    EXPECT_EQ(fat->Close(file), FatCode::Ok);
    EXPECT_EQ(fat->Close(file), FatCode::NotOpen);

    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(image, "::/DATA.BIN"), expected);
}

TEST_F(FatTest, FilesNotOpenGiveNotOpen) {
    auto fat = Mount(MakeImage("h.img", 360));
    ASSERT_TRUE(fat);
    FatFile none{99};
    char byte = 0;
    std::uint32_t done = 0;
    EXPECT_EQ(fat->Read(none, 0, &byte, 1, done), FatCode::NotOpen);
    EXPECT_EQ(fat->Write(none, 0, &byte, 1, kStamp, done), FatCode::NotOpen);
    EXPECT_EQ(fat->Length(none, done), FatCode::NotOpen);
    EXPECT_EQ(fat->Truncate(none, 0, kStamp), FatCode::NotOpen);
    EXPECT_EQ(fat->Close(none), FatCode::NotOpen);
}

// Creating an existing name empties the file in its own entry: the long name another tool
// gave it stays, and its clusters are free again.
TEST_F(FatTest, CreatingAnExistingNameEmptiesItInItsEntry) {
    const std::string image = MakeImage("create.img", 1440);
    Put(image, "::/Report For June.txt", Pattern(5000, 'r'));
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    FatPath before, after;
    ASSERT_EQ(fat->Resolve({"REPORT~1.TXT"}, before), FatCode::Ok);
    const std::uint64_t free = fat->FreeBytes();
    FatFile open, file;
    ASSERT_EQ(fat->Open({"REPORT~1.TXT"}, FatAccess::Read, open), FatCode::Ok);
    ASSERT_EQ(fat->Create({"report~1.txt"}, kStamp, file), FatCode::Ok);
    EXPECT_EQ(LengthOf(*fat, open), 0u);  // the other open sees it emptied
    EXPECT_EQ(Read(*fat, open, 0, 10), "");
    EXPECT_EQ(fat->FreeBytes(), free + 5120);
    EXPECT_EQ(Write(*fat, file, 0, "new"), 3u);
    ASSERT_EQ(fat->Resolve({"REPORT~1.TXT"}, after), FatCode::Ok);
    EXPECT_EQ(after.entry.where, before.entry.where);
    fat->Close(open);
    fat->Close(file);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image), "::/Report For June.txt\n");
    EXPECT_EQ(Type(image, "::/Report For June.txt"), "new");
}

TEST_F(FatTest, TruncateFreesTheClustersPastTheLength) {
    const std::string image = MakeImage("cut.img", 1440);
    Put(image, "::/CUT.DAT", Pattern(3000, 'c'));
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    const std::uint64_t free = fat->FreeBytes();
    FatFile file;
    ASSERT_EQ(fat->Open({"CUT.DAT"}, FatAccess::Write, file), FatCode::Ok);
    EXPECT_EQ(Read(*fat, file, 2900, 100), Pattern(3000, 'c').substr(2900));  // leaves a hint at the end
    ASSERT_EQ(fat->Truncate(file, 5000, kStamp), FatCode::Ok);  // longer: nothing changes
    EXPECT_EQ(LengthOf(*fat, file), 3000u);
    ASSERT_EQ(fat->Truncate(file, 700, kStamp), FatCode::Ok);
    EXPECT_EQ(LengthOf(*fat, file), 700u);
    EXPECT_EQ(fat->FreeBytes(), free + 4 * 512);
    EXPECT_EQ(Write(*fat, file, 700, "tail"), 4u);  // the chain after the cut grows again
    ASSERT_EQ(fat->Truncate(file, 0, kStamp), FatCode::Ok);
    EXPECT_EQ(fat->FreeBytes(), free + 6 * 512);
    EXPECT_EQ(Write(*fat, file, 0, "again"), 5u);
    fat->Close(file);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(image, "::/CUT.DAT"), "again");
}

TEST_F(FatTest, DeleteFreesTheChainAndRefusesWhatIsNoClosedFile) {
    const std::string image = MakeImage("delete.img", 1440);
    Put(image, "::/KEEP.TXT", "keep");
    Put(image, "::/BIG.DAT", Pattern(20000, 'b'));
    Tool("mmd -i " + Quote(image) + " ::/DIR");
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    const std::uint64_t free = fat->FreeBytes();
    FatFile open;
    ASSERT_EQ(fat->Open({"KEEP.TXT"}, FatAccess::Read, open), FatCode::Ok);
    EXPECT_EQ(fat->Delete({"KEEP.TXT"}), FatCode::Denied);  // open: its clusters are in use
    fat->Close(open);
    EXPECT_EQ(fat->Delete({"DIR"}), FatCode::Denied);
    EXPECT_EQ(fat->Delete({"NONE.TXT"}), FatCode::FileMissing);
    EXPECT_EQ(fat->Delete({"NONE", "BIG.DAT"}), FatCode::BadPath);
    ASSERT_EQ(fat->Delete({"big.dat"}), FatCode::Ok);
    EXPECT_EQ(fat->FreeBytes(), free + 20480);
    EXPECT_EQ(Slurp(*fat, {"BIG.DAT"}), "#FileMissing");
    EXPECT_EQ(fat->Delete({"BIG.DAT"}), FatCode::FileMissing);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image), "::/KEEP.TXT\n::/DIR/\n");
}

// A rename moves the entry and nothing else: in its own directory the entry keeps its slot and
// loses the long name another tool gave it; into another directory it moves to a new slot,
// and a file open under the old name follows it.
TEST_F(FatTest, RenameMovesTheEntryWithItsClusters) {
    const std::string image = MakeImage("rename.img", 1440);
    Put(image, "::/Config Backup.sys", "FILES=8\r\n");
    Put(image, "::/DATA.DAT", Pattern(3000, 'r'));
    Tool("mmd -i " + Quote(image) + " ::/SUB");
    Put(image, "::/TAKEN.TXT", "taken");
    Tool("mattrib -i " + Quote(image) + " +r ::/TAKEN.TXT");
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    const std::uint64_t free = fat->FreeBytes();
    FatPath before, after;
    ASSERT_EQ(fat->Resolve({"CONFIG~1.SYS"}, before), FatCode::Ok);
    ASSERT_EQ(fat->Rename({"config~1.sys"}, {"config.$$b"}), FatCode::Ok);
    ASSERT_EQ(fat->Resolve({"CONFIG.$$B"}, after), FatCode::Ok);
    EXPECT_EQ(after.entry.where, before.entry.where);
    EXPECT_EQ(Slurp(*fat, {"CONFIG~1.SYS"}), "#FileMissing");

    FatFile open;
    ASSERT_EQ(fat->Open({"DATA.DAT"}, FatAccess::Write, open), FatCode::Ok);
    ASSERT_EQ(fat->Rename({"DATA.DAT"}, {"sub", "moved.dat"}), FatCode::Ok);
    EXPECT_EQ(Write(*fat, open, 3000, "END"), 3u);
    EXPECT_EQ(LengthOf(*fat, open), 3003u);
    fat->Close(open);
    EXPECT_EQ(fat->FreeBytes(), free);  // "END" fits the last cluster: no cluster moved or came
    ASSERT_EQ(fat->Rename({"TAKEN.TXT"}, {"READONLY.TXT"}), FatCode::Ok);  // read-only names change

    const struct {
        FatNames from, to;
        FatCode code;
    } refused[] = {
        {{"NONE.TXT"}, {"X.TXT"}, FatCode::FileMissing},
        {{"CONFIG.$$B"}, {"READONLY.TXT"}, FatCode::Denied},  // never replaces
        {{"CONFIG.$$B"}, {"sub", "MOVED.DAT"}, FatCode::Denied},
        {{"SUB"}, {"NEWSUB"}, FatCode::Denied},                // files only
        {{"CONFIG.$$B"}, {"NOWHERE", "X.TXT"}, FatCode::BadPath},
        {{"CONFIG.$$B"}, {"a b"}, FatCode::BadPath},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(fat->Rename(r.from, r.to), r.code) << ::testing::PrintToString(r.to);
    }
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Bare(image), "::/CONFIG.$$B\n::/SUB/\n::/READONLY.TXT\n");  // no long-name part left
    EXPECT_EQ(Bare(image, "::/SUB"), "::/SUB/MOVED.DAT\n");
    EXPECT_EQ(Type(image, "::/CONFIG.$$B"), "FILES=8\r\n");
    EXPECT_EQ(Type(image, "::/SUB/MOVED.DAT"), Pattern(3000, 'r') + "END");
}

TEST_F(FatTest, ReadOnlyAttributeDeniesEveryChange) {
    const std::string image = MakeImage("ro.img", 1440);
    Put(image, "::/LOCKED.TXT", "locked");
    Tool("mattrib -i " + Quote(image) + " +r ::/LOCKED.TXT");
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    FatFile file;
    EXPECT_EQ(fat->Open({"locked.txt"}, FatAccess::Write, file), FatCode::Denied);
    EXPECT_EQ(fat->Create({"locked.txt"}, kStamp, file), FatCode::Denied);
    EXPECT_EQ(fat->Delete({"locked.txt"}), FatCode::Denied);
    EXPECT_EQ(Slurp(*fat, {"locked.txt"}), "locked");
    EXPECT_EQ(fat->PrivateCopy(), "");  // nothing was changed
}

TEST_F(FatTest, EntriesCarryTheStampTheCallerGives) {
    const std::string image = MakeImage("stamp.img", 1440);
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    ASSERT_EQ(Store(*fat, {"A.TXT"}, "a"), FatCode::Ok);
    ASSERT_EQ(fat->MakeDir({"DIR"}, MakeFatStamp(2001, 12, 31, 23, 59, 58)), FatCode::Ok);
    std::vector<FatEntry> entries;
    ASSERT_EQ(fat->List({}, entries), FatCode::Ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].stamp.date, kStamp.date);
    EXPECT_EQ(entries[0].stamp.time, kStamp.time);
    EXPECT_EQ(entries[0].attributes, kFatArchive);
    EXPECT_EQ(entries[1].attributes, kFatDirectory);
    EXPECT_EQ(fat->Commit(), "");
    const std::string listing = Tool("mdir -i " + Quote(image) + " ::/");
    EXPECT_NE(listing.find("A        TXT         1 1993-06-01  14:30"), std::string::npos) << listing;
    EXPECT_NE(listing.find("DIR          <DIR>     2001-12-31  23:59"), std::string::npos) << listing;
}

// A full disk takes what its free clusters hold and reports the shorter count, no error; the
// slack of a file's last cluster still takes bytes.
TEST_F(FatTest, AFullDiskGivesAShortWriteAtTheFreeClusterBoundary) {
    const std::string image = MakeImage("full.img", 160, "-F 12 -s 1 -r 64 -M 0xFE -g 1/8");
    Put(image, "::/SLACK.TXT", std::string(100, 's'));
    Tool("mmd -i " + Quote(image) + " ::/DIR");
    auto fat = Mount(image);
    ASSERT_TRUE(fat);
    const std::uint64_t free = fat->FreeBytes();
    ASSERT_GT(free, 0u);
    FatFile big, slack, more;
    ASSERT_EQ(fat->Create({"BIG.DAT"}, kStamp, big), FatCode::Ok);
    const std::string bytes = Pattern(free + 1000, 'f');
    EXPECT_EQ(Write(*fat, big, 0, bytes), free);
    EXPECT_EQ(fat->FreeBytes(), 0u);
    EXPECT_EQ(Write(*fat, big, static_cast<std::uint32_t>(free), "x"), 0u);
    EXPECT_EQ(Write(*fat, big, static_cast<std::uint32_t>(free) + 5000, "x"), 0u);  // a gap fits no more
    EXPECT_EQ(LengthOf(*fat, big), free);

    ASSERT_EQ(fat->Open({"SLACK.TXT"}, FatAccess::Write, slack), FatCode::Ok);
    EXPECT_EQ(Write(*fat, slack, 100, std::string(1000, 't')), 412u);
    ASSERT_EQ(fat->Create({"MORE.TXT"}, kStamp, more), FatCode::Ok);  // the root still has entries
    EXPECT_EQ(Write(*fat, more, 0, "more"), 0u);
    EXPECT_EQ(fat->MakeDir({"NEWDIR"}, kStamp), FatCode::Denied);
    for (int i = 0; i < 14; ++i) {  // DIR's one cluster holds "." and ".." and 14 more
        ASSERT_EQ(Store(*fat, {"DIR", "E" + std::to_string(i)}, ""), FatCode::Ok);
    }
    EXPECT_EQ(Store(*fat, {"DIR", "ONEMORE"}, ""), FatCode::Denied);  // it cannot grow
    fat->Close(big);
    fat->Close(slack);
    fat->Close(more);
    EXPECT_EQ(fat->Commit(), "");
    EXPECT_EQ(Type(image, "::/BIG.DAT"), bytes.substr(0, free));
    EXPECT_EQ(Type(image, "::/SLACK.TXT"), std::string(100, 's') + std::string(412, 't'));
    EXPECT_EQ(Type(image, "::/MORE.TXT"), "");
}

}  // namespace
