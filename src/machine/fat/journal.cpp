// The rollback journal of a hard-disk image. A commit writes no page of the image in place before
// the journal beside it holds the page's old bytes and is on the disk, its name flushed into the
// directory; once the image is written and flushed, the journal is retired (its header says it
// holds nothing) and removed. A commit cut off at any point so leaves the image untouched, with
// no journal that holds anything; or a whole journal, which the next mount rolls back (the old
// image again); or the new image whole. The work is that of the pages changed, whatever the
// image's size. A journal is locked while its run lives. A file beside the image that is not
// one of ours is never taken for a journal, and one that no longer fits its image (another
// program has written the sectors it holds since) is not rolled back: the mount says so.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/fat/fat_volume.h"
#include "machine/locks/host_locks.h"

namespace {

constexpr std::uint64_t kPage = VolumeBytes::kPageBytes;
constexpr std::size_t kSumSector = 512;  // the unit a write cut off by a power failure leaves whole
constexpr std::size_t kJournalNameTail = 6;  // what mkostemp puts in place of its XXXXXX
constexpr std::uint64_t kRoomStep = 64;      // records: room is kept for this many more at a time

// A journal is a hidden file beside its image: "." + the image's name + ".journal-" + six
// characters.
std::string JournalPrefix(const std::string& path) { return "." + BaseOf(path) + ".journal-"; }

std::string ErrorText(int err) { return std::strerror(err); }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// FNV-1a, 64-bit: enough to tell a torn or foreign journal from a whole one of ours.
constexpr std::uint64_t kSumStart = 14695981039346656037ull;
std::uint64_t Sum(std::uint64_t sum, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sum ^= bytes[i];
        sum *= 1099511628211ull;
    }
    return sum;
}

