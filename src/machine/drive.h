// What stands behind a drive letter: its medium, which finds entries and moves bytes: a host
// folder (local_drive.cpp) or a FAT diskette image file (image_drive.cpp). Internal to the
// machine.
//
// The line between the two sides: the DOS side (dos_files.cpp, drives.cpp, exec.cpp) keeps the
// drive table, the current directories, the handles with their access and file positions, and
// every DOS rule (what may be opened how, write protection, the pending result, critical
// errors, injected failures). A medium knows nothing of these: it resolves names below its
// root, tells what an entry is, opens, creates, deletes and makes entries, and reads and writes
// at a given position, reporting each failure as a DOS code. How many bytes a drive still takes
// (DOSPC_FREE_<L>, the host disk's room) is one layer around every medium (medium_room.h).
//
// To add a DOS service: declare it in dos.h, write it in dos_files.cpp as one call of Perform
// (which checks Ctrl-C, writes out the windows and resolves the name of a service on a name,
// counts the call and injects its failure, skips it while a failure is pending and leaves its
// code pending), name its fault kind once in MACHINE_FAULT_OPS in core.h, and add here only the
// operation it needs of a medium, for every medium.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos.h"

// Where a DOS name lies on a medium, as the medium names its entries.
struct MediumPath {
    std::vector<std::string> parents;  // the directories from the root down to the entry's own
    std::string leaf;                  // the existing entry, or the name it would be created with;
                                       // "" for the root itself
    bool exists = false;
};

// Two names with the same identity lead to one file, also on two drives.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t entry = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Why a drive takes no change: the write rules refuse every change to a protected drive with
// 150, and the end line names the reason.
enum class Protection : std::uint8_t {
    None,
    Setting,             // DOSPC_PROTECT names the drive
    ReadOnlyImage,       // its image file lacks its owner's write bit
    ReadOnlyFolder,      // the folder holding its image takes no private copy
    ReadOnlyFileSystem,  // its image lies on a read-only file system
};

struct EntryInfo {
    bool directory = false;
    bool special = false;   // a FIFO, socket or device: never opened, read, started or entered
    bool readOnly = false;  // the read-only attribute: DOS opens such a file for reading only
    std::uint8_t attributes = 0;  // the whole attribute byte (DosAttribute), read-only and
                                  // directory bits as above
    std::uint64_t size = 0;
    FileIdentity identity;
};

// The codes a medium's failures are told with, one for each kind, whatever call meets it (the
// rest are the medium's own, from its host errors):
//   kDosFileLost    the medium has lost an open file and cannot tell its length (an image read
//                   again after another program changed it has closed every file open on it):
//                   every read, write and length of it fails so
//   kDosWriteFault  bytes the file layer gathered found the medium full, or failing, when they
//                   were written out: DOS took them long ago, so only a fault can tell it
constexpr std::uint16_t kDosFileLost = kDosBadHandle;

// An open file on a medium. It has no position of its own: every transfer says where. Closed
// when it is destroyed.
class MediumFile {
public:
    virtual ~MediumFile() = default;

    // Moves up to count bytes at position; done is what was moved, also when a fault stops the
    // transfer part way. Reading at the end moves fewer bytes and is no fault; so is a write that
    // finds the medium full.
    virtual std::uint16_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count,
                                 std::uint32_t& done) = 0;
    virtual std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                                  std::uint32_t& done) = 0;
    // The file's length on the medium; false when the medium cannot tell (kDosFileLost).
    virtual bool Length(std::uint64_t& length) = 0;
    // True when a write must reach the medium at once: a medium that runs full as a diskette
    // does (an image's free clusters) tells the short write only to the write itself, which DOS
    // reports to the program there and then. The file layer gathers no writes for such a file.
    virtual bool WritesThrough() const { return false; }

    // ---- The room the file may grow into (medium_room.cpp keeps it for every drive) ----------

    // The caller holds room for the file's bytes up to held (what the medium promised before, or
    // the file's length) and wants it up to end, for a write at `at`: where the room promised now
    // ends, end when it all fits, less when the medium is full before it; not past `at` when
    // nothing of the write fits. The bytes below the promise may be held back and written later
    // without finding the medium full. A medium that keeps no room promises all.
    virtual std::uint64_t Promise(std::uint64_t /*held*/, std::uint64_t /*at*/, std::uint64_t end) { return end; }
    // Every byte promised has been written: room kept past the file's end goes back, leaving
    // its length as it is.
    virtual void GiveBackRoom() {}

    // ---- What a host file offers the room kept around it -------------------------------------

    // The bytes its volume has free for any file.
    virtual std::uint64_t VolumeFree() { return 0; }
    enum class Allocation {
        Done,         // the medium's blocks for the bytes are the file's now
        Full,         // the volume has not that much room
        Unsupported,  // the medium takes no room ahead: a full medium shows at the write
    };
    // Takes the volume's room for the file's bytes [from, to) without changing its length.
    virtual Allocation Allocate(std::uint64_t /*from*/, std::uint64_t /*to*/) { return Allocation::Unsupported; }
};

class DriveMedium {
public:
    virtual ~DriveMedium() = default;

