// A drive on a FAT image file (a diskette, or a partition of a hard disk, FILE@N): the DOS names
// the drive table has split go to the FAT library as they are, every entry and transfer is one
// call of it, and the changes stay in the image's private copy (a hard disk: in memory) until
// Commit. The images mounted now are kept once each, shared by every
// drive that names the same file, and listed where a signal handler can reach them; a run
// holds every image of its settings mounted and locked from its start to its end.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>

#include "machine/drive.h"
#include "machine/fat/fat_image.h"
#include "machine/locks/host_locks.h"
#include "machine/text.h"

namespace {

// ---- The images mounted now -----------------------------------------------------------------

// An image as the drives share it: the mounted file and the identity its files have.
struct SharedImage {
    std::unique_ptr<FatImage> image;
    std::uint64_t volume = 0;
};

// One slot for each image mounted at once (every diskette of the lists, held for the run); a
// signal handler reads the slots, so they are plain pointers set before the image is used and
// cleared before it goes.
constexpr std::size_t kMountedSlots = 128;
std::atomic<FatImage*> mountedSlots[kMountedSlots];

// Kept for the whole process, since images are let go by the machine's own destruction at exit.
std::map<std::string, std::weak_ptr<SharedImage>>& MountedImages() {
    static auto* images = new std::map<std::string, std::weak_ptr<SharedImage>>;
    return *images;
}

// Identities of image volumes lie above every host device number.
std::uint64_t NewVolumeId() {
    static std::uint64_t next = 0;
    return (1ull << 63) | ++next;
}

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The image file a drive's setting leads to: a symbolic link is followed, so that the private
// copy lies beside the image itself and the commit replaces the image, not the link.
std::string ImageFileBehind(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? CanonicalPath(path) : path;
}

// Private copies that a run which never ended left beside the image, once each, with what to do.
void NoteLeftOverCopies(const std::string& image, std::vector<std::string>& notes) {
    for (const std::string& copy : FatImage::LeftOverCopies(image)) {
        const std::string note = Quoted(copy) + " was left beside " + Quoted(image) +
                                 " by a run that did not end: it holds changes the image does not; to keep them, "
                                 "rename it over the image, else remove it";
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
}

// Notes of the mounts that rolled a journal back before the run held the image (the settings'
// check mounts it first), told when the run holds it.
std::vector<std::string>& EarlierNotes() {
    static auto* notes = new std::vector<std::string>;
    return *notes;
}

// The journal of a hard disk that a run which did not end had left, rolled back at the mount.
void NoteRecovered(const FatImage& image, const std::string& file, std::vector<std::string>& notes) {
    if (image.Recovered().empty()) return;
    notes.push_back(Quoted(file) + " is as it was before a run that did not end began to write it: the journal " +
                    Quoted(image.Recovered()) + " that run left beside it put it back");
}

// The image mounted from a drive's image file (or partition, FILE@N), shared with every drive
// that holds it already; locked, when a run holds it (lock), with inUse when another run holds
// it. fresh: it was not mounted before.
std::shared_ptr<SharedImage> MountShared(const std::string& imageFile, bool lock, std::string& reason, bool& fresh,
                                         bool& inUse) {
    const FatImageName name = SplitImageName(imageFile);
    const std::string key =
        CanonicalPath(name.file) + (name.partition != 0 ? "@" + std::to_string(name.partition) : "");
    auto& images = MountedImages();
    fresh = false;
    inUse = false;
    if (const auto found = images.find(key); found != images.end()) {
        if (std::shared_ptr<SharedImage> shared = found->second.lock()) return shared;
    }
    fresh = true;
    const std::string file = ImageFileBehind(name.file);
    std::unique_ptr<FatImage> mounted = lock ? FatImage::MountLocked(file, reason, inUse, name.partition)
                                             : FatImage::Mount(file, reason, name.partition);
    if (!mounted) return nullptr;
    std::size_t slot = 0;
    while (slot < kMountedSlots && mountedSlots[slot].load() != nullptr) ++slot;
    if (slot < kMountedSlots) mountedSlots[slot].store(mounted.get());
    std::shared_ptr<SharedImage> shared(new SharedImage{std::move(mounted), NewVolumeId()},
                                        [slot, key](SharedImage* gone) {
                                            if (slot < kMountedSlots) mountedSlots[slot].store(nullptr);
                                            MountedImages().erase(key);
                                            delete gone;
                                        });
    images[key] = shared;
    return shared;
}

// ---- What the DOS side and the FAT library call the same things -------------------------------

// The DOS attribute byte is the directory entry's own: the bits pass as they are.
constexpr bool SameBit(DosAttribute dos, FatAttribute fat) { return unsigned{dos} == unsigned{fat}; }
static_assert(SameBit(kAttrReadOnly, kFatReadOnly) && SameBit(kAttrHidden, kFatHidden) &&
              SameBit(kAttrSystem, kFatSystem) && SameBit(kAttrVolumeLabel, kFatVolumeLabel) &&
              SameBit(kAttrDirectory, kFatDirectory) && SameBit(kAttrArchive, kFatArchive));
std::uint8_t FatAttributesOf(std::uint8_t dosAttributes) { return dosAttributes; }
std::uint8_t DosAttributesOf(std::uint8_t fatAttributes) { return fatAttributes; }

// The image keeps no access of an open file: only whether it may be written is asked at the open.
FatAccess FatAccessOf(OpenAccess access) { return access == OpenAccess::Read ? FatAccess::Read : FatAccess::Write; }

// ---- Entries and files ------------------------------------------------------------------------

// A new or written entry is stamped with the DOS date and the host's time of day.
FatStamp Now() {
    const DosDate date = GetDate();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return MakeFatStamp(date.year, date.month, date.day, local.tm_hour, local.tm_min, local.tm_sec);
}

FatNames NamesOf(const MediumPath& path) {
    FatNames names = path.parents;
    if (!path.leaf.empty()) names.push_back(path.leaf);
    return names;
}

class ImageFile final : public MediumFile {
public:
    ImageFile(std::shared_ptr<SharedImage> shared, FatFile file) : shared_(std::move(shared)), file_(file) {}
    ~ImageFile() override { shared_->image->Close(file_); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    std::uint16_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count,
                         std::uint32_t& done) override {
        done = 0;
        if (position > UINT32_MAX) return kDosOk;  // past the end of any file on a FAT disk
        return DosCodeOf(shared_->image->Read(file_, static_cast<std::uint32_t>(position), buffer, count, done));
    }

    std::uint16_t WriteAt(std::uint64_t position, const void* buffer, std::uint32_t count,
                          std::uint32_t& done) override {
        done = 0;
        if (position > UINT32_MAX) return kDosOk;  // a full disk: nothing fits there
        const auto at = static_cast<std::uint32_t>(position);
        return DosCodeOf(shared_->image->Write(file_, at, buffer, count, Now(), done));
    }

    bool Length(std::uint64_t& length) override {
        std::uint32_t bytes = 0;
        if (shared_->image->Length(file_, bytes) != FatCode::Ok) return false;
        length = bytes;
        return true;
    }

    // A diskette runs full at a cluster: the write that finds no free one must say so.
    bool WritesThrough() const override { return true; }

private:
    std::shared_ptr<SharedImage> shared_;  // keeps the image while the file is open
    FatFile file_;
};

class ImageDrive final : public DriveMedium {
public:
    explicit ImageDrive(std::shared_ptr<SharedImage> shared) : shared_(std::move(shared)), image_(*shared_->image) {}

    std::uint16_t Resolve(const std::vector<std::string>& names, MediumPath& path) override {
        path = MediumPath{};
        FatPath found;
        if (const FatCode code = image_.Resolve(names, found); code != FatCode::Ok) return DosCodeOf(code);
        path.exists = found.type != FatType::None;
        if (!found.stored.empty()) {
            path.leaf = found.stored.back();
            found.stored.pop_back();
            path.parents = std::move(found.stored);
        }
        return kDosOk;
    }

    std::uint16_t Entry(const MediumPath& path, EntryInfo& info) override {
        FatPath found;
        if (std::uint16_t code = Find(path, found)) return code;
        info = InfoOf(found);
        return kDosOk;
    }

    std::uint16_t Open(const MediumPath& path, OpenAccess access, std::unique_ptr<MediumFile>& file,
                       EntryInfo& info) override {
        FatFile opened;
        const FatCode code = image_.Open(NamesOf(path), FatAccessOf(access), opened);
        if (code != FatCode::Ok) return DosCodeOf(code);
        file = std::make_unique<ImageFile>(shared_, opened);
        return Entry(path, info);
    }

    std::uint16_t Create(const MediumPath& path, std::unique_ptr<MediumFile>& file, EntryInfo& info) override {
        FatFile created;
        const FatCode code = image_.Create(NamesOf(path), Now(), created);
        if (code != FatCode::Ok) return DosCodeOf(code);
        file = std::make_unique<ImageFile>(shared_, created);
        return Entry(path, info);  // the name as created: an 8.3 name, in upper case
    }

    std::uint16_t Delete(const MediumPath& path) override { return DosCodeOf(image_.Delete(NamesOf(path))); }

    std::uint16_t Rename(const MediumPath& from, const MediumPath& to) override {
        return DosCodeOf(image_.Rename(NamesOf(from), NamesOf(to)));
    }

    std::uint16_t MakeDirectory(const MediumPath& path) override {
        return DosCodeOf(image_.MakeDir(NamesOf(path), Now()));
    }

    std::uint16_t SetAttributes(const MediumPath& path, std::uint8_t attributes) override {
        return DosCodeOf(image_.SetAttributes(NamesOf(path), FatAttributesOf(attributes)));
    }

    std::uint16_t CheckDirectory(const MediumPath& path) override {
        FatPath found;
        if (std::uint16_t code = Find(path, found)) return code == kDosFileNotFound ? std::uint16_t{kDosPathNotFound} : code;
        return found.type == FatType::Directory ? kDosOk : kDosPathNotFound;
    }

    // Nothing on an image is a host file: a program is copied out to run.
    std::string RunnableHostPath(const MediumPath&) override { return ""; }

    // The image is the diskette in the drive: nobody else changes it while the program waits,
    // and after a program the machine started, Reload reads it again where that one wrote it.
    void Forget() override {}

    std::string Commit(bool& written) override {
        const bool held = image_.Changed();
        std::string problem = image_.Commit();
        written = held && !image_.Changed();
        return problem;
    }

    std::string Reload() override { return image_.Reload(); }

    Protection ReadOnlyReason() const override {
        switch (image_.ReadOnly()) {
            case FatReadOnly::No: break;
            case FatReadOnly::ImageFile: return Protection::ReadOnlyImage;
            case FatReadOnly::Folder: return Protection::ReadOnlyFolder;
            case FatReadOnly::FileSystem: return Protection::ReadOnlyFileSystem;
        }
        return Protection::None;
    }

    bool HostDiskFull() const override { return image_.HostDiskFull(); }

private:
    EntryInfo InfoOf(const FatPath& found) const {
        EntryInfo info;
        info.directory = found.type == FatType::Directory;
        info.readOnly = (found.entry.attributes & kFatReadOnly) != 0;
        info.attributes = DosAttributesOf(found.entry.attributes);
        info.size = found.entry.size;
        info.identity = FileIdentity{shared_->volume, found.entry.where};
        return info;
    }

    // An existing entry: 2 when it is not there.
    std::uint16_t Find(const MediumPath& path, FatPath& found) {
        if (const FatCode code = image_.Resolve(NamesOf(path), found); code != FatCode::Ok) return DosCodeOf(code);
        return found.type == FatType::None ? kDosFileNotFound : kDosOk;
    }

    std::shared_ptr<SharedImage> shared_;
    FatImage& image_;
};

}  // namespace

std::uint16_t DosCodeOf(FatCode code) {
    switch (code) {
        case FatCode::Ok: return kDosOk;
        case FatCode::FileMissing: return kDosFileNotFound;
        case FatCode::BadPath: return kDosPathNotFound;
        case FatCode::Denied: return kDosAccessDenied;
        case FatCode::NotOpen: return kDosBadHandle;
        case FatCode::WriteProtected: return kDosWriteProtected;
        case FatCode::CannotWrite: return kDosWriteFault;
        case FatCode::Unreadable: return kDosReadFault;
    }
    return kDosReadFault;  // not reached: every code is named above
}

std::unique_ptr<DriveMedium> CreateImageDrive(const std::string& imageFile, std::vector<std::string>& notes) {
    std::string reason;
    bool fresh = false;
    bool inUse = false;
    std::shared_ptr<SharedImage> shared = MountShared(imageFile, false, reason, fresh, inUse);
    if (!shared) {
        notes.push_back(Quoted(imageFile) + " cannot be used as a diskette: " + reason);
        return nullptr;
    }
    if (fresh) {
        NoteLeftOverCopies(ImageFileBehind(HostPathOf(imageFile)), notes);
        NoteRecovered(*shared->image, HostPathOf(imageFile), notes);
    } else if (const std::string problem = shared->image->Reload(); !problem.empty()) {
        // Held since the start and out of the drive meanwhile: what another program wrote to it
        // then is read as it goes in. Mounted already, it may hold a private copy of its own.
        notes.push_back(problem);
    }
    return std::make_unique<ImageDrive>(std::move(shared));
}

namespace {

// An image held for the run: mounted, and with it the image file's lock.
struct ImageHold final : BackingHold {
    std::shared_ptr<SharedImage> shared;
};

}  // namespace

std::unique_ptr<BackingHold> HoldImage(const std::string& imageFile, std::string& problem,
                                       std::vector<std::string>& notes) {
    std::string reason;
    bool fresh = false;
    bool inUse = false;
    auto hold = std::make_unique<ImageHold>();
    hold->shared = MountShared(imageFile, true, reason, fresh, inUse);
    if (!hold->shared) {
        HostIdentity identity;
        problem = inUse && IdentityOfPath(imageFile, identity) ? "is in use by " + LockHolder(identity)
                                                               : "cannot be used as a diskette: " + reason;
        return nullptr;
    }
    if (fresh) {
        NoteLeftOverCopies(ImageFileBehind(HostPathOf(imageFile)), notes);
        NoteRecovered(*hold->shared->image, HostPathOf(imageFile), notes);
    }
    notes.insert(notes.end(), EarlierNotes().begin(), EarlierNotes().end());
    EarlierNotes().clear();
    return hold;
}

std::string ImageProblem(const std::string& imageFile) {
    std::string reason;
    bool fresh = false;
    bool inUse = false;
    const std::shared_ptr<SharedImage> shared = MountShared(imageFile, false, reason, fresh, inUse);
    if (shared && fresh) NoteRecovered(*shared->image, HostPathOf(imageFile), EarlierNotes());
    // One that another run holds is told so when this run would hold it.
    return shared || inUse ? "" : reason;
}

std::string HostPathOf(const std::string& drivePath) { return SplitImageName(drivePath).file; }

void CommitImagesFromSignal() {
    for (std::atomic<FatImage*>& slot : mountedSlots) {
        if (FatImage* image = slot.load()) image->CommitFromSignal();
    }
}