void Put64(std::uint8_t* p, std::uint64_t v) {
    Put32(p, static_cast<std::uint32_t>(v));
    Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t Get64(const std::uint8_t* p) { return Get32(p) | (std::uint64_t{Get32(p + 4)} << 32); }

void MakeHeader(std::uint8_t* header, std::uint32_t records, std::uint64_t imageBytes, std::uint64_t recordsSum) {
    std::memset(header, 0, kJournalHeaderBytes);
    std::memcpy(header + kJournalMagic, kJournalMagicText, sizeof kJournalMagicText);
    Put32(header + kJournalPageBytes, static_cast<std::uint32_t>(kPage));
    Put32(header + kJournalRecordCount, records);
    Put64(header + kJournalImageBytes, imageBytes);
    Put64(header + kJournalRecordsSum, recordsSum);
    Put64(header + kJournalHeaderSum, Sum(kSumStart, header, kJournalHeaderSum));
}

std::uint64_t RoomFor(std::uint64_t records) { return kJournalHeaderBytes + records * kJournalRecordBytes; }

// The most pages one change touches besides `bytes` of file data: every page of every FAT copy
// (a long chain freed), a directory's new cluster twice over, an entry's page and a few more.
std::uint64_t MostPagesOfAChange(const FatVolume& v, std::uint64_t bytes) {
    const FatGeometry& g = v.geometry;
    return g.fatCount * (g.fatBytes / kPage + 2) + 2 * (g.clusterBytes / kPage + 2) + 4 + bytes / kPage + 2;
}

// Where a page of the volume lies in the image file.
struct Span {
    std::uint64_t from;
    std::size_t length;  // a page's, or fewer at the volume's end
};
Span SpanOf(const FatVolume& v, std::uint32_t page) {
    const std::uint64_t from = std::uint64_t{page} * kPage;
    return Span{v.place.offset + from, static_cast<std::size_t>(std::min<std::uint64_t>(kPage, v.bytes.size() - from))};
}

// Writes a record for each changed page, its old bytes read from the image (which holds them
// until the commit writes it), then the header that makes them count. System calls alone.
bool WriteRecords(FatVolume& v) {
    std::uint8_t* record = v.recordBuffer.get();
    std::uint64_t sum = kSumStart;
    for (std::size_t k = 0; k < v.dirtyPages.size(); ++k) {
        const std::uint32_t page = v.dirtyPages[k];
        const Span span = SpanOf(v, page);
        const std::uint8_t* now = v.bytes.data() + std::uint64_t{page} * kPage;
        std::memset(record, 0, kRecordOld);
        Put64(record + kRecordOffset, span.from);
        Put32(record + kRecordLength, static_cast<std::uint32_t>(span.length));
        for (std::size_t s = 0; s * kSumSector < span.length; ++s) {
            const std::size_t n = std::min(kSumSector, span.length - s * kSumSector);
            Put64(record + kRecordNewSums + 8 * s, Sum(kSumStart, now + s * kSumSector, n));
        }
        if (!ReadFully(v.readFd, record + kRecordOld, span.length, span.from)) return false;
        const std::size_t used = kRecordOld + span.length;
        sum = Sum(sum, record, used);
        if (!WriteFully(v.journalFd, record, used, kJournalHeaderBytes + k * kJournalRecordBytes)) return false;
    }
    std::uint8_t header[kJournalHeaderBytes];
    MakeHeader(header, static_cast<std::uint32_t>(v.dirtyPages.size()), v.place.fileBytes, sum);
    return WriteFully(v.journalFd, header, sizeof header, 0);
}

// Marks a journal as holding nothing, on the disk: a run that finds it then only removes it.
bool Retire(int journalFd, std::uint64_t imageBytes) {
    std::uint8_t header[kJournalHeaderBytes];
    MakeHeader(header, 0, imageBytes, kSumStart);
    return WriteFully(journalFd, header, sizeof header, 0) && fsync(journalFd) == 0;
}

// Puts the old bytes of every record of the volume's journal back into the image: after a
// failed write in place. System calls alone.
bool PutBack(FatVolume& v, int imageFd) {
    std::uint8_t* record = v.recordBuffer.get();
    for (std::size_t k = 0; k < v.dirtyPages.size(); ++k) {
        const Span span = SpanOf(v, v.dirtyPages[k]);
        if (!ReadFully(v.journalFd, record, kRecordOld + span.length, kJournalHeaderBytes + k * kJournalRecordBytes) ||
            !WriteFully(imageFd, record + kRecordOld, span.length, span.from)) {
            return false;
        }
    }
    return fsync(imageFd) == 0 && Retire(v.journalFd, v.place.fileBytes);
}

int Probe(const FatVolume& v, bool probing, FatCommitStep step) { return probing && v.probe ? v.probe(step) : 0; }

// How a write in place ended.
enum class Outcome : std::uint8_t {
    Done,        // the image is the new one, the journal gone
    Untouched,   // the image was not written: it is the old one
    PutBack,     // writing it failed, and its old bytes are back
    HalfWritten, // writing it failed, and so did putting its old bytes back: the journal stays
    NotRetired,  // the image is the new one, but the journal still says it holds the old
};
struct WriteResult {
    Outcome outcome = Outcome::Done;
    FatCommitStep step = FatCommitStep::WriteJournal;
    int err = 0;
};

// The journal, then the image in place, then the journal retired. System calls alone: the
// signal handler runs it too (probing false: no probe is asked).
WriteResult WriteInPlace(FatVolume& v, bool probing) {
    WriteResult result;
    const auto failed = [&](FatCommitStep step, int err, Outcome outcome) {
        result = WriteResult{outcome, step, err};
        return result;
    };
    // Written through a descriptor of the very file that was read.
    const int image = open(v.path.c_str(), O_WRONLY | O_CLOEXEC);
    HostFileStamp opened;
    if (image < 0 || !FileStamp(image, opened) || opened.device != v.stamp.device || opened.inode != v.stamp.inode) {
        const int err = image < 0 ? errno : ESTALE;
        if (image >= 0) close(image);
        return failed(FatCommitStep::WriteImage, err, Outcome::Untouched);
    }
    const auto untouched = [&](FatCommitStep step, int err) {
        close(image);
        return failed(step, err, Outcome::Untouched);
    };
    // A sparse image takes room for the pages it gets: a host disk that has none fails the
    // commit here, before anything is written, and not half-way through the image.
    int err = Probe(v, probing, FatCommitStep::RoomInImage);
    for (std::size_t k = 0; err == 0 && k < v.dirtyPages.size(); ++k) {
        const Span span = SpanOf(v, v.dirtyPages[k]);
        if (fallocate(image, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(span.from), static_cast<off_t>(span.length)) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS) {
            err = errno;
        }
    }
    FileStamp(image, v.stamp);  // the room taken may count as a change of the file: its own
    if (err != 0) return untouched(FatCommitStep::RoomInImage, err);
    err = Probe(v, probing, FatCommitStep::WriteJournal);
    if (err == 0 && !WriteRecords(v)) err = errno;
    if (err != 0) return untouched(FatCommitStep::WriteJournal, err);
    err = Probe(v, probing, FatCommitStep::FlushJournal);
    if (err == 0 && fsync(v.journalFd) != 0) err = errno;
    // A journal the directory does not name yet would not be found after a power failure.
    if (err == 0 && !v.journalInDirectory) {
        if (!FlushDirectory(v.directoryPath)) err = errno;
        v.journalInDirectory = err == 0;
    }
    if (err != 0) return untouched(FatCommitStep::FlushJournal, err);

    FatCommitStep step = FatCommitStep::WriteImage;
    err = Probe(v, probing, step);
    for (std::size_t k = 0; err == 0 && k < v.dirtyPages.size(); ++k) {
        if (k == v.dirtyPages.size() / 2 && k > 0) {
            step = FatCommitStep::ImageHalfWritten;
            err = Probe(v, probing, step);
            if (err != 0) break;
            step = FatCommitStep::WriteImage;
        }
        const std::uint32_t page = v.dirtyPages[k];
        const Span span = SpanOf(v, page);
        if (!WriteFully(image, v.bytes.data() + std::uint64_t{page} * kPage, span.length, span.from)) err = errno;
    }
    if (err == 0) {
        step = FatCommitStep::FlushImage;
        err = Probe(v, probing, step);
        if (err == 0 && fsync(image) != 0) err = errno;
    }
    if (err != 0) {
        const bool back = PutBack(v, image);
        v.halfWritten = !back;
        FileStamp(image, v.stamp);  // its own writes are no other program's change
        close(image);
        return failed(step, err, back ? Outcome::PutBack : Outcome::HalfWritten);
    }
    FileStamp(image, v.stamp);
    close(image);
    for (std::uint32_t page : v.dirtyPages) v.dirty[page] = false;
    v.dirtyPages.clear();

    err = Probe(v, probing, FatCommitStep::RetireJournal);
    if (err == 0 && !Retire(v.journalFd, v.place.fileBytes)) err = errno;
    unlink(v.journalPath.c_str());
    UnlockAndClose(v.journalFd);
    v.journalFd = -1;
    v.journalRoom = 0;
    if (err != 0) return failed(FatCommitStep::RetireJournal, err, Outcome::NotRetired);
    v.journalPath.clear();  // keeps its storage: nothing is freed in a signal handler
    return result;
}

const char* StepWords(FatCommitStep step) {
    switch (step) {
        case FatCommitStep::RoomInImage: return "making room for it";
        case FatCommitStep::WriteJournal: return "writing its journal";
        case FatCommitStep::FlushJournal: return "flushing its journal";
        case FatCommitStep::WriteImage:
        case FatCommitStep::ImageHalfWritten: return "writing it";
        case FatCommitStep::FlushImage: return "flushing it";
        case FatCommitStep::RetireJournal: return "retiring its journal";
        default: return "committing it";
    }
}

// ---- Journals found at a mount --------------------------------------------------------------

// The journals beside an image, by name, in name order.
std::vector<std::string> JournalsBeside(const std::string& path) {
    std::vector<std::string> journals;
    const std::string directory = DirectoryOf(path);
    const std::string prefix = JournalPrefix(path);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return journals;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + kJournalNameTail && name.compare(0, prefix.size(), prefix) == 0) {
            journals.push_back(directory + "/" + name);
        }
    }
    closedir(dir);
    std::sort(journals.begin(), journals.end());
    return journals;
}

