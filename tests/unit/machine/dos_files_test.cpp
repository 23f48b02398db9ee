// DOS file services: byte counts, seek and length, the DOS code of each failure, the pending
// result, a full disk, write protection and injected failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>

#include "machine/machine.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Exists;
using hostfiles::Read;
using hostfiles::Write;

// Calls the file services on a drive C backed by a temporary host folder, then checks both the DOS
// result and the bytes left on the host. Failures are not returned by the file calls: the code
// waits until IoResult takes and clears it, and file calls made meanwhile are skipped. The tests
// therefore read IoResult after each step whose outcome matters. Boot comes after the files are
// laid out and takes the extra settings for free space, write protection or injected failures.
class DosFiles : public ::testing::Test {
protected:
    void SetUp() override {
        base = MakeTestDirectory("dosfiles");
        c = base + "/c";
        Write(c + "/DATA.DAT", "0123456789");
        // Mixed case on the host, while the tests ask for LOCKED.DAT or locked.dat: names are
        // matched without regard to case.
        Write(c + "/Locked.dat", "locked");
        hostfiles::MakeReadOnly(c + "/Locked.dat");
        Write(c + "/Dir/Inner.txt", "inner");
    }
    void Boot(std::map<std::string, std::string> extra = {}) {
        // Set after the caller's settings, so the drive folder and start directory are the same in
        // each test.
        extra["DOSPC_C"] = c;
        extra["DOSPC_START"] = "C:\\";
        StartMachineForTest(extra);
        // With the handler in place a write-protect error comes back as code 150; without it the
        // machine would stop to ask on the console.
        InstallCriticalErrorHandler();
    }
    std::string base, c;
};

