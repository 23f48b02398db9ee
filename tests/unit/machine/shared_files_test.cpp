// The files the program has open and their windows: what others see of the drives at each
// moment the windows are written out, what every end of the program leaves there, one file
// under two handles, and failures that answer the call that needed the bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "machine/check.h"
#include "machine/core.h"
#include "machine/medium_shim.h"
#include "support/host_files.h"
#include "support/machine_testing.h"
#include "support/tiny_disk.h"

namespace {

using hostfiles::Exists;
using hostfiles::Read;
using hostfiles::Write;

class SharedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        c = MakeTestDirectory("sharedfiles");
        Write(c + "/OTHER.DAT", "other");
        Write(c + "/Copy.exe", "#!/bin/sh\ncat LOG.DAT > SEEN.TXT\n");  // a program that reads the log
    }
    void Boot(std::map<std::string, std::string> extra = {}) {
        extra["DOSPC_C"] = c;
        extra["DOSPC_START"] = "C:\\";
        StartMachineForTest(extra);
        InstallCriticalErrorHandler();
    }
    std::string c;
};

TEST_F(SharedFiles, AfterEachFlushPointOthersSeeEveryByteWritten) {
    const struct {
        const char* moment;
        std::function<void()> call;
    } moments[] = {
        {"open of another file", [] { DosFile f; FileOpen(f, "OTHER.DAT", OpenAccess::Read); FileClose(f); }},
        {"create of another file", [] { DosFile f; FileCreate(f, "NEW.DAT"); FileClose(f); }},
        {"delete", [] { FileDelete("NEW.DAT"); }},
        {"make directory", [] { MakeDir("DIR"); }},
        {"change directory", [] { ChangeDir("\\"); }},
        {"rename", [] { FileRename("OTHER.DAT", "OTHER2.DAT"); }},
        {"key test", [] { KeyPressed(); }},
        {"key read", [] { ReadKey(); }},
    };
    Boot({{"DOSPC_KEYS", "x"}});
    DosFile log;
    FileCreate(log, "LOG.DAT");
    std::string written;
    for (const auto& item : moments) {
        const std::string line = std::string(item.moment) + ";";
        ASSERT_EQ(FileWrite(log, line.data(), static_cast<std::uint32_t>(line.size())), line.size());
        EXPECT_EQ(Read(c + "/LOG.DAT"), written) << item.moment << ": still in the window before it";
        written += line;
        item.call();
        EXPECT_EQ(IoResult(), 0) << item.moment;
        EXPECT_EQ(Read(c + "/LOG.DAT"), written) << item.moment;
    }

    // Another program reads what this one wrote before it started.
    ASSERT_EQ(FileWrite(log, "start;", 6), 6u);
    ASSERT_EQ(ExecProgram("COPY.EXE"), 0);
    EXPECT_EQ(Read(c + "/SEEN.TXT"), written + "start;");

    ASSERT_EQ(FileWrite(log, "close;", 6), 6u);
    FileClose(log);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/LOG.DAT"), written + "start;close;");
}

// The terminal's host at a fatal signal: it is asked to give the terminal back last, when what
// the program wrote is on the drive, and says what it found then with its exit code.
char writtenFile[4096];
class GivingBackHost : public CountingHost {
public:
    using CountingHost::CountingHost;
    void GiveBackAtSignal() override {
        char bytes[8];
        const int fd = open(writtenFile, O_RDONLY);
        _exit(fd >= 0 && read(fd, bytes, sizeof bytes) == 3 ? 42 : 43);
    }
};

