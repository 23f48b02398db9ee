// FAT12 and FAT16 images (the diskette sizes from 160 KB to 2.88 MB, superfloppies up to 32 MB,
// and hard disks: a partition of up to 2 GB of an image with a partition table) as DOS drives:
// mounting, directories, files, and commits that leave the image file whole. Nothing reaches
// the image file before Commit. On a diskette or superfloppy the first change makes a private
// copy beside it, every later change goes there, and Commit renames the copy over the image. On
// a hard disk Commit writes the changed sectors in place, after their old bytes are safe in a
// journal beside the image, which the next mount rolls back when the commit was cut off.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A DOS date and time as a directory entry holds them.
struct FatStamp {
    std::uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
    std::uint16_t time = 0;  // bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
};
FatStamp MakeFatStamp(int year, int month, int day, int hour, int minute, int second);

enum class FatKind : std::uint8_t { Fat12, Fat16 };

// The attribute byte of a directory entry, bit by bit: the byte DOS's attribute service gets and
// sets.
enum FatAttribute : std::uint8_t {
    kFatReadOnly = 0x01,
    kFatHidden = 0x02,
    kFatSystem = 0x04,
    kFatVolumeLabel = 0x08,
    kFatDirectory = 0x10,
    kFatArchive = 0x20,
};
// The bits SetAttributes changes: the volume-label and directory bits are the entry's own.
constexpr std::uint8_t kFatSettable = kFatReadOnly | kFatHidden | kFatSystem | kFatArchive;

// A file or directory as its directory entry describes it.
struct FatEntry {
    std::string name;  // "NAME.EXT" (or "NAME"), the short name as stored
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;  // 0 for a directory
    FatStamp stamp;          // last written
    std::uint64_t where = 0;  // byte offset of the 32-byte entry in the image: its identity
};

enum class FatType : std::uint8_t { None, File, Directory };

// A path below the root: its names from the root down, one a directory level. The caller has
// taken the path apart and dealt with "." and "..", which are no names here; no names at all
// is the root.
using FatNames = std::vector<std::string>;

// A path resolved below the root. Two paths name the same file when both exist and their
// entries lie at the same place (the root is the one directory with where == 0).
struct FatPath {
    FatType type = FatType::None;  // None: the last part is missing from an existing directory
    std::string leaf;              // the last part as an 8.3 name, "" for the root
    FatNames stored;               // every part as the image names it: an existing entry's
                                   // own name, the missing last part as it would be made
    FatEntry entry;                // when it exists
    std::uint16_t directory = 0;   // first cluster of the directory holding it, 0 for the root
};

// An open file, handed out by Open and Create; id 0 is no file. The access it was opened
// with is the caller's to keep: Read and Write do not ask.
struct FatFile {
    std::uint32_t id = 0;
};

// How a file is opened: Write stands for writing with reading or without.
enum class FatAccess : std::uint8_t { Read, Write };

// Why no change can reach an image file, as the image and its folder were last looked at:
// what keeps its private copy from being made.
enum class FatReadOnly : std::uint8_t {
    No,
    ImageFile,   // the image file lacks its owner's write bit: a diskette with its tab set
    Folder,      // the folder holding it lacks its owner's write bit or refuses new files: no
                 // private copy can be made there
    FileSystem,  // it lies on a read-only file system
};

// The steps of Commit in their order; a probe may fail one or stop the process at it. A private
// copy is flushed, renamed over the image, and the directory flushed; on a hard disk room is
// made for the changed sectors in the image file, the journal written and flushed (with its
// name in the directory), then the image written in place (half of it at ImageHalfWritten) and
// flushed, and the journal retired.
enum class FatCommitStep : std::uint8_t {
    Flush,
    Rename,
    FlushDirectory,
    RoomInImage,
    WriteJournal,
    FlushJournal,
    WriteImage,
    ImageHalfWritten,
    FlushImage,
    RetireJournal,
};
// Returns 0 to let the step go on, or the errno value it then fails with.
using FatCommitProbe = std::function<int(FatCommitStep)>;

// Where a volume lies in its image file, and the disk around it as its partition table and its
// boot sector tell it.
struct FatDiskPlace {
    unsigned partition = 0;       // 1 to 4: its entry in the partition table; 0: the whole file,
                                  // which has no table (a diskette, a superfloppy)
    bool firstInTable = false;    // the first entry of the table that has sectors at all
    std::uint8_t type = 0;        // the entry's partition type (01, 04, 06, 0E)
    std::uint64_t fileBytes = 0;  // the image file's length
    std::uint64_t offset = 0;     // bytes of the file before the volume's boot sector
    std::uint64_t bytes = 0;      // the partition's bytes; the whole file's without a table
    std::uint32_t sectorBytes = 0;  // bytes per sector, as the volume's boot sector gives them
    // A hard disk's geometry: the partition table's, else the boot sector's, else 63 sectors a
    // track and 16 heads; as many cylinders as it takes to hold the whole file.
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t heads = 0;
    std::uint32_t cylinders = 0;
    std::uint64_t fatFrom = 0;  // the bytes of the image file its FAT copies take
    std::uint64_t fatTo = 0;
};