TEST_F(DosFiles, ReadWriteSeekAndLength) {
    Boot();
    DosFile file;
    FileOpen(file, "data.dat", OpenAccess::ReadWrite);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(FileLength(file), 10u);
    FileSeek(file, 8);
    char buffer[8] = {};
    EXPECT_EQ(FileRead(file, buffer, sizeof buffer), 2u);  // a short read at the end is no error
    EXPECT_EQ(std::string(buffer, 2), "89");
    // Two bytes past the end of the ten-byte file. The write makes the length 12 + 2 = 14, and the
    // gap at offsets 10 and 11 reads as zeros in the check below.
    FileSeek(file, 12);
    EXPECT_EQ(FileWrite(file, "AB", 2), 2u);
    EXPECT_EQ(FileLength(file), 14u);
    FileClose(file);
    // A closed file is marked by handle -1.
    EXPECT_EQ(file.handle, -1);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/DATA.DAT"), std::string("0123456789\0\0AB", 14));

    FileCreate(file, "DATA.DAT");
    EXPECT_EQ(FileLength(file), 0u);  // create empties an existing file
    FileClose(file);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, EachHandleKeepsItsOwnPosition) {
    Boot();
    DosFile writer, reader;
    FileOpen(writer, "DATA.DAT", OpenAccess::ReadWrite);
    FileOpen(reader, "DATA.DAT", OpenAccess::Read);
    char buffer[4];
    EXPECT_EQ(FileRead(writer, buffer, 4), 4u);
    // The writer has read four bytes, so this lands on offsets 4 and 5. The reader's own position
    // is still 0, and its second read covers offsets 4 to 7.
    EXPECT_EQ(FileWrite(writer, "ab", 2), 2u);
    EXPECT_EQ(FileRead(reader, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(FileRead(reader, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "ab67");  // what the other handle wrote is there at once
    FileClose(writer);
    FileClose(reader);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, EachFailureHasItsDosCode) {
    Boot();
    // Never opened; the rows that use it capture it by reference and expect code 6 for an invalid
    // handle.
    DosFile closed;
    const struct {
        const char* what;
        // Each call makes what it needs and leaves nothing open, so the rows do not depend on one
        // another. A missing last part of a path gives 2, a missing directory on the way gives 3,
        // and a rename across drives gives 17.
        std::function<void()> call;
        std::uint16_t code;
    } cases[] = {
        {"open a missing file", [] { DosFile f; FileOpen(f, "NONE.DAT", OpenAccess::Read); }, 2},
        {"open in a missing directory", [] { DosFile f; FileOpen(f, "NODIR\\A.DAT", OpenAccess::Read); }, 3},
        {"open a directory", [] { DosFile f; FileOpen(f, "DIR", OpenAccess::Read); }, 5},
        {"open read-only for writing", [] { DosFile f; FileOpen(f, "LOCKED.DAT", OpenAccess::ReadWrite); }, 5},
        {"create over a read-only file", [] { DosFile f; FileCreate(f, "LOCKED.DAT"); }, 5},
        {"create over a directory", [] { DosFile f; FileCreate(f, "DIR"); }, 5},
        {"create in a missing directory", [] { DosFile f; FileCreate(f, "NODIR\\A.DAT"); }, 3},
        {"delete a missing file", [] { FileDelete("NONE.DAT"); }, 2},
        {"delete a read-only file", [] { FileDelete("LOCKED.DAT"); }, 5},
        {"delete a directory", [] { FileDelete("DIR"); }, 5},
        {"make an existing directory", [] { MakeDir("dir"); }, 5},
        {"make a directory over a file", [] { MakeDir("DATA.DAT"); }, 5},
        {"make a directory in a missing one", [] { MakeDir("NODIR\\SUB"); }, 3},
        {"change to a missing directory", [] { ChangeDir("NODIR"); }, 3},
        {"rename a missing file", [] { FileRename("NONE.DAT", "NEW.DAT"); }, 2},
        {"rename from a missing directory", [] { FileRename("NODIR\\A.DAT", "NEW.DAT"); }, 3},
        {"rename into a missing directory", [] { FileRename("DATA.DAT", "NODIR\\A.DAT"); }, 3},
        {"rename onto an existing file", [] { FileRename("DATA.DAT", "locked.dat"); }, 5},
        {"rename a directory", [] { FileRename("DIR", "NEWDIR"); }, 5},
        {"rename to another drive", [] { FileRename("DATA.DAT", "Q:\\DATA.DAT"); }, 17},
        {"a drive with nothing behind it", [] { DosFile f; FileCreate(f, "Q:\\A.DAT"); }, 15},
        {"read a closed file", [&] { char b[4]; FileRead(closed, b, 4); }, 6},
        {"write a closed file", [&] { FileWrite(closed, "x", 1); }, 6},
        {"seek a closed file", [&] { FileSeek(closed, 0); }, 6},
        {"close a closed file", [&] { FileClose(closed); }, 6},
    };
    for (const auto& item : cases) {
        item.call();
        // Reading the code also clears it; otherwise the next row's call would be skipped and the
        // old code reported again.
        EXPECT_EQ(IoResult(), item.code) << item.what;
    }
    DosFile reader;
    FileOpen(reader, "DATA.DAT", OpenAccess::Read);
    // The open itself succeeds, and the refusal comes with the write, which reports no bytes
    // written.
    EXPECT_EQ(FileWrite(reader, "x", 1), 0u);
    EXPECT_EQ(IoResult(), 5) << "write to a file open for reading";
    FileClose(reader);
    // After all the refused creates, deletes and renames the files must still hold their first
    // contents.
    EXPECT_EQ(Read(c + "/Locked.dat"), "locked");
    EXPECT_EQ(Read(c + "/DATA.DAT"), "0123456789");
    EXPECT_TRUE(Exists(c + "/Dir/Inner.txt"));
}

TEST_F(DosFiles, ARenameMovesAFileWithinItsDrive) {
    Boot();
    // A path with a drive but no leading backslash starts from that drive's current directory, and
    // one with a backslash but no drive stays on the current drive.
    FileRename("c:data.dat", "\\dir\\moved.dat");
    ASSERT_EQ(IoResult(), 0);
    EXPECT_FALSE(Exists(c + "/DATA.DAT"));
    EXPECT_EQ(Read(c + "/Dir/MOVED.DAT"), "0123456789");  // a new name is made in upper case
    // The read-only attribute guards the bytes, not the name.
    FileRename("LOCKED.DAT", "KEPT.DAT");
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/KEPT.DAT"), "locked");
    DosFile file;
    // The attribute moved along with the file: under its new name it still cannot be opened for
    // writing.
    FileOpen(file, "KEPT.DAT", OpenAccess::ReadWrite);
    EXPECT_EQ(IoResult(), 5);
}

TEST_F(DosFiles, WhileAFailureIsPendingFileCallsDoNothing) {
    Boot();
    DosFile open;
    FileOpen(open, "DATA.DAT", OpenAccess::ReadWrite);
    EXPECT_EQ(IoResult(), 0);
    // Sets the pending code 2. The calls below would succeed on their own, so any trace of them
    // would show that they ran.
    FileDelete("NONE.DAT");
    MakeDir("NEW");
    DosFile created;
    // Must not run, as it would empty DATA.DAT; the handle stays at -1.
    FileCreate(created, "DATA.DAT");
    EXPECT_EQ(created.handle, -1);
    EXPECT_EQ(FileWrite(open, "xy", 2), 0u);
    FileClose(open);  // a close still lets the file go
    EXPECT_EQ(open.handle, -1);
    EXPECT_EQ(IoResult(), 2);  // the first failure, taken once
    EXPECT_EQ(IoResult(), 0);
    EXPECT_FALSE(Exists(c + "/NEW"));
    EXPECT_EQ(Read(c + "/DATA.DAT"), "0123456789");
    // The same call as before works once the code has been taken, so it was the pending failure
    // that held it back.
    MakeDir("NEW");
    EXPECT_EQ(IoResult(), 0);
    EXPECT_TRUE(Exists(c + "/NEW"));
    // A code set by the program itself is read and cleared in the same way.
    SetIoResult(101);
    EXPECT_EQ(IoResult(), 101);
    EXPECT_EQ(IoResult(), 0);
}

// A FIFO or a device where the program looks for a file answers as a directory does: code 5
// at once, for reading, writing, creating and starting, and it stays as it was.
TEST_F(DosFiles, SpecialFilesAreRefusedAtOnce) {
    // Opening a FIFO for reading normally waits for a writer, so a call that really opened it
    // would hang the test.
    ASSERT_EQ(mkfifo((c + "/CONFIG.SYS").c_str(), 0644), 0);
    std::vector<std::string> names = {"CONFIG.SYS"};
    // Making a device node usually needs privileges. Where that fails, the test goes on with the
    // FIFO alone.
    if (mknod((c + "/KH.EXE").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0) names.push_back("KH.EXE");
    Boot();
    for (const std::string& name : names) {
        DosFile file;
        FileOpen(file, name, OpenAccess::Read);
        EXPECT_EQ(IoResult(), 5) << name;
        FileOpen(file, name, OpenAccess::ReadWrite);
        EXPECT_EQ(IoResult(), 5) << name;
        FileCreate(file, name);
        EXPECT_EQ(IoResult(), 5) << name;
        EXPECT_EQ(file.handle, -1) << name;
        // ExecProgram gives its code as the return value, not through IoResult.
        EXPECT_EQ(ExecProgram(name), 5) << name;
    }
    struct stat st {};
    ASSERT_EQ(stat((c + "/CONFIG.SYS").c_str(), &st), 0);
    // A create that replaced the FIFO with an ordinary file would show here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DosFiles, TooManyOpenFiles) {
    Boot();
    std::vector<DosFile> files(16);
    // Fifteen files can be open at once, even when all are the same file. The sixteenth gets code
    // 4, and closing one makes room for it.
    for (int i = 0; i < 15; ++i) {
        FileOpen(files[i], "DATA.DAT", OpenAccess::Read);
        ASSERT_EQ(IoResult(), 0) << i;
    }
    FileOpen(files[15], "DATA.DAT", OpenAccess::Read);
    EXPECT_EQ(IoResult(), 4);
    FileClose(files[0]);
    FileOpen(files[15], "DATA.DAT", OpenAccess::Read);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, AFullDiskTakesWhatFitsWithoutAnError) {
    // Five bytes are free: the first write takes three, the second gets two of its four, and the
    // third gets none. The returned count is the sole sign of a full disk, as IoResult stays 0.
    Boot({{"DOSPC_FREE_C", "5"}});
    DosFile file;
    FileCreate(file, "NEW.DAT");
    EXPECT_EQ(FileWrite(file, "abc", 3), 3u);
    EXPECT_EQ(FileWrite(file, "defg", 4), 2u);
    EXPECT_EQ(FileWrite(file, "h", 1), 0u);
    FileSeek(file, 0);
    EXPECT_EQ(FileWrite(file, "ABCDE", 5), 5u);  // overwriting takes no new space
    FileClose(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/NEW.DAT"), "ABCDE");

    FileDelete("DATA.DAT");  // deleting gives its 10 bytes back
    FileCreate(file, "MORE.DAT");
    // The disk was full, so the ten bytes just given back are all there is, and ten of the
    // thirteen are written.
    EXPECT_EQ(FileWrite(file, "0123456789xyz", 13), 10u);
    FileClose(file);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, AWriteProtectedDriveRefusesEveryChange) {
    // The drive letter may be given in lower case.
    Boot({{"DOSPC_PROTECT", "c"}});
    DosFile file;
    FileCreate(file, "NEW.DAT");
    EXPECT_EQ(IoResult(), 150);
    FileDelete("DATA.DAT");
    EXPECT_EQ(IoResult(), 150);
    MakeDir("NEWDIR");
    EXPECT_EQ(IoResult(), 150);
    FileRename("DATA.DAT", "NEW.DAT");
    EXPECT_EQ(IoResult(), 150);
    FileOpen(file, "DATA.DAT", OpenAccess::ReadWrite);
    EXPECT_EQ(IoResult(), 0);  // opening is allowed; writing is not
    // The file is open for writing, so it is the drive that refuses, with 150 and not the 5 of a
    // read-only file.
    EXPECT_EQ(FileWrite(file, "x", 1), 0u);
    EXPECT_EQ(IoResult(), 150);
    char buffer[4];
    EXPECT_EQ(FileRead(file, buffer, 4), 4u);
    FileClose(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/DATA.DAT"), "0123456789");
    EXPECT_FALSE(Exists(c + "/NEW.DAT"));
}

// On a folder the read-only attribute is the host entry's owner write bit, for a file and for a
// directory; hidden and system have no place there and read back clear, and every file reads
// as archived-to-be. The other bits and the root are refused; a link cannot lead a change out.
TEST_F(DosFiles, OnAFolderTheReadOnlyAttributeIsTheOwnersWriteBit) {
    const auto ownerMayWrite = [](const std::string& path) {
        return (std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write) !=
               std::filesystem::perms::none;
    };
    Write(base + "/outside.txt", "outside");
    std::filesystem::create_symlink(base + "/outside.txt", c + "/OUT.TXT");
    Boot();
    EXPECT_EQ(GetFileAttributes("DATA.DAT"), kAttrArchive);
    EXPECT_EQ(GetFileAttributes("LOCKED.DAT"), kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(GetFileAttributes("C:\\DIR"), kAttrDirectory);
    EXPECT_EQ(GetFileAttributes("C:\\"), kAttrDirectory);
    EXPECT_EQ(IoResult(), 0);
    const struct {
        const char* name;
        std::uint8_t attributes;
        std::uint16_t code;
    } sets[] = {
        {"data.dat", kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive, 0},
        {"Locked.dat", 0, 0},
        {"DIR", kAttrReadOnly, 0},
        {"DIR", kAttrDirectory, 5},
        {"DATA.DAT", 0x40, 5},
        {"C:\\", 0, 5},
        {"OUT.TXT", kAttrReadOnly, 5},
        {"NONE.DAT", 0, 2},
        {"NOWHERE\\NONE.DAT", 0, 3},
    };
    for (const auto& set : sets) {
        SetFileAttributes(set.name, set.attributes);
        EXPECT_EQ(IoResult(), set.code) << set.name;
    }
    EXPECT_EQ(GetFileAttributes("DATA.DAT"), kAttrReadOnly | kAttrArchive);
    EXPECT_FALSE(ownerMayWrite(c + "/DATA.DAT"));
    EXPECT_TRUE(ownerMayWrite(c + "/Locked.dat"));
    EXPECT_EQ(GetFileAttributes("DIR"), kAttrReadOnly | kAttrDirectory);
    EXPECT_FALSE(ownerMayWrite(c + "/Dir"));
    EXPECT_TRUE(ownerMayWrite(base + "/outside.txt"));
    DosFile file;
    FileOpen(file, "DATA.DAT", OpenAccess::ReadWrite);
    EXPECT_EQ(IoResult(), 5);
    FileOpen(file, "LOCKED.DAT", OpenAccess::ReadWrite);
    EXPECT_EQ(IoResult(), 0);
    FileClose(file);

    Boot({{"DOSPC_PROTECT", "C"}});
    SetFileAttributes("DATA.DAT", 0);
    EXPECT_EQ(IoResult(), 150);
    EXPECT_FALSE(ownerMayWrite(c + "/DATA.DAT"));
}

TEST_F(DosFiles, AnInjectedFailureHitsTheNthCallOfItsOperation) {
    Boot({{"DOSPC_FAULT", "read:2:161,create:1:5,close:1:6,attrib:2:5"}});
    EXPECT_EQ(GetFileAttributes("DATA.DAT"), kAttrArchive);
    SetFileAttributes("DATA.DAT", kAttrReadOnly);  // the second call of DOS 43h, get or set
    EXPECT_EQ(IoResult(), 5);
    EXPECT_EQ(GetFileAttributes("DATA.DAT"), kAttrArchive);
    DosFile file;
    FileCreate(file, "NEW.DAT");
    EXPECT_EQ(IoResult(), 5);
    EXPECT_FALSE(Exists(c + "/NEW.DAT"));
    FileOpen(file, "DATA.DAT", OpenAccess::Read);
    char buffer[4];
    EXPECT_EQ(FileRead(file, buffer, 2), 2u);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(FileRead(file, buffer, 2), 0u);
    EXPECT_EQ(IoResult(), 161);
    EXPECT_EQ(FileRead(file, buffer, 2), 2u);  // only the second read fails
    EXPECT_EQ(std::string(buffer, 2), "23");
    FileClose(file);
    EXPECT_EQ(IoResult(), 6);
    EXPECT_EQ(file.handle, -1);  // the failing close still lets the file go
    FileCreate(file, "NEW.DAT");
    EXPECT_EQ(IoResult(), 0);
    FileClose(file);
    EXPECT_EQ(IoResult(), 0);
}

// OP@NAME counts only the calls on that file, so that what other calls come first moves nothing.
TEST_F(DosFiles, AFaultWithANameHitsTheNthCallOnItsFileWhateverCallsComeFirst) {
    for (int others : {0, 1, 3}) {
        Boot({{"DOSPC_FAULT", "open@data.dat:2:5,read@DATA.DAT:2:161"}});
        DosFile file;
        char buffer[4];
        for (int i = 0; i < others; ++i) {
            FileOpen(file, "DIR\\INNER.TXT", OpenAccess::Read);
            FileRead(file, buffer, 2);
            FileClose(file);
            ASSERT_EQ(IoResult(), 0);
        }
        FileOpen(file, "DATA.DAT", OpenAccess::Read);
        EXPECT_EQ(FileRead(file, buffer, 2), 2u);
        EXPECT_EQ(FileRead(file, buffer, 2), 0u) << others;  // its handle's second read
        EXPECT_EQ(IoResult(), 161);
        FileClose(file);
        ChangeDir("DIR");
        FileOpen(file, "..\\DATA.DAT", OpenAccess::Read);  // the same file, named another way
        EXPECT_EQ(IoResult(), 5) << others;
    }
}

// A name ends a DOS path at the start of one of its parts: KH.EXE is not XKH.EXE; a leading
// backslash is the root, a drive the whole path. The case is DOS's: none.
TEST_F(DosFiles, AFaultNameEndsTheDosPathAtAPartsStart) {
    const struct {
        const char* fault;
        const char* name;  // whose attributes are asked for
        bool hit;
    } cases[] = {
        {"attrib@DATA.DAT:1:5", "C:\\DATA.DAT", true},
        {"attrib@ATA.DAT:1:5", "DATA.DAT", false},
        {"attrib@Dir\\Inner.txt:1:5", "dir/inner.txt", true},
        {"attrib@DIR/INNER.TXT:1:5", "C:\\DIR\\.\\INNER.TXT", true},
        {"attrib@\\INNER.TXT:1:5", "DIR\\INNER.TXT", false},
        {"attrib@\\DIR\\INNER.TXT:1:5", "DIR\\INNER.TXT", true},
        {"attrib@C:\\DIR\\INNER.TXT:1:5", "DIR\\INNER.TXT", true},
        {"attrib@D:\\DIR\\INNER.TXT:1:5", "DIR\\INNER.TXT", false},
        {"attrib@DIR:1:5", "C:\\DIR", true},  // a directory
        {"attrib@DIR:1:5", "C:\\DIR\\INNER.TXT", false},
    };
    for (const auto& c : cases) {
        Boot({{"DOSPC_FAULT", c.fault}});
        GetFileAttributes(c.name);
        EXPECT_EQ(IoResult(), c.hit ? 5 : 0) << c.fault << " on " << c.name;
    }
}

TEST_F(DosFiles, ACallSkippedForAPendingFailureStillCounts) {
    // Were skipped calls not counted, the last delete below would be number two and fail with 5,
    // leaving the file in place.
    Boot({{"DOSPC_FAULT", "delete:2:5"}});
    FileDelete("NONE.DAT");  // delete 1 fails with 2...
    FileDelete("DATA.DAT");  // ...so delete 2 does nothing, and takes the injected failure with it
    EXPECT_EQ(IoResult(), 2);
    FileDelete("DATA.DAT");  // delete 3
    EXPECT_EQ(IoResult(), 0);
    EXPECT_FALSE(Exists(c + "/DATA.DAT"));
}

}  // namespace