// A journal file as the mount finds it.
enum class Found : std::uint8_t {
    Foreign,  // no journal of ours: left alone
    Empty,    // ours, holding nothing to roll back (retired, or cut off before it was whole)
    Whole,    // ours, whole: its records are to be rolled back
};

// Reads a journal's header and checks every record against the checksums; count: its records.
Found Examine(int fd, std::uint64_t fileLength, std::uint8_t* header, std::uint32_t& count) {
    if (fileLength < kJournalHeaderBytes || !ReadFully(fd, header, kJournalHeaderBytes, 0) ||
        std::memcmp(header + kJournalMagic, kJournalMagicText, sizeof kJournalMagicText) != 0) {
        return Found::Foreign;
    }
    // A header that does not add up was being written when the run was cut off: the image had
    // not been touched yet, as it never is before the journal is whole on the disk.
    if (Sum(kSumStart, header, kJournalHeaderSum) != Get64(header + kJournalHeaderSum)) return Found::Empty;
    count = Get32(header + kJournalRecordCount);
    if (count == 0 || Get32(header + kJournalPageBytes) != kPage) return count == 0 ? Found::Empty : Found::Foreign;
    if (fileLength < RoomFor(count - 1) + kRecordOld) return Found::Empty;
    std::vector<std::uint8_t> record(kJournalRecordBytes);
    std::uint64_t sum = kSumStart;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t at = RoomFor(k);
        if (!ReadFully(fd, record.data(), kRecordOld, at)) return Found::Empty;
        const std::uint32_t length = Get32(record.data() + kRecordLength);
        if (length == 0 || length > kPage || !ReadFully(fd, record.data() + kRecordOld, length, at + kRecordOld)) {
            return Found::Empty;
        }
        sum = Sum(sum, record.data(), kRecordOld + length);
    }
    return sum == Get64(header + kJournalRecordsSum) ? Found::Whole : Found::Empty;
}