// A drive names an image file, or partition N (1 to 4) of one as FILE@N. A name that leads to
// an existing file is that file, an @ in it or not.
struct FatImageName {
    std::string file;
    unsigned partition = 0;  // 0: the whole file, or the first FAT partition of its table
};
FatImageName SplitImageName(const std::string& name);

struct FatVolume;

// What an operation found on the image. A name longer than 8.3 is cut to 8 and 3 characters as
// DOS does, and a name DOS refuses (empty, a second dot, a space, a control character or one of
// "*+,/:;<=>?[\]|) is a BadPath.
enum class FatCode : std::uint8_t {
    Ok,
    FileMissing,     // the file is missing
    BadPath,         // a directory on the way is missing or is a file, or a name is none DOS takes
    Denied,          // a directory opened, created, deleted or renamed as a file; a read-only file
                     // opened for writing, created over or deleted; an open file deleted; a name
                     // made a directory again or renamed onto; the root directory full, or no
                     // cluster for a new or growing directory
    NotOpen,         // no such open file
    WriteProtected,  // the image file or its folder lacks its owner's write bit, or lies on a
                     // read-only file system (ReadOnly says which)
    CannotWrite,     // the private copy, or room in a hard disk's journal, cannot be made
                     // (HostDiskFull says when the host disk is full); a change would write into
                     // a cluster that the chain of another entry holds too (cross-linked), or the
                     // chains cross too often to be followed; a sector a change needed could not
                     // be read from a hard disk's image file
    Unreadable,      // a cluster chain that breaks off, runs into a loop or ends before the
                     // entry's size; a hard disk's sector that cannot be read (an image file cut
                     // short, or changed by another program since it was read)
};

// Each operation gives the codes named beside it. No chain is followed for more links than the
// disk has clusters, nor past the clusters its entry's size needs, and a change takes no cluster
// that any entry's chain holds.
// A full disk is no error: Write reports the bytes that fit.
class FatImage {
public:
    // Reads the image: a diskette or superfloppy, or a partition of a hard disk (partition 1 to
    // 4, or 0 for its first FAT12 or FAT16 one); nullptr and a reason ("it is larger than 32 MB")
    // when it is none this class can use. A journal that a run which did not end left beside the
    // image is rolled back first (Recovered names it), under the image's lock.
    static std::unique_ptr<FatImage> Mount(const std::string& path, std::string& reason, unsigned partition = 0);
    // Mount, with the image file locked (host_locks.h) for as long as it is mounted, against
    // every other run that locks it: a commit hands the lock on to the new image file, and a
    // file another program puts in its place is locked when it is read again. inUse: another
    // holds the lock (the reason names it).
    static std::unique_ptr<FatImage> MountLocked(const std::string& path, std::string& reason, bool& inUse,
                                                 unsigned partition = 0);
    // Leaves a private copy that was not committed or discarded where it is, and lets go of
    // its lock, so that a later run finds it as a copy left over.
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    FatKind Kind() const;
    std::uint32_t ClusterBytes() const;
    std::uint64_t FreeBytes() const;
    const FatDiskPlace& Place() const;
    // Where the volume of an image file lies, read from its first sector and the volume's boot
    // sector alone, as Mount would find it (no journal is looked at): false with a reason.
    static bool Locate(const std::string& path, unsigned partition, FatDiskPlace& place, std::string& reason);

    // BadPath, Unreadable; a missing last part is no error (type None).
    FatCode Resolve(const FatNames& path, FatPath& out) const;
    // The files and directories of a directory, in directory order, without long-name parts,
    // deleted entries, the volume label, "." and "..": BadPath (missing, or no directory),
    // Unreadable.
    FatCode List(const FatNames& directory, std::vector<FatEntry>& entries) const;