TEST_F(SharedFiles, EveryEndOfTheProgramLeavesWhatItWroteAndAPowerCutLosesIt) {
    const struct {
        const char* end;
        std::function<void()> stop;
        std::function<bool(int)> status;
        const char* left;
    } ends[] = {
        {"normal end", [] { Halt(0); }, ::testing::ExitedWithCode(0), "end"},
        {"run-time error", [] { RunError(101); }, ::testing::ExitedWithCode(101), "end"},
        {"Ctrl-C", [] { RequestInterrupt(); KeyPressed(); }, ::testing::ExitedWithCode(255), "end"},
        {"fatal signal", [] { raise(SIGTERM); }, ::testing::KilledBySignal(SIGTERM), "end"},
        {"the terminal given back",
         [] {
             AttachHost(std::make_unique<GivingBackHost>(CreateScriptedHost({})));
             raise(SIGHUP);
         },
         ::testing::ExitedWithCode(42), "end"},
        {"power cut", [] { DropUnwrittenBuffers(); Halt(0); }, ::testing::ExitedWithCode(0), ""},
    };
    for (const auto& item : ends) {
        const std::string name = std::string("END") + std::to_string(&item - ends) + ".DAT";
        std::snprintf(writtenFile, sizeof writtenFile, "%s/%s", c.c_str(), name.c_str());
        EXPECT_EXIT(
            {
                Boot();
                DosFile file;
                FileCreate(file, name);
                FileWrite(file, "end", 3);
                item.stop();
                std::exit(99);
            },
            item.status, "")
            << item.end;
        EXPECT_EQ(Read(c + "/" + name), item.left) << item.end;
    }
}

TEST_F(SharedFiles, ASignalIgnoredAtTheStartStaysIgnored) {
    // As under nohup: a child the program starts must go on ignoring the hang-up too.
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    signal(SIGHUP, SIG_IGN);
    Boot();
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    sigaction(SIGHUP, &before, nullptr);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(SharedFiles, HandlesOnOneFileShareItsBytesAndLength) {
    Write(c + "/SAME.DAT", "0123456789");
    ASSERT_EQ(link((c + "/SAME.DAT").c_str(), (c + "/LINKED.DAT").c_str()), 0);  // the same file
    Boot();
    DosFile a, b, linked;
    FileOpen(a, "SAME.DAT", OpenAccess::ReadWrite);
    FileOpen(b, "same.dat", OpenAccess::Read);
    FileOpen(linked, "LINKED.DAT", OpenAccess::Read);
    FileSeek(a, 10);
    EXPECT_EQ(FileWrite(a, "ABCD", 4), 4u);
    EXPECT_EQ(FileLength(b), 14u);
    EXPECT_EQ(FileLength(linked), 14u);
    char bytes[16] = {};
    FileSeek(linked, 8);
    EXPECT_EQ(FileRead(linked, bytes, sizeof bytes), 6u);
    EXPECT_EQ(std::string(bytes, 6), "89ABCD");

    // A create empties the file for every handle on it.
    DosFile fresh;
    FileCreate(fresh, "SAME.DAT");
    EXPECT_EQ(FileLength(a), 0u);
    FileSeek(b, 0);
    EXPECT_EQ(FileRead(b, bytes, sizeof bytes), 0u);
    EXPECT_EQ(FileWrite(fresh, "new", 3), 3u);
    FileClose(fresh);
    EXPECT_EQ(FileRead(b, bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, 3), "new");
    FileClose(a);
    FileClose(b);
    FileClose(linked);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/SAME.DAT"), "new");
}

TEST_F(SharedFiles, ClosingAHandleWritesOutWhatItWroteWhileAnotherStaysOpen) {
    Write(c + "/SAME.DAT", "");
    Boot();
    DosFile reader, writer;
    FileOpen(reader, "SAME.DAT", OpenAccess::Read);
    FileOpen(writer, "SAME.DAT", OpenAccess::Write);
    EXPECT_EQ(FileWrite(writer, "written", 7), 7u);
    FileClose(writer);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/SAME.DAT"), "written") << "the close of the handle that wrote is a moment others see";
    FileClose(reader);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(SharedFiles, AnInjectedFailureLandsOnItsCallAmongBufferedOnes) {
    Boot({{"DOSPC_FAULT", "write:2:160,read:2:161"}});
    DosFile file;
    FileCreate(file, "LOG.DAT");
    EXPECT_EQ(FileWrite(file, "aa", 2), 2u);
    EXPECT_EQ(FileWrite(file, "bb", 2), 0u);
    EXPECT_EQ(IoResult(), 160);
    EXPECT_EQ(FileWrite(file, "cc", 2), 2u);
    FileSeek(file, 0);
    char bytes[2];
    EXPECT_EQ(FileRead(file, bytes, 2), 2u);
    EXPECT_EQ(FileRead(file, bytes, 2), 0u);
    EXPECT_EQ(IoResult(), 161);
    EXPECT_EQ(FileRead(file, bytes, 2), 2u);  // the failed read moved nothing
    EXPECT_EQ(std::string(bytes, 2), "cc");
    FileClose(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(c + "/LOG.DAT"), "aacc");
}

// ---- On a medium of its own, whose reads and writes can be made to fail ----

// A file in memory. Reads that touch the bad stretch fail there; writes fail while failWrites
// counts down. Every read asked is noted.
class TestFile final : public MediumFile {
public:
    std::string bytes;
    std::uint64_t badFrom = 0, badTo = 0;
    int failWrites = 0;
    bool through = false;  // writes through, as an image's file does
    std::vector<std::pair<std::uint64_t, std::uint32_t>> reads;

    std::uint16_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count, std::uint32_t& done) override {
        reads.emplace_back(position, count);
        const std::uint64_t end = std::min<std::uint64_t>(position + count, bytes.size());
        const bool bad = position < badTo && end > badFrom;
        const std::uint64_t stop = bad ? std::max(position, badFrom) : end;
        done = position < stop ? static_cast<std::uint32_t>(stop - position) : 0;
        bytes.copy(static_cast<char*>(buffer), done, position);
        return bad ? kDosReadFault : kDosOk;
    }
    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        done = 0;
        if (failWrites > 0) {
            --failWrites;
            return kDosWriteFault;
        }
        if (bytes.size() < position + count) bytes.resize(position + count, '\0');
        bytes.replace(position, count, static_cast<const char*>(buffer), count);
        done = count;
        return kDosOk;
    }
    bool Length(std::uint64_t& length) override {
        length = bytes.size();
        return true;
    }
    bool WritesThrough() const override { return through; }
};