// Each sector of each record is in the image as the journal has it from before the commit, or as
// the commit wrote it: the journal fits the image, torn writes included. "" when so; written:
// some sector is the commit's.
std::string CheckFits(int journalFd, int imageFd, std::uint32_t count, std::uint64_t imageBytes, bool& written) {
    written = false;
    std::vector<std::uint8_t> record(kJournalRecordBytes);
    std::vector<std::uint8_t> now(kPage);
    for (std::uint32_t k = 0; k < count; ++k) {
        if (!ReadFully(journalFd, record.data(), kRecordOld, RoomFor(k))) return "it cannot be read (" + ErrorText(errno) + ")";
        const std::uint64_t offset = Get64(record.data() + kRecordOffset);
        const std::uint32_t length = Get32(record.data() + kRecordLength);
        if (!ReadFully(journalFd, record.data() + kRecordOld, length, RoomFor(k) + kRecordOld)) {
            return "it cannot be read (" + ErrorText(errno) + ")";
        }
        if (offset < kSectorBytes || offset + length > imageBytes) return "it names sectors outside the disk's partitions";
        if (!ReadFully(imageFd, now.data(), length, offset)) return "the image cannot be read (" + ErrorText(errno) + ")";
        for (std::size_t s = 0; s * kSumSector < length; ++s) {
            const std::size_t n = std::min<std::size_t>(kSumSector, length - s * kSumSector);
            const std::uint8_t* here = now.data() + s * kSumSector;
            if (std::memcmp(here, record.data() + kRecordOld + s * kSumSector, n) == 0) continue;
            if (Sum(kSumStart, here, n) != Get64(record.data() + kRecordNewSums + 8 * s)) {
                return "another program has written the image since";
            }
            written = true;
        }
    }
    return "";
}

