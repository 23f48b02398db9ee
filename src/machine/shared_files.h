// The files the program has open, one record for each file whatever the medium, shared by every
// handle on it (also through two drive letters): the medium's open file, the length as the
// program sees it, and one window of the file's bytes that serves reads ahead and gathers
// writes behind, as DOS's own buffers do, so that a run of small transfers costs the medium a
// few large ones. Internal to the machine; the DOS side (dos_files.cpp) keeps each handle's
// position and every DOS rule.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/drive.h"

// A window this size is read ahead or gathered before it goes to the medium in one transfer.
// Each transfer costs the host a call (and the room kept for a file asks the host volume once a
// window): at 64 KB those calls took about a fifth of a large upgrade's time.
constexpr std::uint32_t kWindowBytes = 1024 * 1024;
// The records there are: one for each handle a DOS with FILES=20 leaves a program.
constexpr int kSharedFileRecords = 15;

// The record is a cache of its file: the medium holds the truth, and the rules below
// (SharedFileBroken) hold after every operation on a record.
struct SharedFile {
    int users = 0;  // the handles on it; the record is free at 0
    FileIdentity identity;
    std::unique_ptr<MediumFile> opened[2];  // the opens it keeps: at most one a handle brought for
                                            // reading and one for writing (or one for both)
    MediumFile* reader = nullptr;           // which of them reads, which writes; null if none can
    MediumFile* writer = nullptr;
    std::uint64_t length = 0;  // as the program sees it, unwritten bytes included
    bool lengthKnown = true;   // false once others may have changed the file: ask the medium

    // The medium has promised to take every byte below roomTo (MediumFile::Promise): the window
    // gathers no byte past it, so that nothing it holds can find the disk full when written out.
    std::uint64_t roomTo = 0;

    // window[0, valid) holds the file's bytes from position windowStart on as the program sees
    // them; window[dirtyFrom, dirtyTo) of them have not reached the medium yet.
    std::unique_ptr<std::uint8_t[]> window;  // kWindowBytes, made at the record's first use
    std::uint64_t windowStart = 0;
    std::uint32_t valid = 0;
    std::uint32_t dirtyFrom = 0;
    std::uint32_t dirtyTo = 0;
};

// The rules of a record: null when they all hold, else the words of the first one broken.
// Checked (MACHINE_CHECK_RULES) after every operation below that changes a record.
const char* SharedFileBroken(const SharedFile& file);

// Takes a file a handle has just opened or created into its record: the one already open on
// the same file, else a free one. emptied: a create has just cut the file to nothing. Null when
// every record is in use (the caller keeps no more handles than there are records).
SharedFile* ShareFile(std::unique_ptr<MediumFile> file, OpenAccess access, const EntryInfo& info,
                      bool emptied);
// A handle lets go of its record: what is unwritten is written out, and the last handle closes
// the medium's files. The result is that of the write-out.
std::uint16_t ReleaseFile(SharedFile& file);

// Moves up to count bytes at position, as MediumFile does, through the window. A read that the
// window cannot serve reads ahead from position; when that fails it is made again exactly as
// asked, so that a fault answers the read that needed the bytes. A write the window cannot
// take writes out what it holds first; a failure to do so is this call's result, the bytes
// staying unwritten for the next try. A write past the room the medium has promised asks it for
// more first, and is cut to what the medium promises when the disk is full, as the medium would
// cut it if the bytes went there now. A file whose medium writes through (an image) has every
// write go to the medium at once. A file the medium has lost fails with kDosFileLost.
std::uint16_t SharedRead(SharedFile& file, std::uint64_t position, void* buffer, std::uint32_t count,
                         std::uint32_t& done);
std::uint16_t SharedWrite(SharedFile& file, std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done);
// The length as the program sees it: 0, or kDosFileLost when the medium cannot tell.
std::uint16_t SharedLength(SharedFile& file, std::uint64_t& length);
// A rename gave an entry a new identity (an image's entry that moved into another directory):
// the record of the file open under it goes with it, so that a file made later where the entry
// stood gets a record of its own.
void FileMoved(const FileIdentity& before, const FileIdentity& after);

// ---- The moments at which what the program wrote must be on the drives ----

// Writes every file's unwritten bytes to its medium: before every call that names a file
// (Perform does it for every DOS service on a name; the start of a program), at every key wait
// and at every end of the program, a fatal signal's included: only the media's writes are
// called and nothing is allocated. A failure stays with its file, whose next call answers it.
void WriteOutFileBuffers();
// At an end the program lives through DOS closes every file: what the open files hold is
// written out and the room kept past their ends given back.
void GiveBackRoomAtEnd();
// Others may change the files from now on (a key wait, another program): what each window
// holds is written out and let go, and the file's length is asked of the medium at its next
// call. A file whose bytes could not be written out keeps them, and its length, for the next try.
void LookAgainAtFiles();
// The program stops as at a power failure: what the windows hold unwritten is lost, as it is
// on a PC, and nothing of it is written out after this.
void DropUnwrittenBuffers();
// A new machine boots: every record is let go and its medium's files closed, with nothing
// written out (the last run's bytes were written out before).
void CloseFilesUnwritten();
