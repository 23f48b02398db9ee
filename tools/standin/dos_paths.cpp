// DOS paths on the host, the way the machine lays drives out: DOSPC_<letter> names the host
// directory of a drive (for A and B a colon-separated list of diskettes), and names are
// matched without regard to case.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "standin/standin.h"

namespace fs = std::filesystem;

namespace standin {

// Turns a DOS directory path into a host directory by taking the drive's root from the environment
// and matching one path part at a time against what is on disk. HostDirectoryOf splits the path,
// then Descend asks FindEntry for each part and uses each hit as the next directory to search. A
// failed lookup comes back as an empty string, so callers test for that.
static std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string FindEntry(const std::string& dir, const std::string& name) {
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
    if (fs::exists(exact, ec)) return exact.string();
    std::string wanted = Upper(name);
    // The error_code forms make an unreadable directory end the scan instead of throwing. If
    // several names differ only in case, the first in directory order wins, and that order is not
    // defined.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (Upper(it->path().filename().string()) == wanted) return it->path().string();
    return "";
}

static std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Walks the path parts beneath root; "" when one is missing.
static std::string Descend(const std::string& root, const std::vector<std::string>& parts) {
    std::string dir = root;
    for (const std::string& part : parts) {
        dir = FindEntry(dir, part);
        std::error_code ec;
        if (dir.empty() || !fs::is_directory(dir, ec)) return "";
    }
    return dir;
}

std::string HostDirectoryOf(const std::string& dosPath, std::string& note) {
    if (dosPath.size() < 2 || dosPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        note = "not a DOS path with a drive";
        return "";
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    std::string variable = std::string("DOSPC_") + letter;
    const char* setting = std::getenv(variable.c_str());
    if (setting == nullptr || *setting == '\0') {
        note = variable + " is not set";
        return "";
    }
    std::vector<std::string> parts = Split(dosPath.substr(2), '\\');
    // Only A and B are cut at colons; on other drives a colon stays part of the one host path.
    std::vector<std::string> diskettes =
        (letter == 'A' || letter == 'B') ? Split(setting, ':') : std::vector<std::string>{setting};

    std::string first;
    for (const std::string& diskette : diskettes) {
        std::string dir = Descend(diskette, parts);
        if (dir.empty()) continue;
        if (first.empty()) first = dir;
        if (!FindEntry(dir, "Acts.dat").empty()) return dir;
    }
    if (first.empty()) note = "no such directory behind " + variable;
    return first;
}

}  // namespace standin