// ---- The rules of a record, each broken on purpose ----

// A record in use as the window leaves it after writes: 100 bytes long, the window's first 60
// of them read, 20 of those written since.
void MakeSoundRecord(SharedFile& file) {
    file = SharedFile{};
    file.users = 1;
    file.opened[0] = std::make_unique<TestFile>();
    file.reader = file.writer = file.opened[0].get();
    file.length = 100;
    file.roomTo = 100;
    file.window = std::make_unique<std::uint8_t[]>(kWindowBytes);
    file.windowStart = 40;
    file.valid = 60;
    file.dirtyFrom = 10;
    file.dirtyTo = 30;
}

TEST(SharedFileRules, EachRuleIsToldWhenBroken) {
    const struct {
        const char* rule;
        std::function<void(SharedFile&)> breakIt;
    } cases[] = {
        {"a free record keeps no open file", [](SharedFile& f) { f.users = 0; }},
        {"a free record holds no unwritten bytes",
         [](SharedFile& f) {
             f.users = 0;
             f.reader = f.writer = nullptr;
             f.opened[0].reset();
         }},
        {"a record in use reads or writes", [](SharedFile& f) { f.reader = f.writer = nullptr; }},
        {"a record reads and writes through opens it keeps",
         [](SharedFile& f) {
             static TestFile stray;  // a file the record does not keep
             f.writer = &stray;
         }},
        {"the valid bytes lie within the window", [](SharedFile& f) { f.valid = kWindowBytes + 1; }},
        {"the valid bytes lie within the window", [](SharedFile& f) { f.window.reset(); }},
        {"the unwritten bytes lie within the valid ones", [](SharedFile& f) { f.dirtyTo = 61; }},
        {"the unwritten bytes lie within the valid ones", [](SharedFile& f) { f.dirtyFrom = 31; }},
        {"only a file that gathers writes holds unwritten bytes",
         [](SharedFile& f) { static_cast<TestFile*>(f.writer)->through = true; }},
        {"only a file that gathers writes holds unwritten bytes",
         [](SharedFile& f) {
             f.opened[1] = std::make_unique<TestFile>();
             f.writer = nullptr;
             f.reader = f.opened[1].get();
         }},
        {"a file whose length is to be asked again holds no bytes", [](SharedFile& f) { f.lengthKnown = false; }},
        {"the length is never below the bytes the window holds", [](SharedFile& f) { f.length = 99; }},
        {"the room promised reaches the length", [](SharedFile& f) { f.roomTo = 99; }},
    };
    SharedFile file;
    MakeSoundRecord(file);
    ASSERT_EQ(SharedFileBroken(file), nullptr);
    for (const auto& item : cases) {
        MakeSoundRecord(file);
        item.breakIt(file);
        const char* broken = SharedFileBroken(file);
        EXPECT_STREQ(broken ? broken : "(none)", item.rule);
    }
    // A record let go, and one whose length is to be asked again with nothing in its window.
    file = SharedFile{};
    EXPECT_EQ(SharedFileBroken(file), nullptr);
    MakeSoundRecord(file);
    file.valid = file.dirtyFrom = file.dirtyTo = 0;
    file.lengthKnown = false;
    file.roomTo = 0;
    EXPECT_EQ(SharedFileBroken(file), nullptr);
}