// Writes the journal's old bytes back into the image and flushes it: "" or why not.
std::string Apply(int journalFd, int imageFd, std::uint32_t count) {
    std::vector<std::uint8_t> record(kJournalRecordBytes);
    for (std::uint32_t k = 0; k < count; ++k) {
        if (!ReadFully(journalFd, record.data(), kRecordOld, RoomFor(k))) return ErrorText(errno);
        const std::uint32_t length = Get32(record.data() + kRecordLength);
        if (!ReadFully(journalFd, record.data() + kRecordOld, length, RoomFor(k) + kRecordOld) ||
            !WriteFully(imageFd, record.data() + kRecordOld, length, Get64(record.data() + kRecordOffset))) {
            return ErrorText(errno);
        }
    }
    return fsync(imageFd) == 0 ? "" : ErrorText(errno);
}

// Rolls back one whole journal (fd, locked) into the image: "" or why it cannot be. written: the
// image held sectors of the cut-off commit, which are undone now.
std::string RollBack(const std::string& path, bool imageLocked, int fd, std::uint32_t count,
                     const std::uint8_t* header, bool& written, bool& inUse) {
    HostLock lock;
    if (!imageLocked) {
        const int err = lock.Take(path);
        HostIdentity identity;
        if (err == EWOULDBLOCK && IdentityOfPath(path, identity)) {
            inUse = true;
            return "it is in use by " + LockHolder(identity);
        }
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != Get64(header + kJournalImageBytes)) {
        return "another program has changed its length since";
    }
    const int image = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (image < 0) return "the image cannot be written (" + ErrorText(errno) + ")";
    std::string problem = CheckFits(fd, image, count, static_cast<std::uint64_t>(st.st_size), written);
    if (problem.empty() && written) problem = Apply(fd, image, count);
    close(image);
    return problem;
}

}  // namespace

FatCode PrepareJournal(FatVolume& v, std::uint64_t bytes) {
    if (v.journalFd < 0) {
        std::string name = v.directoryPath + "/" + JournalPrefix(v.path) + std::string(kJournalNameTail, 'X');
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return CopyFailed(v, errno);
        // Locked before it holds anything, so that no run takes it for one left over.
        int err = LockOpenFile(fd);
        std::uint8_t header[kJournalHeaderBytes];
        MakeHeader(header, 0, v.place.fileBytes, kSumStart);
        if (err == 0 && !WriteFully(fd, header, sizeof header, 0)) err = errno;
        if (err != 0) {
            unlink(name.c_str());
            UnlockAndClose(fd);
            return CopyFailed(v, err);
        }
        v.journalFd = fd;
        v.journalPath = std::move(name);
        v.journalInDirectory = false;
        v.journalRoom = kJournalHeaderBytes;
    }
    // The host disk keeps room for every record the commit may write, so that a full disk shows
    // at the change, as a private copy that does not fit does, and never at the commit.
    const std::uint64_t needed = RoomFor(v.dirtyPages.size() + MostPagesOfAChange(v, bytes));
    if (needed > v.journalRoom) {
        const std::uint64_t room = needed + kRoomStep * kJournalRecordBytes;
        if (fallocate(v.journalFd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(room)) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS) {
            return CopyFailed(v, errno);
        }
        v.journalRoom = room;  // where the host keeps no room ahead, a full disk shows at the commit
    }
    v.hostDiskFull = false;
    return FatCode::Ok;
}

std::string CommitJournal(FatVolume& v) {
    const std::string image = Quoted(v.path);
    if (v.halfWritten) {
        return image + " is not written: a commit of it failed half-way, and its journal " + Quoted(v.journalPath) +
               " puts it back as it was at the next run";
    }
    if (v.unreadable) {
        return image + " is not written: a part of it that a change needed could not be read, so the changes "
                       "of this run are not written to it";
    }
    HostFileStamp now;
    if (!PathStamp(v.path, now) || now != v.stamp) {
        return image + " is not written (another program has changed it since it was read, and its changes "
                       "would be lost); the changes of this run are not written to it";
    }
    const WriteResult result = WriteInPlace(v, true);
    const std::string why = std::string(" (") + StepWords(result.step) + ": " + ErrorText(result.err) + ")";
    switch (result.outcome) {
        case Outcome::Done: return "";
        case Outcome::Untouched:
        case Outcome::PutBack: return image + " is not written" + why + "; it is as it was";
        case Outcome::HalfWritten:
            return image + " is half written" + why + ", and its old bytes could not be put back: its journal " +
                   Quoted(v.journalPath) + " puts it back as it was at the next run";
        case Outcome::NotRetired: {
            const std::string journal = v.journalPath;
            v.journalPath.clear();
            return image + " is written, but its journal " + Quoted(journal) + " is not retired" + why +
                   ": a run that finds it puts the image back as it was before";
        }
    }
    return "";
}