    // Finds DOS names, one per directory level from the root, without regard to case. Every
    // name but the last must be an existing directory (else 3); the last may be missing. No
    // names at all is the root. A name that would lead outside the medium fails with 5.
    virtual std::uint16_t Resolve(const std::vector<std::string>& names, MediumPath& path) = 0;
    // What an existing entry is.
    virtual std::uint16_t Entry(const MediumPath& path, EntryInfo& info) = 0;
    // Opens an existing file; Create makes a new file or empties an existing one, for reading
    // and writing. Both tell what they opened. Anything but a file (a directory, a FIFO, a
    // socket, a device) fails with 5 and is neither opened nor emptied. Neither checks the other
    // DOS rules (the read-only attribute, a write-protected drive): the caller does, before
    // Create has emptied anything.
    virtual std::uint16_t Open(const MediumPath& path, OpenAccess access,
                               std::unique_ptr<MediumFile>& file, EntryInfo& info) = 0;
    virtual std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file,
                                 EntryInfo& info) = 0;
    virtual std::uint16_t Delete(const MediumPath& path) = 0;
    // Gives an existing entry the name to, which must not exist: an entry that is there by the
    // time the medium renames is kept, and the call fails with 5. 17 when the medium cannot move
    // the entry between the two directories.
    virtual std::uint16_t Rename(const MediumPath& from, const MediumPath& to) = 0;
    virtual std::uint16_t MakeDirectory(const MediumPath& path) = 0;
    // Sets the read-only, hidden, system and archive attributes of an existing entry below the
    // root to those of attributes (kSettableAttributes; the caller has refused any other bit),
    // keeping its directory bit. A medium that cannot keep one leaves it as it reads.
    virtual std::uint16_t SetAttributes(const MediumPath& path, std::uint8_t attributes) = 0;
    // 0 when the path is an existing directory that can be made the current one.
    virtual std::uint16_t CheckDirectory(const MediumPath& path) = 0;
    // The host file behind an entry when the host can start it as it stands; "" when it must be
    // copied out to run.
    virtual std::string RunnableHostPath(const MediumPath& path) = 0;
    // A medium may keep what it learnt of its directories between calls, true to its own
    // changes. Others may change it while the program waits for a key or runs another program:
    // the caller says so here, and the medium looks again at its next call.
    virtual void Forget() = 0;
    // Makes what the medium holds back from the host final, so that another program sees it
    // (an image's changes replace the image file): "" when done or when nothing was held back,
    // else one line saying what failed and where the changes are kept. written: changes held
    // back have reached the host now (false when there were none, or when they are kept back).
    virtual std::string Commit(bool& written) = 0;
    // Another program has run, which may have changed what stands behind the medium: it looks
    // again (its open files may be gone then). "" when it can go on, else one line saying why
    // it cannot.
    virtual std::string Reload() = 0;
    // Why the medium itself takes no change (never Setting): an image whose private copy
    // cannot be made, as found when it was read and at the last change tried.
    virtual Protection ReadOnlyReason() const { return Protection::None; }
    // The last change tried found the host disk under the medium full (an image's private copy
    // did not fit).
    virtual bool HostDiskFull() const { return false; }
};

// What a run holds of a drive's folder or image file from its start to its end: the lock that
// keeps a second run off it (host_locks.h) and, for an image, the image mounted, so that its
// lock moves on with it at every commit. Let go when destroyed.
class BackingHold {
public:
    virtual ~BackingHold() = default;
};

// A medium on a host folder, for DOSPC_<L> naming a directory.
std::unique_ptr<DriveMedium> CreateLocalDrive(const std::string& hostDirectory);
// Holds a host folder for the run: null with the words that follow its name when another run
// holds it ("is in use by process 1234 (install)").
std::unique_ptr<BackingHold> HoldFolder(const std::string& hostDirectory, std::string& problem);
// A medium on a FAT12 or FAT16 image file (a diskette, or a hard disk's partition: its first FAT
// one, or FILE@N), for DOSPC_<L> naming a regular file. Drives that
// name the same image file share what is mounted; one held for the run (HoldImage) is looked
// at again as it goes into the drive. Null when it cannot be mounted; notes gets a line saying
// why, and one for a private copy an earlier run left beside the image.
std::unique_ptr<DriveMedium> CreateImageDrive(const std::string& imageFile, std::vector<std::string>& notes);
// The DOS code of what the FAT library found on an image (fat_image.h): the one place its codes
// become DOS codes.
enum class FatCode : std::uint8_t;
std::uint16_t DosCodeOf(FatCode code);
// Mounts an image file for the run, locked: null with the words that follow its name when
// another run holds it or it cannot be mounted. notes gets a line for each private copy an
// earlier run left beside it.
std::unique_ptr<BackingHold> HoldImage(const std::string& imageFile, std::string& problem, std::vector<std::string>& notes);
// Whether a FAT image file (or partition FILE@N) can be mounted: "" when it can, else the reason
// it cannot.
std::string ImageProblem(const std::string& imageFile);
// The host file or folder a drive's path leads to: FILE for partition N of an image, FILE@N.
std::string HostPathOf(const std::string& drivePath);
// For a fatal signal: the changes of every mounted image that is not half-way through one are
// committed, with system calls alone.
void CommitImagesFromSignal();