// In a build with the checks on, the operation that leaves a record broken stops the process
// and names the rule.
TEST(SharedFileRules, ABrokenRecordStopsTheProcessInACheckedBuild) {
    if (!kMachineChecks) GTEST_SKIP() << "the machine's checks are off in this build";
    EXPECT_DEATH(
        {
            StartMachineForTest();
            auto owned = std::make_unique<TestFile>();
            owned->bytes = "0123456789";
            EntryInfo info;
            info.size = 10;
            SharedFile* file = ShareFile(std::move(owned), OpenAccess::ReadWrite, info, false);
            file->roomTo = 5;  // as if the medium had promised less than the file holds
            std::uint32_t done = 0;
            SharedWrite(*file, 0, "ab", 2, done);
        },
        "machine check failed: the room promised reaches the length");
}

// A record of kRecord bytes: its number in every byte.
constexpr std::uint32_t kRecord = 281;
std::string Record(std::uint64_t n) { return std::string(kRecord, static_cast<char>(n)); }

TEST_F(SharedFiles, AReadFailureAnswersTheReadThatNeededTheBytes) {
    Boot();
    auto owned = std::make_unique<TestFile>();
    TestFile& medium = *owned;
    // Record badRecord lies in the second of more than two windows, some records into it.
    const std::uint64_t badRecord = kWindowBytes / kRecord + 17;
    for (std::uint64_t n = 0; n < 2 * kWindowBytes / kRecord + 100; ++n) medium.bytes += Record(n);
    const std::uint64_t bad = badRecord * kRecord + 10;
    medium.badFrom = bad;
    medium.badTo = bad + 4;
    EntryInfo info;
    info.size = medium.bytes.size();
    SharedFile* file = ShareFile(std::move(owned), OpenAccess::Read, info, false);
    ASSERT_NE(file, nullptr);

    char record[kRecord];
    std::uint32_t done = 0;
    for (std::uint64_t n = 0; n < badRecord; ++n) {
        ASSERT_EQ(SharedRead(*file, n * kRecord, record, kRecord, done), 0) << n;
        ASSERT_EQ(std::string(record, done), Record(n)) << n;
    }
    // The read-ahead for the first record past the first window met the bad stretch; the
    // record itself was read again on its own, as asked.
    const std::uint64_t second = kWindowBytes / kRecord * kRecord;
    const auto read = std::find(medium.reads.begin(), medium.reads.end(), std::pair{second, kWindowBytes});
    ASSERT_NE(read, medium.reads.end());
    EXPECT_EQ(*(read + 1), (std::pair{second, kRecord}));
    // Record badRecord holds the bad bytes: its read fails, after the bytes before them.
    EXPECT_EQ(SharedRead(*file, badRecord * kRecord, record, kRecord, done), kDosReadFault);
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(SharedRead(*file, (badRecord + 1) * kRecord, record, kRecord, done), 0);
    EXPECT_EQ(std::string(record, done), Record(badRecord + 1));
    EXPECT_EQ(ReleaseFile(*file), 0);
}

