// The room a drive takes: one layer around every drive's medium, folder or image, that alone
// decides how many bytes a write may add to a file, so that a full disk is decided in one place
// for every kind of drive: the bytes DOSPC_FREE_<L> leaves the drive letter, and on a folder the
// host disk's room, promised before the file layer gathers bytes past a file's end and kept
// with the host's own blocks once the disk nears full. Internal to the machine.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/drive.h"

// The bytes a drive letter can still take (DOSPC_FREE_<L>), shared by every diskette that goes
// into the drive.
struct ByteBudget {
    std::uint64_t freeBytes = 0;
};

// The medium with its room kept: the files it opens and creates promise room (MediumFile::
// Promise) within the budget, if any (null: no limit but the medium's own), and within the
// host disk's room; a write-through file's write is cut to the budget where it is made. A
// delete, and a create that empties a file, give its bytes back to the budget.
std::unique_ptr<DriveMedium> KeepRoom(std::unique_ptr<DriveMedium> medium, std::shared_ptr<ByteBudget> budget);
