// The files the program has open, whatever their medium: one record for each file, its length
// as the program sees it, and the window that reads are served from and writes gathered in;
// the moments the windows are written out.
#include <algorithm>
#include <cstring>

#include "machine/core.h"

namespace {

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

bool KnowLength(SharedFile& file) {
    if (file.lengthKnown) return true;
    MediumFile* medium = file.reader ? file.reader : file.writer;
    if (!medium->Length(file.length)) return false;
    file.lengthKnown = true;
    file.roomTo = file.length;  // others may have cut the file, and the room with it
    return true;
}

// The room reserved past the file's end goes back to the host, once its bytes are written
// out; false when they could not be.
bool GiveBackRoom(SharedFile& file) {
    if (!file.roomPastEnd) return true;
    if (WriteOut(file) != kDosOk) return false;
    file.writer->GiveBackRoom();
    file.roomPastEnd = false;
    file.roomTo = file.length;
    return true;
}

// A write finds the disk full: the other files on the same volume write out what they gather,
// which the program wrote first, and give back the room they hold past their ends, so that
// this one gets what is left, as it would if nothing were gathered. True when any did.
bool TakeBackRoomOfOthers(const SharedFile& full) {
    bool any = false;
    for (SharedFile& other : TheMachine().sharedFiles) {
        if (other.users == 0 || &other == &full || other.identity.volume != full.identity.volume) continue;
        if (other.roomPastEnd) {
            if (GiveBackRoom(other)) any = true;
        } else {
            const bool held = Dirty(other);
            if (WriteOut(other) != kDosOk) continue;  // a failure stays with its file
            any = any || held;
            other.roomTo = other.length;  // room it took as spare may be gone: it asks again
        }
    }
    return any;
}

// How much of a write into the window, at position, the disk has room for. Growth past the
// room reserved so far reserves a window's worth ahead, so that a run of small writes asks the
// medium once per window.
std::uint32_t RoomFor(SharedFile& file, std::uint64_t position, std::uint32_t count) {
    const std::uint64_t end = position + count;
    if (!file.reserves || end <= file.roomTo) return count;
    using Room = MediumFile::Room;
    // Room taken as spare was not reserved: the window's unwritten bytes below roomTo may lie
    // in it, so the room is asked for from the first of them.
    const std::uint64_t from = Dirty(file) ? std::min(file.roomTo, file.windowStart + file.dirtyFrom) : file.roomTo;
    std::uint64_t reachable = 0;
    switch (file.writer->Reserve(from, end, end + kWindowBytes, reachable)) {
        case Room::NotReserved: file.reserves = false; return count;
        case Room::Spare: file.roomTo = std::max(file.roomTo, reachable); return count;
        case Room::Reserved: break;
    }
    file.roomPastEnd = true;
    if (reachable < end && TakeBackRoomOfOthers(file)) {
        std::uint64_t more = 0;
        if (file.writer->Reserve(std::max(from, reachable), end, end, more) != Room::NotReserved) {
            reachable = std::max(reachable, more);
        }
    }
    // What lies below the file's length needs no new room; past it, only what was reserved.
    file.roomTo = std::max(reachable, file.length);
    return reachable > position ? static_cast<std::uint32_t>(std::min<std::uint64_t>(count, reachable - position)) : 0;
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

SharedFile* ShareFile(std::unique_ptr<MediumFile> opened, OpenAccess access, const EntryInfo& info, bool emptied) {
    Machine& m = TheMachine();
    for (SharedFile& file : m.sharedFiles) {
        if (file.users == 0 || file.identity != info.identity) continue;
        if (emptied || !file.lengthKnown) {
            if (emptied) EmptyWindow(file);
            file.length = info.size;
            file.lengthKnown = true;
            file.roomTo = info.size;
        }
        Keep(file, std::move(opened), access);
        ++file.users;
        return &file;
    }
    for (SharedFile& file : m.sharedFiles) {
        if (file.users != 0) continue;
        file.identity = info.identity;
        file.length = info.size;
        file.lengthKnown = true;
        file.roomTo = info.size;
        file.reserves = true;
        file.roomPastEnd = false;
        EmptyWindow(file);
        Keep(file, std::move(opened), access);
        file.users = 1;
        return &file;
    }
    return nullptr;
}

std::uint16_t ReleaseFile(SharedFile& file) {
    // Every close is a moment others see the file at, also while another handle keeps it open.
    const std::uint16_t code = WriteOut(file);
    if (--file.users > 0) return code;
    if (code == kDosOk) GiveBackRoom(file);
    EmptyWindow(file);
    file.reader = nullptr;
    file.writer = nullptr;
    file.opened[0].reset();
    file.opened[1].reset();
    return code;
}

std::uint16_t SharedRead(SharedFile& file, std::uint64_t position, void* buffer, std::uint32_t count,
                         std::uint32_t& done) {
    done = 0;
    if (!file.reader) return kDosAccessDenied;
    if (!KnowLength(file)) return kDosReadFault;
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
    if (!KnowLength(file)) return kDosWriteFault;
    if (count == 0) return kDosOk;
    if (file.writer->WritesThrough()) {
        // Straight to the medium, which alone knows how much it takes; the window may hold
        // these bytes as they were, and is read again.
        if (std::uint16_t code = WriteOut(file)) return code;
        file.valid = 0;
        const std::uint16_t code = file.writer->WriteAt(position, buffer, count, done);
        file.length = std::max(file.length, position + done);
        return code;
    }
    if (!WindowTakes(file, position, count)) {
        if (std::uint16_t code = WriteOut(file)) return code;
        file.valid = 0;
        if (count >= kWindowBytes) {
            // The medium itself tells a full disk here, as a short write.
            const std::uint16_t code = file.writer->WriteAt(position, buffer, count, done);
            file.length = std::max(file.length, position + done);
            file.roomTo = std::max(file.roomTo, position + done);
            return code;
        }
        MakeWindow(file);
        file.windowStart = position;
    }
    count = RoomFor(file, position, count);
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
    done = count;
    return kDosOk;
}

bool SharedLength(SharedFile& file, std::uint64_t& length) {
    if (!KnowLength(file)) return false;
    length = file.length;
    return true;
}

void FileMoved(const FileIdentity& before, const FileIdentity& after) {
    for (SharedFile& file : TheMachine().sharedFiles) {
        if (file.users > 0 && file.identity == before) file.identity = after;
    }
}

void WriteOutFileBuffers() {
    for (SharedFile& file : TheMachine().sharedFiles) {
        if (file.users > 0) WriteOut(file);
    }
}

void GiveBackRoomAtEnd() {
    for (SharedFile& file : TheMachine().sharedFiles) {
        if (file.users > 0) GiveBackRoom(file);
    }
}

void LookAgainAtDrives() {
    Machine& m = TheMachine();
    if (!m.filesTouched) return;
    m.filesTouched = false;
    for (SharedFile& file : m.sharedFiles) {
        if (file.users == 0 || WriteOut(file) != kDosOk) continue;  // bytes still unwritten stay
        EmptyWindow(file);
        file.lengthKnown = false;
    }
    for (Drive& drive : m.drives) {
        if (drive.medium) drive.medium->Forget();
    }
}

void DropUnwrittenBuffers() {
    for (SharedFile& file : TheMachine().sharedFiles) {
        EmptyWindow(file);
        file.lengthKnown = false;
    }
}
