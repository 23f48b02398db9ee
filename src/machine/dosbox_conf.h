// A DOSBox configuration as the machine reads it (DOSPC_DOSBOX_CONF): the drives its [autoexec]
// section mounts (mount and imgmount lines, with their paths as DOSBox takes them), the lines of
// that section the machine leaves alone, and its other sections, which a DOS emulator run is
// given as they stand. DOSBox goes on past a line it cannot carry out, and so does the reader:
// nothing here is an error. Internal to the machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One drive of the configuration.
struct ConfDrive {
    char letter = 'C';               // 'A' .. 'Z'
    std::vector<std::string> paths;  // host paths, ~ taken as DOSBox takes it; several: the
                                     // diskette list of A: or B: (imgmount's images in order)
    bool image = false;              // imgmount: image files; mount: a folder
    bool cdrom = false;              // mount -t cdrom: a drive no change reaches
    int line = 0;                    // where it stands in the file, from 1
    std::string text;                // the line as written
};

// An [autoexec] line the machine does not take, and why, for the trace.
struct ConfLine {
    int line = 0;
    std::string text;
    std::string why;  // "" for a command other than mount and imgmount
};

struct DosboxConf {
    std::vector<ConfDrive> drives;  // in the order of their lines, a letter at most once
    std::vector<ConfLine> left;     // the [autoexec] lines left to DOSBox
    std::string sections;           // every line of every other section, as written
};

// The largest configuration read: DOSBox's own is some 11 KB.
inline constexpr std::size_t kLargestDosboxConf = 1024 * 1024;

// Reads the text of a configuration. A host path begins with ~ as DOSBox takes it (the home
// directory of HOME, or of the user named after it); $HOME is a name like any other, as there.
// An image named by a DOS path on a drive an earlier line mounted ("C:\DISKS\ONE.IMG") is
// looked up in that drive's folder, each name in any case. A relative path stays relative (to
// the working directory, as DOSBox takes it).
DosboxConf ReadDosboxConf(std::string_view text);