bool CommitJournalFromSignal(FatVolume& v) {
    if (v.dirtyPages.empty() || v.unreadable || v.halfWritten) return false;
    HostFileStamp now;
    if (!PathStamp(v.path, now) || now != v.stamp) return false;
    const Outcome outcome = WriteInPlace(v, false).outcome;
    return outcome == Outcome::Done || outcome == Outcome::NotRetired;
}

void DropJournal(FatVolume& v) {
    for (std::uint32_t page : v.dirtyPages) v.dirty[page] = false;
    v.dirtyPages.clear();
    if (v.journalFd < 0) return;
    // A journal that holds the old bytes of a half-written image stays for the next mount.
    if (!v.halfWritten) unlink(v.journalPath.c_str());
    UnlockAndClose(v.journalFd);
    v.journalFd = -1;
    v.journalPath.clear();
    v.journalRoom = 0;
}

bool RollBackJournals(const std::string& path, bool imageLocked, std::string& recovered, std::string& reason,
                      bool& inUse) {
    recovered.clear();
    for (const std::string& journal : JournalsBeside(path)) {
        // A link is never followed, and nothing but a regular file is a journal.
        const int fd = open(journal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st {};
        std::uint8_t header[kJournalHeaderBytes] = {};
        std::uint32_t count = 0;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            continue;
        }
        // The journal of a run that lives: that run holds the image, and is writing it now.
        if (LockOpenFile(fd) != 0) {
            close(fd);
            HostIdentity identity;
            inUse = IdentityOfPath(journal, identity);
            reason = "it is being written by " + (inUse ? LockHolder(identity) : std::string("another process"));
            return false;
        }
        const Found found = Examine(fd, static_cast<std::uint64_t>(st.st_size), header, count);
        if (found == Found::Foreign) {
            UnlockAndClose(fd);
            continue;
        }
        std::string problem;
        bool written = false;
        if (found == Found::Whole) problem = RollBack(path, imageLocked, fd, count, header, written, inUse);
        if (!problem.empty()) {
            UnlockAndClose(fd);
            reason = "a run that did not end left its journal " + Quoted(journal) + " beside it, which cannot be "
                     "rolled back (" + problem + "); move the journal away to use the image as it is";
            return false;
        }
        // Rolled back, or holding nothing the image shows: retired on the disk first, so that a
        // journal whose removal a power failure undoes is never rolled back over later changes.
        if (written) Retire(fd, Get64(header + kJournalImageBytes));
        unlink(journal.c_str());
        UnlockAndClose(fd);
        if (written) {
            FlushDirectory(DirectoryOf(path));
            recovered = journal;
        }
    }
    return true;
}

const char* JournalBroken(const FatVolume& v) {
    if (v.bytes.Whole()) {
        return v.dirtyPages.empty() && v.journalFd < 0 ? nullptr : "a diskette image has changed pages or a journal";
    }
    if (v.dirty.size() != v.bytes.Pages()) return "the changed pages are not told for every page of the volume";
    if (static_cast<std::size_t>(std::count(v.dirty.begin(), v.dirty.end(), true)) != v.dirtyPages.size()) {
        return "a changed page is listed twice, or not at all";
    }
    for (std::uint32_t page : v.dirtyPages) {
        if (!v.dirty[page]) return "a listed page is not marked changed";
        if (!v.bytes.Loaded(page)) return "a changed page was never read from the image";
    }
    if (!v.dirtyPages.empty() && v.journalFd < 0) return "pages are changed without a journal to commit them through";
    if (v.journalFd >= 0 && v.journalRoom < RoomFor(v.dirtyPages.size())) {
        return "the host disk keeps no room in the journal for every changed page";
    }
    return nullptr;
}
