// The floor for an upgrade's conversion: a plain program that reads each 4.0 register of a
// folder whole, converts every record with the system's own record conversion and writes each
// 4.1 file whole, with none of the machine between it and the host. What the upgrade takes
// beyond this is the cost of doing it through DOS calls, record by record.
// Usage: upgrade_floor FROM_DIR TO_DIR [YEAR MONTH]   (the conversion's date; 1991 7 by default)
// Every file of FROM_DIR whose name ends in .DTA is converted into TO_DIR under its own name.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "datafile/datafile.h"
#include "datafile/little_endian.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "upgrade_floor: %s\n", what.c_str());
    std::exit(1);
}

bool IsRegister(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".DTA") == 0;
}

// The buffers of one file serve the next: fresh memory for each file would cost a page fault
// for every 4 KB of it, more than the conversion itself.
void ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open " + path);
    bytes.resize(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got <= 0) Fail("cannot read " + path);
        done += static_cast<std::size_t>(got);
    }
    close(fd);
}

void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) Fail("cannot write " + path);
        done += static_cast<std::size_t>(put);
    }
    if (close(fd) != 0) Fail("cannot close " + path);
}

// The 4.1 register of a 4.0 one, as the upgrade writes it: the records up to the one with the
// end marker, and a header record that counts them and carries the rest of the 4.0 header.
void Convert(const std::vector<std::uint8_t>& old, std::int16_t year, std::uint8_t month, const std::string& name,
             std::vector<std::uint8_t>& converted) {
    const std::size_t oldRecords = old.size() / kOldRegisterRecordSize;
    if (oldRecords == 0) Fail(name + " has no header record");
    converted.resize(oldRecords * kRegisterRecordSize);
    std::size_t records = 1;
    bool end = false;
    while (!end) {
        if (records >= oldRecords) Fail(name + " has no end marker");
        end = ConvertOldRegisterRecord(old.data() + records * kOldRegisterRecordSize,
                                       converted.data() + records * kRegisterRecordSize, year, month);
        ++records;
    }
    converted.resize(records * kRegisterRecordSize);
    std::memcpy(converted.data(), old.data(), kOldRegisterRecordSize);
    std::memset(converted.data() + kOldRegisterRecordSize, 0, kRegisterRecordSize - kOldRegisterRecordSize);
    PutWord(converted.data(), kHeaderFirstFree, -1);
    PutWord(converted.data(), kHeaderFreeCount, 0);
    PutWord(converted.data(), kHeaderWord, 0);
    PutWord(converted.data(), kHeaderSavedCount, static_cast<std::int16_t>(records));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: upgrade_floor FROM_DIR TO_DIR [YEAR MONTH]\n");
        return 2;
    }
    const std::string from = argv[1];
    const std::string to = argv[2];
    const auto year = static_cast<std::int16_t>(argc == 5 ? std::atoi(argv[3]) : 1991);
    const auto month = static_cast<std::uint8_t>(argc == 5 ? std::atoi(argv[4]) : 7);
    DIR* dir = opendir(from.c_str());
    if (!dir) Fail("cannot read the folder " + from);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (IsRegister(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::vector<std::uint8_t> old;
    std::vector<std::uint8_t> converted;
    for (const std::string& name : names) {
        ReadWhole(from + "/" + name, old);
        Convert(old, year, month, name, converted);
        WriteWhole(to + "/" + name, converted);
    }
    return 0;
}