TEST_F(SharedFiles, AFailedWriteOutAnswersTheNextCallAndKeepsItsBytes) {
    Boot();
    auto owned = std::make_unique<TestFile>();
    TestFile& medium = *owned;
    SharedFile* file = ShareFile(std::move(owned), OpenAccess::ReadWrite, EntryInfo{}, false);
    ASSERT_NE(file, nullptr);
    std::uint32_t done = 0;
    ASSERT_EQ(SharedWrite(*file, 0, "abc", 3, done), 0);
    EXPECT_EQ(medium.bytes, "");
    medium.failWrites = 2;
    const std::uint64_t far = 2 * kWindowBytes;  // out of the window: what it holds goes first
    EXPECT_EQ(SharedWrite(*file, far, "x", 1, done), kDosWriteFault);
    EXPECT_EQ(done, 0u);
    WriteOutFileBuffers();  // a moment that can tell no one: the bytes stay for the next try
    EXPECT_EQ(medium.bytes, "");
    EXPECT_EQ(SharedWrite(*file, far, "x", 1, done), 0);
    EXPECT_EQ(medium.bytes, "abc");
    medium.failWrites = 1;
    EXPECT_EQ(ReleaseFile(*file), kDosWriteFault);  // the last handle's close says so
}

// ---- A medium whose first write stops part way ----

// A file that writes through, whose first write of more than a byte moves half of it and then
// fails, as a host write error in the middle of a transfer does.
class HalfWriteFile final : public FileShim {
public:
    using FileShim::FileShim;
    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        if (failed_ || count < 2) return inner_->WriteAt(position, buffer, count, done);
        failed_ = true;
        inner_->WriteAt(position, buffer, count / 2, done);
        return kDosWriteFault;
    }
    bool WritesThrough() const override { return true; }

private:
    bool failed_ = false;
};

// The drive's own medium, whose created files are such files.
class HalfWriteDrive final : public MediumShim {
public:
    using MediumShim::MediumShim;
    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file, EntryInfo& info) override {
        const std::uint16_t code = inner_->Create(path, file, info);
        if (code == kDosOk) file = std::make_unique<HalfWriteFile>(std::move(file));
        return code;
    }
};

// Retry at "Abort, Retry, Fail?" goes on where the fault stopped the write; Fail leaves the
// bytes that reached the file counted, also against the free space DOSPC_FREE_C gives.
TEST_F(SharedFiles, AWriteFaultPartWayIsRetriedFromWhereItStopped) {
    for (const char* answer : {"r", "f"}) {
        StartMachineForTest({{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}, {"DOSPC_KEYS", answer}, {"DOSPC_FREE_C", "12"}});
        // The failing medium goes beneath the room kept for the drive, as every medium does.
        Drive& drive = TheMachine().drives[2];
        drive.medium = KeepRoom(std::make_unique<HalfWriteDrive>(CreateLocalDrive(c)), drive.budget);
        const bool retry = answer[0] == 'r';
        const std::string name = retry ? "RETRY.DAT" : "FAIL.DAT";
        DosFile file;
        FileCreate(file, name);
        EXPECT_EQ(FileWrite(file, "0123456789", 10), retry ? 10u : 5u) << answer;
        EXPECT_EQ(IoResult(), retry ? 0 : kDosWriteFault) << answer;
        EXPECT_EQ(FileWrite(file, "abcdefgh", 8), retry ? 2u : 7u) << answer << ": 12 bytes fit";
        FileClose(file);
        EXPECT_EQ(Read(c + "/" + name), retry ? "0123456789ab" : "01234abcdefg") << answer;
    }
}

