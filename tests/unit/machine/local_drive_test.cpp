// A drive on a host folder, through the medium interface alone: names found in any case (an
// exact match first), paths kept beneath the folder, bytes moved at a given position, entries
// and the DOS code of each host failure.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "machine/drive.h"
#include "support/machine_testing.h"
#include "support/host_files.h"

namespace {

using hostfiles::Exists;
using hostfiles::Read;
using hostfiles::Write;

class LocalDrive : public ::testing::Test {
protected:
    void SetUp() override {
        base = MakeTestDirectory("localdrive");
        root = base + "/c";
        Write(root + "/Khaven/Kh.dta", "settings");
        Write(root + "/Khaven/KH.DTA", "upper");
        Write(root + "/Khaven/Data/Accts.dat", "accounts");
        Write(base + "/outside/secret.txt", "secret");
        ASSERT_EQ(symlink((base + "/outside").c_str(), (root + "/Out").c_str()), 0);
        drive = CreateLocalDrive(root);
    }
    MediumPath Found(std::vector<std::string> names) {
        MediumPath path;
        EXPECT_EQ(drive->Resolve(names, path), 0);
        return path;
    }
    std::string base, root;
    std::unique_ptr<DriveMedium> drive;
};

TEST_F(LocalDrive, ResolvesNamesInAnyCaseAnExactMatchFirst) {
    const struct {
        std::vector<std::string> names;
        std::uint16_t code;
        bool exists;
        std::vector<std::string> parents;
        const char* leaf;
    } cases[] = {
        {{"KHAVEN", "KH.DTA"}, 0, true, {"Khaven"}, "KH.DTA"},
        {{"khaven", "Kh.dta"}, 0, true, {"Khaven"}, "Kh.dta"},
        {{"KHAVEN", "kh.DTA"}, 0, true, {"Khaven"}, "KH.DTA"},  // no exact match: the first in order
        {{"khaven", "data", "accts.dat"}, 0, true, {"Khaven", "Data"}, "Accts.dat"},
        {{"Khaven", "new.dat"}, 0, false, {"Khaven"}, "NEW.DAT"},  // what is made is upper case
        {{}, 0, true, {}, ""},                                      // the root
        {{"NOWHERE", "KH.DTA"}, 3, false, {}, ""},
        {{"KHAVEN", "KH.DTA", "X"}, 3, false, {}, ""},  // a file on the way
        {{"OUT", "SECRET.TXT"}, 5, false, {}, ""},      // a link out of the folder
    };
    for (const auto& item : cases) {
        MediumPath path;
        const std::string what = item.names.empty() ? "(root)" : item.names.back();
        ASSERT_EQ(drive->Resolve(item.names, path), item.code) << what;
        if (item.code != 0) continue;
        EXPECT_EQ(path.exists, item.exists) << what;
        EXPECT_EQ(path.parents, item.parents) << what;
        EXPECT_EQ(path.leaf, item.leaf) << what;
    }
}

TEST_F(LocalDrive, FilesMoveBytesWhereTheCallerSays) {
    std::unique_ptr<MediumFile> file;
    EntryInfo info;
    ASSERT_EQ(drive->Create(Found({"NEW.DAT"}), file, info), 0);
    std::uint32_t done = 0;
    ASSERT_EQ(file->WriteAt(4, "AB", 2, done), 0);
    EXPECT_EQ(done, 2u);
    ASSERT_EQ(file->WriteAt(0, "xy", 2, done), 0);
    std::uint64_t length = 0;
    ASSERT_TRUE(file->Length(length));
    EXPECT_EQ(length, 6u);
    char buffer[8] = {};
    ASSERT_EQ(file->ReadAt(1, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(std::string(buffer, done), std::string("y\0\0AB", 5));  // a short read at the end
    ASSERT_EQ(file->ReadAt(6, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(done, 0u);
    file.reset();
    EXPECT_EQ(Read(root + "/NEW.DAT"), std::string("xy\0\0AB", 6));

    ASSERT_EQ(drive->Create(Found({"khaven", "kh.dta"}), file, info), 0);  // empties the existing entry
    file.reset();
    EXPECT_EQ(Read(root + "/Khaven/KH.DTA"), "");
    ASSERT_EQ(drive->Open(Found({"khaven", "data", "accts.dat"}), OpenAccess::Read, file, info), 0);
    ASSERT_EQ(file->ReadAt(4, buffer, 4, done), 0);
    EXPECT_EQ(std::string(buffer, done), "unts");
}

TEST_F(LocalDrive, EntriesTellWhatTheyAre) {
    Write(root + "/Locked.dat", "locked");
    hostfiles::MakeReadOnly(root + "/Locked.dat");
    EntryInfo info;
    ASSERT_EQ(drive->Entry(Found({"KHAVEN", "DATA"}), info), 0);
    EXPECT_TRUE(info.directory);
    ASSERT_EQ(drive->Entry(Found({"LOCKED.DAT"}), info), 0);
    EXPECT_FALSE(info.directory);
    EXPECT_TRUE(info.readOnly);
    EXPECT_EQ(info.size, 6u);
    const FileIdentity locked = info.identity;
    ASSERT_EQ(drive->Entry(Found({"KHAVEN", "DATA", "ACCTS.DAT"}), info), 0);
    EXPECT_FALSE(info.readOnly);
    EXPECT_NE(info.identity, locked);

    // A second drive on the same folder sees the same file.
    std::unique_ptr<DriveMedium> twin = CreateLocalDrive(root);
    MediumPath path;
    ASSERT_EQ(twin->Resolve({"locked.dat"}, path), 0);
    ASSERT_EQ(twin->Entry(path, info), 0);
    EXPECT_EQ(info.identity, locked);
}

TEST_F(LocalDrive, ChangesAndTheCodeOfEachFailure) {
    ASSERT_EQ(drive->MakeDirectory(Found({"khaven", "khdata"})), 0);
    EXPECT_TRUE(Exists(root + "/Khaven/KHDATA"));
    ASSERT_EQ(drive->Delete(Found({"KHAVEN", "DATA", "ACCTS.DAT"})), 0);
    EXPECT_FALSE(Exists(root + "/Khaven/Data/Accts.dat"));
    EXPECT_EQ(drive->CheckDirectory(Found({"KHAVEN", "DATA"})), 0);
    EXPECT_EQ(drive->CheckDirectory(Found({})), 0);
    ASSERT_EQ(drive->Rename(Found({"KHAVEN", "KH.DTA"}), Found({"khaven", "data", "moved.dta"})), 0);
    EXPECT_EQ(Read(root + "/Khaven/Data/MOVED.DTA"), "upper");

    // Paths as a caller might hold them after the host changed below it.
    const MediumPath gone{{"Khaven"}, "GONE.DAT", true};
    const MediumPath inMissing{{"Nodir"}, "A.DAT", false};
    const MediumPath file{{"Khaven"}, "Kh.dta", true};
    const MediumPath dir{{"Khaven"}, "Data", true};
    const MediumPath secret{{"Out"}, "secret.txt", true};
    const MediumPath free{{"Khaven"}, "FREE.DAT", false};
    const MediumPath taken{{"Khaven", "Data"}, "MOVED.DTA", false};  // made since it was looked up
    std::unique_ptr<MediumFile> opened;
    EntryInfo info;
    const struct {
        const char* what;
        std::uint16_t code;
        std::uint16_t expected;
    } cases[] = {
        {"open a missing file", drive->Open(gone, OpenAccess::Read, opened, info), 2},
        {"look at a missing entry", drive->Entry(gone, info), 2},
        {"delete a missing file", drive->Delete(gone), 2},
        {"create in a missing directory", drive->Create(inMissing, opened, info), 3},
        {"make a directory in a missing one", drive->MakeDirectory(inMissing), 3},
        {"make an existing directory", drive->MakeDirectory(dir), 5},
        {"a file as the current directory", drive->CheckDirectory(file), 3},
        {"a missing current directory", drive->CheckDirectory(gone), 3},
        {"open through a link out", drive->Open(secret, OpenAccess::Read, opened, info), 5},
        {"create through a link out", drive->Create(secret, opened, info), 5},
        {"delete through a link out", drive->Delete(secret), 5},
        {"rename a missing file", drive->Rename(gone, free), 2},
        {"rename into a missing directory", drive->Rename(file, inMissing), 3},
        {"rename onto an entry made meanwhile", drive->Rename(file, taken), 5},
        {"rename through a link out", drive->Rename(secret, free), 5},
        {"rename into a link out", drive->Rename(file, MediumPath{{"Out"}, "X.TXT", false}), 5},
    };
    for (const auto& item : cases) EXPECT_EQ(item.code, item.expected) << item.what;
    EXPECT_EQ(Read(base + "/outside/secret.txt"), "secret");
    EXPECT_FALSE(Exists(base + "/outside/X.TXT"));
    EXPECT_EQ(Read(root + "/Khaven/Kh.dta"), "settings");
    EXPECT_EQ(Read(root + "/Khaven/Data/MOVED.DTA"), "upper");
}

// A FIFO, a socket and a device where a file is looked for, and a link to one: each is told
// apart and refused at once, never opened (a FIFO's open would wait for a writer for ever; a
// zero device reads without end).
TEST_F(LocalDrive, SpecialFilesAreNeitherOpenedNorEntered) {
    ASSERT_EQ(mkfifo((root + "/Fifo.dat").c_str(), 0644), 0);
    ASSERT_EQ(symlink("Fifo.dat", (root + "/Link.dat").c_str()), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root + "/Sock.dat";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> names = {"FIFO.DAT", "LINK.DAT", "SOCK.DAT"};
    if (mknod((root + "/Zero.dat").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0) names.push_back("ZERO.DAT");

    for (const std::string& name : names) {
        const MediumPath path = Found({name});
        ASSERT_TRUE(path.exists) << name;
        EntryInfo info;
        ASSERT_EQ(drive->Entry(path, info), 0) << name;
        EXPECT_TRUE(info.special) << name;
        EXPECT_FALSE(info.directory) << name;
        std::unique_ptr<MediumFile> file;
        EXPECT_EQ(drive->Open(path, OpenAccess::Read, file, info), 5) << name;
        EXPECT_EQ(drive->Open(path, OpenAccess::ReadWrite, file, info), 5) << name;
        EXPECT_EQ(drive->Create(path, file, info), 5) << name;
        EXPECT_EQ(file, nullptr) << name;
        EXPECT_EQ(drive->CheckDirectory(path), 3) << name;
        MediumPath inside;
        EXPECT_EQ(drive->Resolve({name, "A.DAT"}, inside), 3) << name;
        EXPECT_EQ(drive->RunnableHostPath(path), "") << name;
    }
    close(listener);
    struct stat st {};
    ASSERT_EQ(stat((root + "/Fifo.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // not emptied into a file
}

// The listings the drive keeps: true to what it made, moved and removed itself, a name put
// there from outside found at once, and what others changed seen once the drive is told.
TEST_F(LocalDrive, KeptListingsStayTrue) {
    std::unique_ptr<MediumFile> file;
    EntryInfo info;
    ASSERT_EQ(drive->Create(Found({"KHAVEN", "NEW.DAT"}), file, info), 0);
    file.reset();
    EXPECT_TRUE(Found({"khaven", "new.dat"}).exists);
    ASSERT_EQ(drive->Rename(Found({"KHAVEN", "NEW.DAT"}), Found({"KHAVEN", "REN.DAT"})), 0);
    EXPECT_FALSE(Found({"KHAVEN", "NEW.DAT"}).exists);
    EXPECT_EQ(Found({"KHAVEN", "ren.dat"}).leaf, "REN.DAT");
    ASSERT_EQ(drive->Delete(Found({"KHAVEN", "REN.DAT"})), 0);
    EXPECT_FALSE(Found({"KHAVEN", "REN.DAT"}).exists);
    ASSERT_EQ(drive->MakeDirectory(Found({"KHAVEN", "SUB"})), 0);
    EXPECT_EQ(Found({"KHAVEN", "SUB", "A.DAT"}).parents, (std::vector<std::string>{"Khaven", "SUB"}));

    Write(root + "/Khaven/Outside.dat", "from outside");
    EXPECT_EQ(Found({"KHAVEN", "OUTSIDE.DAT"}).leaf, "Outside.dat");
    // Others removed the exact match: once told, the drive finds the other case.
    std::filesystem::remove(root + "/Khaven/Kh.dta");
    drive->Forget();
    EXPECT_EQ(Found({"KHAVEN", "Kh.dta"}).leaf, "KH.DTA");
}

// A file renamed into the place of one the drive deleted or renamed away takes that one's host
// spelling; a new name, or one given up in another directory, is upper case as ever.
TEST_F(LocalDrive, ARenameIntoAGivenUpNameKeepsItsHostSpelling) {
    Write(root + "/Khaven/Data/new.tmp", "new");
    Write(root + "/Khaven/Data/notes.txt", "notes");
    // Replaced by renames: the old file steps aside, the new one takes its name.
    ASSERT_EQ(drive->Rename(Found({"KHAVEN", "DATA", "ACCTS.DAT"}), Found({"KHAVEN", "DATA", "ACCTS.BAK"})), 0);
    ASSERT_EQ(drive->Rename(Found({"KHAVEN", "DATA", "NEW.TMP"}), Found({"KHAVEN", "DATA", "ACCTS.DAT"})), 0);
    EXPECT_EQ(Read(root + "/Khaven/Data/Accts.dat"), "new");
    // Deleted first, then replaced by a rename.
    ASSERT_EQ(drive->Delete(Found({"KHAVEN", "DATA", "NOTES.TXT"})), 0);
    ASSERT_EQ(drive->Rename(Found({"KHAVEN", "DATA", "ACCTS.BAK"}), Found({"KHAVEN", "DATA", "NOTES.TXT"})), 0);
    EXPECT_EQ(Read(root + "/Khaven/Data/notes.txt"), "accounts");
    // A name given up in another directory is a new name here.
    ASSERT_EQ(drive->Rename(Found({"KHAVEN", "DATA", "NOTES.TXT"}), Found({"KHAVEN", "ACCTS.DAT"})), 0);
    EXPECT_EQ(Read(root + "/Khaven/ACCTS.DAT"), "accounts");
}

TEST_F(LocalDrive, AProgramRunsInPlaceOnlyWithItsExecBit) {
    Write(root + "/Run.sh", "#!/bin/sh\n");
    Write(root + "/Copy.sh", "#!/bin/sh\n");
    chmod((root + "/Run.sh").c_str(), 0755);
    EXPECT_EQ(drive->RunnableHostPath(Found({"RUN.SH"})), root + "/Run.sh");
    EXPECT_EQ(drive->RunnableHostPath(Found({"COPY.SH"})), "");
}

}  // namespace