    // Opens an existing file: FileMissing, BadPath, Denied, Unreadable.
    FatCode Open(const FatNames& path, FatAccess access, FatFile& file);
    // A new file in upper case, or an existing one emptied in its own entry: BadPath, Denied,
    // WriteProtected, CannotWrite, Unreadable.
    FatCode Create(const FatNames& path, FatStamp stamp, FatFile& file);
    // Bytes from a position; fewer at the end of the file: NotOpen, Unreadable.
    FatCode Read(FatFile file, std::uint32_t position, void* buffer, std::uint32_t count, std::uint32_t& done) const;
    // Bytes at a position, a gap before it filled with zeros; fewer when the free clusters run
    // out. A count of 0 changes nothing: NotOpen, WriteProtected, CannotWrite, Unreadable.
    FatCode Write(FatFile file, std::uint32_t position, const void* buffer, std::uint32_t count, FatStamp stamp,
                  std::uint32_t& done);
    FatCode Length(FatFile file, std::uint32_t& length) const;  // NotOpen
    // Cuts the file to length (a longer length changes nothing): NotOpen, WriteProtected,
    // CannotWrite, Unreadable.
    FatCode Truncate(FatFile file, std::uint32_t length, FatStamp stamp);
    FatCode Close(FatFile& file);  // NotOpen
    // Deletes a file: FileMissing, BadPath, Denied, WriteProtected, CannotWrite, Unreadable.
    FatCode Delete(const FatNames& path);
    // Gives a file the name to, also in another directory; to must not exist. The entry keeps
    // its clusters, size, attributes and time, and its open files stay open: FileMissing,
    // BadPath, Denied, WriteProtected, CannotWrite, Unreadable.
    FatCode Rename(const FatNames& from, const FatNames& to);
    // A directory with its "." and ".." entries: BadPath, Denied, WriteProtected, CannotWrite,
    // Unreadable.
    FatCode MakeDir(const FatNames& path, FatStamp stamp);
    // Removes a directory that holds nothing: BadPath (missing, or no directory), Denied (it
    // holds entries, or it is the root), WriteProtected, CannotWrite, Unreadable.
    FatCode RemoveDir(const FatNames& path);
    // Sets the read-only, hidden, system and archive bits of a file's or directory's entry to
    // those of attributes (FatAttribute bits); its directory and volume-label bits stay. The
    // root, which has no entry, gives Denied: FileMissing, BadPath, Denied, WriteProtected,
    // CannotWrite, Unreadable.
    FatCode SetAttributes(const FatNames& path, std::uint8_t attributes);

    // What is wrong with the volume as it stands, one line a problem ("\KH.EXE: its chain runs in
    // a loop"; a chain that breaks off, ends early or runs past its entry's size, clusters in two
    // chains or in use in none, a directory without "." and "..", a name twice in a directory,
    // FAT copies that differ): empty when it is consistent.
    std::vector<std::string> Check() const;
    // FAT entries looked up since the mount: the work its calls have done.
    std::uint64_t Lookups() const;

    // Changes not yet committed are held (in the private copy, or in memory on a hard disk).
    bool Changed() const;
    // The private copy holding changes not yet committed, "" when there is none (always on a
    // hard disk). It is locked while it lives, so that no other run takes it for a copy left over.
    const std::string& PrivateCopy() const;
    // A hard disk's journal, made at the first change after a commit and gone with the commit:
    // "" when there is none. Locked while it lives.
    const std::string& Journal() const;
    // The journal a run which did not end had left beside the image, which the mount rolled
    // back: "" when there was none.
    const std::string& Recovered() const;
    // Why no change can reach the image file, as found at mount and by the last change tried.
    FatReadOnly ReadOnly() const;
    // The last change tried found no room on the host disk for the private copy.
    bool HostDiskFull() const;
    // The private copies a run that never committed or discarded left beside the image at path
    // (a kill, a power cut), in name order: regular files (no links) of the image's own size
    // and name pattern that mount as FAT images and that no running run holds locked.
    static std::vector<std::string> LeftOverCopies(const std::string& path);
    // Replaces the image file by the private copy: flushed, renamed over it, the directory
    // flushed; on a hard disk, writes the changed sectors in place once the journal holds their
    // old bytes. Never over an image file that another program has changed since it was read
    // (another file, size or time of change): its changes would be lost. "" when done (or
    // nothing changed), else one line saying what failed and, when the image is still the old
    // one, where the private copy keeps the changes (a hard disk keeps them in memory, for the
    // next commit).
    std::string Commit();
    // Throws the changes away: the private copy is deleted, the image read again and every
    // open file closed. "" when done, else why the image cannot be read again.
    std::string Discard();
    // Another program may have written the image file since it was read or committed: when it
    // has (another file, size or time of change), it is read again and every open file is
    // closed. Only without changes of this side's own, which Commit writes first. "" when
    // done, else why it is no image now (what was read before stays).
    std::string Reload();
    void SetCommitProbe(FatCommitProbe probe);

    // Commit for a signal handler, when the process is about to die: system calls alone, no
    // allocation and no message. Does nothing and returns false while an operation is
    // changing the image, when a change missed the private copy, when nothing changed, or when
    // another program has changed the image file since it was read.
    bool CommitFromSignal();

private:
    explicit FatImage(std::unique_ptr<FatVolume> volume);
    static std::unique_ptr<FatImage> MountWith(const std::string& path, unsigned partition, bool lock,
                                               std::string& reason, bool& inUse);
    std::unique_ptr<FatVolume> volume_;
};
