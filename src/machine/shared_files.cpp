// The files the program has open, whatever their medium: one record for each file, its length
// as the program sees it, and the window that reads are served from and writes gathered in,
// within the room the medium has promised; the rules of a record; the moments the windows are
// written out.
#include "machine/shared_files.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/check.h"

namespace {

// The records, at most one for each handle the program has open.
std::array<SharedFile, kSharedFileRecords> records;

bool Reads(OpenAccess access) { return access != OpenAccess::Write; }
bool Writes(OpenAccess access) { return access != OpenAccess::Read; }

// Keeps a handle's open file when it lets the record read or write where it could not yet;
// otherwise the file closes again at once, and the record's own opens serve the handle.
void Keep(SharedFile& file, std::unique_ptr<MediumFile> opened, OpenAccess access) {
    const bool reads = Reads(access) && !file.reader;
    const bool writes = Writes(access) && !file.writer;
    if (!reads && !writes) return;
    MediumFile* kept = opened.get();
    (file.opened[0] ? file.opened[1] : file.opened[0]) = std::move(opened);
    if (reads) file.reader = kept;
    if (writes) file.writer = kept;
}

void EmptyWindow(SharedFile& file) {
    file.valid = 0;
    file.dirtyFrom = 0;
    file.dirtyTo = 0;
}

bool Dirty(const SharedFile& file) { return file.dirtyTo > file.dirtyFrom; }

// Writes the window's unwritten bytes to the medium. Only the medium's write is called and
// nothing is allocated, so a signal handler may call it too.
std::uint16_t WriteOut(SharedFile& file) {
    if (!Dirty(file)) return kDosOk;
    std::uint32_t done = 0;
    const std::uint16_t code = file.writer->WriteAt(file.windowStart + file.dirtyFrom, file.window.get() + file.dirtyFrom,
                                                    file.dirtyTo - file.dirtyFrom, done);
    file.dirtyFrom += done;  // what reached the medium is written, also when a fault stops the rest
    if (code != kDosOk) return code;
    // A host disk that takes fewer bytes is full; DOS took these bytes long ago, so this can
    // only be told as a fault of writing them.
    if (Dirty(file)) return kDosWriteFault;
    file.dirtyFrom = 0;
    file.dirtyTo = 0;
    return kDosOk;
}

// The record after an operation that changed it.
void Checked(const SharedFile& file) { MACHINE_CHECK_RULES(SharedFileBroken(file)); }

bool KnowLength(SharedFile& file) {
    if (file.lengthKnown) return true;
    MediumFile* medium = file.reader ? file.reader : file.writer;
    if (!medium->Length(file.length)) return false;
    file.lengthKnown = true;
    file.roomTo = file.length;  // others may have changed the file: room is asked for from here
    Checked(file);
    return true;
}

// How much of a write at position the medium takes: all of it below the room promised, else
// what the medium promises now, which is less when the disk is full.
std::uint32_t Promised(SharedFile& file, std::uint64_t position, std::uint32_t count) {
    const std::uint64_t end = position + count;
    if (end <= file.roomTo) return count;
    const std::uint64_t promised = file.writer->Promise(file.roomTo, position, end);
    file.roomTo = std::max(file.roomTo, promised);
    return promised > position ? static_cast<std::uint32_t>(std::min<std::uint64_t>(count, promised - position)) : 0;
}

// What a write straight to the medium left: the file is as long as the bytes it took.
void Grown(SharedFile& file, std::uint64_t end) {
    file.length = std::max(file.length, end);
    file.roomTo = std::max(file.roomTo, file.length);
}

void MakeWindow(SharedFile& file) {
    if (!file.window) file.window = std::make_unique<std::uint8_t[]>(kWindowBytes);
}

bool InWindow(const SharedFile& file, std::uint64_t position, std::uint32_t count) {
    return position >= file.windowStart && position + count <= file.windowStart + file.valid;
}

// A write the window can take: it starts inside the bytes the window holds or right after
// them, and ends inside the window.
bool WindowTakes(const SharedFile& file, std::uint64_t position, std::uint32_t count) {
    return file.window && position >= file.windowStart && position <= file.windowStart + file.valid &&
           position + count <= file.windowStart + kWindowBytes;
}

}  // namespace

const char* SharedFileBroken(const SharedFile& file) {
    if (file.users == 0) {
        if (file.reader || file.writer || file.opened[0] || file.opened[1]) return "a free record keeps no open file";
        return Dirty(file) ? "a free record holds no unwritten bytes" : nullptr;
    }
    const auto kept = [&](const MediumFile* medium) {
        return !medium || medium == file.opened[0].get() || medium == file.opened[1].get();
    };
    if (!file.reader && !file.writer) return "a record in use reads or writes";
    if (!kept(file.reader) || !kept(file.writer)) return "a record reads and writes through opens it keeps";
    if (file.valid > kWindowBytes || (file.valid > 0 && !file.window)) return "the valid bytes lie within the window";
    if (file.dirtyFrom > file.dirtyTo || file.dirtyTo > file.valid) return "the unwritten bytes lie within the valid ones";
    if (Dirty(file) && (!file.writer || file.writer->WritesThrough())) {
        return "only a file that gathers writes holds unwritten bytes";
    }
    if (!file.lengthKnown) return file.valid > 0 ? "a file whose length is to be asked again holds no bytes" : nullptr;
    if (file.valid > 0 && file.windowStart + file.valid > file.length) return "the length is never below the bytes the window holds";
    if (file.roomTo < file.length) return "the room promised reaches the length";
    return nullptr;
}