// A real host disk that fills up (a tmpfs of two windows, whole 4 KB pages): the write that overflows
// it is short at its own call by exactly what does not fit, as an unbuffered write would be;
// the room a file holds ahead of its end goes to another that fills the disk, and the room
// reserved past a file's end goes back when it closes.
TEST_F(SharedFiles, AFullHostDiskIsAShortWriteAtTheCallThatFillsIt) {
    constexpr std::uint64_t kPage = 4096;
    constexpr std::uint64_t kPages = 2 * kWindowBytes / kPage;  // room for a window ahead
    const std::string disk = MakeTestDirectory("tinydisk");
    const auto blocks = [&](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(stat((disk + "/" + name).c_str(), &st), 0) << name;
        return static_cast<std::uint64_t>(st.st_blocks) * 512;
    };
    const std::string refused = tinydisk::RunOnTinyDisk(disk, kPages * kPage, [&] {
        StartMachineForTest({{"DOSPC_C", disk}, {"DOSPC_START", "C:\\"}});
        InstallCriticalErrorHandler();
        const std::string chunk(1000, 'x');
        DosFile small, big;
        FileCreate(small, "SMALL.DAT");
        EXPECT_EQ(FileWrite(small, chunk.data(), 10), 10u);
        EXPECT_GT(blocks("SMALL.DAT"), kPage) << "room is reserved ahead of the end";
        FileCreate(big, "BIG.DAT");
        std::uint64_t total = 0;
        std::uint32_t done = 0;
        while ((done = FileWrite(big, chunk.data(), 1000)) == 1000) total += done;
        total += done;
        EXPECT_EQ(IoResult(), 0);
        EXPECT_EQ(total, (kPages - 1) * kPage) << "every page but SMALL.DAT's one";
        EXPECT_EQ(FileWrite(big, "y", 1), 0u);
        EXPECT_EQ(FileWrite(small, chunk.data(), 1000), 1000u) << "its own page still has room";
        const std::string page(kPage, 'x');
        EXPECT_EQ(FileWrite(small, page.data(), kPage), kPage - 1010);
        FileClose(small);
        FileClose(big);
        EXPECT_EQ(IoResult(), 0);
        EXPECT_EQ(Read(disk + "/BIG.DAT"), std::string(total, 'x'));
        EXPECT_EQ(Read(disk + "/SMALL.DAT").size(), kPage);

        FileDelete("BIG.DAT");
        DosFile file;
        FileCreate(file, "NEW.DAT");
        EXPECT_EQ(FileWrite(file, chunk.data(), 10), 10u);
        EXPECT_GT(blocks("NEW.DAT"), kPage);
        FileClose(file);
        EXPECT_EQ(IoResult(), 0);
        EXPECT_EQ(Read(disk + "/NEW.DAT"), chunk.substr(0, 10));
        EXPECT_EQ(blocks("NEW.DAT"), kPage) << "the room past the end is given back at the close";
    });
    if (!refused.empty()) GTEST_SKIP() << refused;
}

TEST_F(SharedFiles, FilesGrowingTogetherOntoAFullDiskLoseNoByteTheyWereTold) {
    // A disk of some megabytes: room is spare at first and not reserved, then reserved as the
    // disk nears full; two files growing in turns must each be short only at the end, and every
    // byte a write reported must be in its file.
    const std::string disk = MakeTestDirectory("fulldisk");
    const std::string refused = tinydisk::RunOnTinyDisk(disk, 12u << 20, [&] {
        StartMachineForTest({{"DOSPC_C", disk}, {"DOSPC_START", "C:\\"}});
        InstallCriticalErrorHandler();
        const std::string chunk(323, 'a');
        DosFile files[2];
        FileCreate(files[0], "ONE.DAT");
        FileCreate(files[1], "TWO.DAT");
        std::uint64_t total[2] = {0, 0};
        bool full[2] = {false, false};
        while (!full[0] || !full[1]) {
            for (int i = 0; i < 2; ++i) {
                if (full[i]) continue;
                const std::uint32_t done = FileWrite(files[i], chunk.data(), 323);
                ASSERT_EQ(IoResult(), 0) << "a full disk is a short write, no fault";
                total[i] += done;
                full[i] = done < 323;
            }
        }
        FileClose(files[0]);
        FileClose(files[1]);
        EXPECT_EQ(IoResult(), 0) << "nothing gathered found the disk full at the close";
        EXPECT_EQ(Read(disk + "/ONE.DAT").size(), total[0]);
        EXPECT_EQ(Read(disk + "/TWO.DAT").size(), total[1]);
        EXPECT_GT(total[0] + total[1], 11u << 20) << "the disk was filled, not given up early";
    });
    if (!refused.empty()) GTEST_SKIP() << refused;
}

}  // namespace