SharedFile* ShareFile(std::unique_ptr<MediumFile> opened, OpenAccess access, const EntryInfo& info, bool emptied) {
    for (SharedFile& file : records) {
        if (file.users == 0 || file.identity != info.identity) continue;
        if (emptied || !file.lengthKnown) {
            if (emptied) EmptyWindow(file);
            file.length = info.size;
            file.lengthKnown = true;
            file.roomTo = info.size;
        }
        Keep(file, std::move(opened), access);
        ++file.users;
        Checked(file);
        return &file;
    }
    for (SharedFile& file : records) {
        if (file.users != 0) continue;
        file.identity = info.identity;
        file.length = info.size;
        file.lengthKnown = true;
        file.roomTo = info.size;
        EmptyWindow(file);
        Keep(file, std::move(opened), access);
        file.users = 1;
        Checked(file);
        return &file;
    }
    return nullptr;
}

std::uint16_t ReleaseFile(SharedFile& file) {
    // Every close is a moment others see the file at, also while another handle keeps it open.
    const std::uint16_t code = WriteOut(file);
    if (--file.users == 0) {
        if (code == kDosOk && file.writer) file.writer->GiveBackRoom();
        EmptyWindow(file);
        file.reader = nullptr;
        file.writer = nullptr;
        file.opened[0].reset();
        file.opened[1].reset();
    }
    Checked(file);
    return code;
}

std::uint16_t SharedRead(SharedFile& file, std::uint64_t position, void* buffer, std::uint32_t count,
                         std::uint32_t& done) {
    done = 0;
    if (!file.reader) return kDosAccessDenied;
    if (!KnowLength(file)) return kDosFileLost;
    if (position >= file.length) return kDosOk;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, file.length - position));
    if (!InWindow(file, position, count)) {
        // What the window holds unwritten goes to the medium first, so that the medium has
        // every byte the program wrote before it is read again.
        if (std::uint16_t code = WriteOut(file)) return code;
        file.valid = 0;
        if (count >= kWindowBytes) return file.reader->ReadAt(position, buffer, count, done);
        MakeWindow(file);
        file.windowStart = position;
        const auto ahead = static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowBytes, file.length - position));
        std::uint32_t got = 0;
        if (file.reader->ReadAt(position, file.window.get(), ahead, got) != kDosOk) {
            // The read-ahead failed somewhere; the read as asked tells whether these bytes can
            // be read, and answers with its own fault.
            return file.reader->ReadAt(position, buffer, count, done);
        }
        file.valid = got;
        Checked(file);
        count = std::min(count, got);
    }
    std::memcpy(buffer, file.window.get() + (position - file.windowStart), count);
    done = count;
    return kDosOk;
}

std::uint16_t SharedWrite(SharedFile& file, std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) {
    done = 0;
    if (!file.writer) return kDosAccessDenied;
    if (!KnowLength(file)) return kDosFileLost;
    if (count == 0) return kDosOk;
    const bool through = file.writer->WritesThrough();
    if (through || !WindowTakes(file, position, count)) {
        if (std::uint16_t code = WriteOut(file)) return code;
        file.valid = 0;
        if (through || count >= kWindowBytes) {
            // Straight to the medium, which tells a full disk itself as a short write: a medium
            // that writes through alone knows how much it takes (the window may hold these
            // bytes as they were, and is read again).
            if (!through) count = Promised(file, position, count);
            const std::uint16_t code = count == 0 ? std::uint16_t{kDosOk} : file.writer->WriteAt(position, buffer, count, done);
            Grown(file, position + done);
            Checked(file);
            return code;
        }
        MakeWindow(file);
        file.windowStart = position;
    }
    count = Promised(file, position, count);
    if (count == 0) return kDosOk;  // the disk is full: DOS moves no bytes and reports no error
    const auto at = static_cast<std::uint32_t>(position - file.windowStart);
    std::memcpy(file.window.get() + at, buffer, count);
    if (!Dirty(file)) {
        file.dirtyFrom = at;
        file.dirtyTo = at + count;
    } else {
        file.dirtyFrom = std::min(file.dirtyFrom, at);
        file.dirtyTo = std::max(file.dirtyTo, at + count);
    }
    file.valid = std::max(file.valid, at + count);
    file.length = std::max(file.length, position + count);
    Checked(file);
    done = count;
    return kDosOk;
}

std::uint16_t SharedLength(SharedFile& file, std::uint64_t& length) {
    if (!KnowLength(file)) return kDosFileLost;
    length = file.length;
    return kDosOk;
}

void FileMoved(const FileIdentity& before, const FileIdentity& after) {
    for (SharedFile& file : records) {
        if (file.users > 0 && file.identity == before) file.identity = after;
    }
}

void WriteOutFileBuffers() {
    for (SharedFile& file : records) {
        if (file.users == 0) continue;
        WriteOut(file);
        Checked(file);
    }
}

void GiveBackRoomAtEnd() {
    for (SharedFile& file : records) {
        if (file.users > 0 && file.writer && WriteOut(file) == kDosOk) file.writer->GiveBackRoom();
        Checked(file);
    }
}

void LookAgainAtFiles() {
    for (SharedFile& file : records) {
        if (file.users == 0 || WriteOut(file) != kDosOk) continue;  // bytes still unwritten stay
        EmptyWindow(file);
        file.lengthKnown = false;
        Checked(file);
    }
}

void DropUnwrittenBuffers() {
    for (SharedFile& file : records) {
        EmptyWindow(file);
        file.lengthKnown = false;
        Checked(file);
    }
}

void CloseFilesUnwritten() {
    for (SharedFile& file : records) file = SharedFile{};
}
