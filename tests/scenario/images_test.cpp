// install and khfiles on FAT diskette images, made by the FAT tools of the host from the fixture
// maker's diskettes: each story runs once on folders and once on images, and the images must
// end up holding what the folders hold, the screen and the exit code the same; fsck.fat -n finds
// every image clean after every run. Skipped where dosfstools or mtools are missing.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario/harness.h"
#include "support/fat_patch.h"
#include "support/fat_tools.h"

namespace {

namespace fs = std::filesystem;
using fattools::Quote;

const Settings kDated = {{"DOSPC_DATE", "1991-07-14"}};

// Every file beneath a folder, by its path in upper case as DOS sees it, with its bytes. The
// stand-in's log is left out: it names host paths, and it runs only where it can.
std::map<std::string, std::string> Contents(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), root).string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name.ends_with("KHSTANDIN.LOG")) continue;
        files[name] = ReadFile(entry.path().string());
    }
    return files;
}

// Disks of a story: each one made the same way as a folder for the one run and as an image for
// the other.
class OnImages : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = fattools::PrepareDiskTools(); !missing.empty()) GTEST_SKIP() << missing;
    }

    // A disk of the fixture maker (fixture: its kind and options; empty: a blank disk) as the
    // folder <set>/<name>, or as the image <set>/<name>.img of kilobytes. A distribution gets a
    // finance program of its own, small enough for every diskette in every build (a sanitizer
    // build's stand-in is larger than 2 MB).
    std::string Disk(const std::string& set, const std::string& name, const std::vector<std::string>& fixture,
                     bool image, int kilobytes = 1440) {
        const std::string folder = drives.Path(set + "/" + name);
        std::vector<std::string> args = fixture.empty() ? std::vector<std::string>{"blank"} : fixture;
        args.insert(args.begin() + 1, folder);
        if (args[0] == "distribution") {
            const std::string program = drives.Path("kh-small");
            WriteFile(program, "#!/bin/sh\n# the finance program, for these tests\nexit 0\n");
            args.insert(args.end(), {"--standin", program});
        }
        EXPECT_EQ(RunFixture(args), 0) << name;
        if (!image) return folder;
        const std::string file = folder + ".img";
        Tool(std::string(MAKE_IMAGES_SCRIPT) + " " + Quote(folder) + " " + Quote(file) + " " + std::to_string(kilobytes));
        fs::remove_all(folder);
        images.push_back(file);
        return file;
    }

    // A distribution folder <set>/<name> whose finance program is a DOS program: without an
    // emulator it starts from no drive, so that runs on a folder and on an image end alike.
    std::string DosDistribution(const std::string& set, const std::string& name) {
        const std::string folder = drives.Path(set + "/" + name);
        const std::string program = drives.Path("ret7.com");
        WriteFile(program, "\xB8\x07\x4C\xCD\x21");  // mov ax,4C07h; int 21h
        EXPECT_EQ(RunFixture({"distribution", folder, "--standin", program}), 0) << name;
        return folder;
    }

    // A hard-disk image <set>/<name>.img of megabytes (a sparse file) with sfdisk's partition
    // table of script, each partition formats names made by mkfs.fat --offset; the last of them
    // holds what the fixture maker makes (empty: nothing) and is checked after every run.
    std::string HardDisk(const std::string& set, const std::string& name, const std::vector<std::string>& fixture = {},
                         int megabytes = 32, const std::string& script = "start=2048, type=06",
                         const std::vector<std::string>& formats = {"-F 16"}) {
        const std::string file = drives.Path(set + "/" + name + ".img");
        fs::create_directories(drives.Path(set));
        EXPECT_EQ(fattools::MakeHardDisk(file, megabytes, script, formats), "");
        const int partition = static_cast<int>(formats.size());
        if (!fixture.empty()) {
            const std::string folder = drives.Path(set + "/" + name);
            std::vector<std::string> args = fixture;
            args.insert(args.begin() + 1, folder);
            EXPECT_EQ(RunFixture(args), 0) << name;
            Tool("cd " + Quote(folder) + " && mcopy -s -i " + Quote(fattools::InPartition(file, partition)) + " * ::/");
            fs::remove_all(folder);
        }
        partitions.emplace_back(file, partition);
        return file;
    }

    // A run on the story's disks; every image must be clean after it.
    RunResult Run(const std::string& program, const Settings& settings, const std::string& keys) {
        Settings all = kDated;
        for (const auto& [name, value] : settings) all[name] = value;
        RunResult run = RunProgram(program, all, keys);
        for (const std::string& image : images) EXPECT_EQ(fattools::FsckProblems(image), "") << image;
        for (const auto& [image, n] : partitions) {
            EXPECT_EQ(fattools::FsckPartitionProblems(image, n), "") << image << " partition " << n;
        }
        return run;
    }

    // What an image holds, copied out into a folder beside it.
    std::map<std::string, std::string> ImageContents(const std::string& image) {
        const std::string out = image + ".out";
        fs::remove_all(out);
        fs::create_directories(out);
        Tool("mcopy -s -n -i " + Quote(image) + " ::/ " + Quote(out));
        auto files = Contents(out);
        fs::remove_all(out);
        return files;
    }

    std::string Tool(const std::string& command) {
        std::string out;
        EXPECT_EQ(fattools::RunShell(command, out), 0) << command << ":\n" << out;
        return out;
    }

    // The journals and private copies beside an image.
    std::vector<std::string> Beside(const std::string& image) {
        std::vector<std::string> found;
        const std::string hidden = "." + fs::path(image).filename().string() + ".";
        for (const auto& entry : fs::directory_iterator(fs::path(image).parent_path())) {
            if (entry.path().filename().string().starts_with(hidden)) found.push_back(entry.path().string());
        }
        return found;
    }

    TempDrives drives;
    std::vector<std::string> images;  // fsck.fat must find these clean after every run
    std::vector<std::pair<std::string, int>> partitions;  // and these partitions of hard disks
};

// A first installation from a distribution diskette image onto a C: folder, as into a DOS
// emulator's C:: the same files as from a distribution folder, the image left as it was.
TEST_F(OnImages, AFirstInstallationFromADistributionImage) {
    const Settings folders = {{"DOSPC_A", Disk("f", "a", {"distribution"}, false)},
                              {"DOSPC_C", Disk("f", "c", {}, false)},
                              {"DOSPC_START", "A:\\"}};
    const std::string a = Disk("i", "a", {"distribution"}, true);
    const std::string before = ReadFile(a);
    const Settings imaged = {{"DOSPC_A", a}, {"DOSPC_C", Disk("i", "c", {}, false)}, {"DOSPC_START", "A:\\"}};
    const RunResult onFolders = Run(INSTALL_PROGRAM, folders, "yyccyy");
    const RunResult onImages = Run(INSTALL_PROGRAM, imaged, "yyccyy");

    EXPECT_EQ(onImages.exitCode, 0) << onImages.err;
    EXPECT_TRUE(Contains(onImages.trace, "program ended with return code 0")) << onImages.trace;
    EXPECT_EQ(onImages.screen, onFolders.screen);
    EXPECT_EQ(Contents(drives.Path("i/c")), Contents(drives.Path("f/c")));
    EXPECT_EQ(Contents(drives.Path("i/c")).size(), 8u);  // in KHAVEN and in KHDATA 4 files each
    EXPECT_EQ(ReadFile(a), before);
}

// An upgrade of a 4.0 installation on diskettes, as a dual-diskette PC does it: the 4.0 data
// diskette converted onto a blank one, the new program onto the 4.0 program diskette, with
// diskettes swapped in both drives and one diskette in both lists. The finance program, a host
// program here, cannot start from an image: that is all that differs.
TEST_F(OnImages, AnUpgradeOnDisketteImages) {
    const std::vector<std::string> data40 = {"install40", "--layout", "data-diskette", "--records", "4",
                                             "--accounts", "CHK:Home:Bank 1,SAV:Savings:Bank 2,CSH:Cash:Wallet"};
    std::map<std::string, Settings> runs;
    for (const bool image : {false, true}) {
        const std::string set = image ? "i" : "f";
        const std::string dist = Disk(set, "dist", {"distribution"}, image);
        const std::string data = Disk(set, "data40", data40, image);
        const std::string program = Disk(set, "prog40", {"install40", "--layout", "program-diskette"}, image);
        const std::string blank1 = Disk(set, "blank1", {}, image);
        const std::string blank2 = Disk(set, "blank2", {}, image);
        runs[set] = {{"DOSPC_A", dist + ":" + data + ":" + program},
                     {"DOSPC_B", program + ":" + blank1 + ":" + blank2},
                     {"DOSPC_START", "A:\\"}};
    }
    const std::string dataBefore = ReadFile(drives.Path("i/data40.img"));
    const std::string keys = "yyabyx<swap:B>x<swap:A>x<swap:A>x";
    const RunResult onFolders = Run(INSTALL_PROGRAM, runs["f"], keys);
    const RunResult onImages = Run(INSTALL_PROGRAM, runs["i"], keys);

    EXPECT_EQ(onImages.exitCode, onFolders.exitCode) << onImages.err;
    for (const char* disk : {"blank1", "prog40", "dist", "blank2"}) {
        EXPECT_EQ(ImageContents(drives.Path("i/") + disk + ".img"), Contents(drives.Path("f/") + disk)) << disk;
    }
    EXPECT_EQ(ImageContents(drives.Path("i/blank1.img")).size(), 4u);  // the account list and 3 registers
    EXPECT_EQ(ReadFile(drives.Path("i/data40.img")), dataBefore);
    EXPECT_TRUE(Contains(onImages.trace, "image B: blank1.img written out")) << onImages.trace;
    EXPECT_TRUE(Contains(onFolders.trace, "program ended with return code 0"));
    EXPECT_TRUE(Contains(onImages.trace, "start failed with 11"));
}

// The data diskette fills up in the sample register, exactly where the image's free clusters
// run out: the copy's report, the register cut at that cluster, nothing copied after it.
TEST_F(OnImages, ADataDisketteImageThatFillsUp) {
    const std::string b = Disk("i", "b", {}, true, 160);
    // Leave two clusters of 512 bytes free: the account list takes one, the register the other.
    const std::string listing = Tool("mdir -i " + Quote(b) + " ::/");
    std::string digits;
    for (char c : listing.substr(0, listing.find(" bytes free"))) {
        if (c >= '0' && c <= '9') digits += c;
        if (c == '\n') digits.clear();
    }
    const std::uint64_t free = std::stoull(digits);
    WriteFile(drives.Path("filler"), std::string(free - 2 * 512, 'f'));
    Tool("mcopy -i " + Quote(b) + " " + Quote(drives.Path("filler")) + " ::/FILLER");
    const RunResult run = Run(INSTALL_PROGRAM,
                              {{"DOSPC_A", Disk("i", "a", {"distribution"}, false)},
                               {"DOSPC_B", b},
                               {"DOSPC_C", Disk("i", "c", {}, false)},
                               {"DOSPC_START", "A:\\"}},
                              "yycbyy" "k");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.RowText(10), "B:\\Chk0.dta")) << run.RowText(10);
    EXPECT_TRUE(Contains(run.RowText(10), "Disk Write Error")) << run.RowText(10);
    const auto onImage = ImageContents(b);
    EXPECT_EQ(onImage.at("ACTS.DAT"), ReadFile(drives.Path("i/a/Acts.dat")));
    EXPECT_EQ(onImage.at("CHK0.DTA"), ReadFile(drives.Path("i/a/Chk0.dta")).substr(0, 512));
    EXPECT_FALSE(onImage.contains("CHK0.NTE"));
    EXPECT_FALSE(Contains(run.trace, "start kh.exe"));
}

// A diskette image the host will not let anyone write is a write-protected diskette, as
// DOSPC_PROTECT makes a folder; a fault injected in a write ends the run as on a folder. The
// image is left as sound as it was, with no private copy beside it.
TEST_F(OnImages, AWriteProtectedImageAndAFaultedRun) {
    const struct {
        const char* name;
        Settings folderOnly;  // what makes the folder run the same story
        Settings both;
        bool protectImage;
    } cases[] = {
        {"protected", {{"DOSPC_PROTECT", "B"}}, {}, true},
        {"faulted", {}, {{"DOSPC_FAULT", "create@B:\\CHK0.DTA:1:160"}}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string set = k.name;
        Settings folders = {{"DOSPC_A", Disk(set + "f", "a", {"distribution"}, false)},
                            {"DOSPC_B", Disk(set + "f", "b", {}, false)},
                            {"DOSPC_C", Disk(set + "f", "c", {}, false)},
                            {"DOSPC_START", "A:\\"}};
        Settings imaged = {{"DOSPC_A", Disk(set + "i", "a", {"distribution"}, false)},
                           {"DOSPC_B", Disk(set + "i", "b", {}, true)},
                           {"DOSPC_C", Disk(set + "i", "c", {}, false)},
                           {"DOSPC_START", "A:\\"}};
        for (const auto& [name, value] : k.folderOnly) folders[name] = value;
        for (const auto& [name, value] : k.both) folders[name] = imaged[name] = value;
        const std::string b = imaged["DOSPC_B"];
        if (k.protectImage) chmod(b.c_str(), 0444);
        const std::string before = ReadFile(b);
        const RunResult onFolders = Run(INSTALL_PROGRAM, folders, "yycbyy" "k");
        const RunResult onImages = Run(INSTALL_PROGRAM, imaged, "yycbyy" "k");

        EXPECT_EQ(onImages.exitCode, onFolders.exitCode) << onImages.err;
        EXPECT_EQ(onImages.screen, onFolders.screen);
        EXPECT_EQ(ImageContents(b), Contents(folders["DOSPC_B"]));
        if (k.protectImage) {
            EXPECT_EQ(ReadFile(b), before);
        } else {
            EXPECT_EQ(ImageContents(b).size(), 1u);  // the account list, written before the fault
        }
        for (const auto& entry : fs::directory_iterator(fs::path(b).parent_path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".b.img.")) << entry.path();
        }
    }
}

// A power cut writes nothing more: the image keeps its old bytes, and the private copy that holds
// what the run had written stays beside it, which the next run names after its end.
TEST_F(OnImages, APowerCutLeavesTheOldImage) {
    const std::string b = Disk("i", "b", {}, true);
    const std::string before = ReadFile(b);
    Settings settings = {{"DOSPC_A", Disk("i", "a", {"distribution"}, false)},
                         {"DOSPC_B", b},
                         {"DOSPC_C", Disk("i", "c", {}, false)},
                         {"DOSPC_START", "A:\\"},
                         {"DOSPC_FAULT", "create@B:\\CHK0.DTA:1:cut"}};
    const RunResult cut = Run(INSTALL_PROGRAM, settings, "yycbyyy");
    EXPECT_EQ(cut.exitCode, 252) << cut.err;
    EXPECT_TRUE(Contains(cut.trace, "power cut at create call 4")) << cut.trace;
    EXPECT_EQ(ReadFile(b), before);

    settings.erase("DOSPC_FAULT");
    const RunResult next = Run(INSTALL_PROGRAM, settings, "yycbyyy");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(Contains(next.err, "b.img\" by a run that did not end")) << next.err;
    EXPECT_EQ(ImageContents(b).size(), 4u);  // the next run's data
}

// khfiles puts a new CONFIG.SYS in place by renames on an unpartitioned 16 MB FAT16 image and on
// a partitioned hard disk, as on a folder.
TEST_F(OnImages, KhfilesOnAHardDiskImage) {
    const std::string text = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=8\r\n";
    const std::string folder = Disk("f", "c", {}, false);
    WriteFile(folder + "/CONFIG.SYS", text);
    const std::string superfloppy = drives.Path("c16.img");
    Tool("mkfs.fat -C -F 16 " + Quote(superfloppy) + " 16384");
    images.push_back(superfloppy);
    const std::string disk = HardDisk("hd", "c");
    WriteFile(drives.Path("config"), text);
    const RunResult onFolder = Run(KHFILES_PROGRAM, {{"DOSPC_C", folder}, {"DOSPC_START", "C:\\"}}, "c");
    for (const std::string& volume : {superfloppy, fattools::InPartition(disk, 1)}) {
        SCOPED_TRACE(volume);
        Tool("mcopy -i " + Quote(volume) + " " + Quote(drives.Path("config")) + " ::/CONFIG.SYS");
        const std::string c = volume == superfloppy ? superfloppy : disk;
        const RunResult onImage = Run(KHFILES_PROGRAM, {{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}}, "c");

        EXPECT_EQ(onImage.exitCode, 0) << onImage.err;
        EXPECT_EQ(onImage.out, onFolder.out);
        EXPECT_EQ(ImageContents(volume), Contents(folder));
        EXPECT_EQ(ImageContents(volume).at("CONFIG.SYS"), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nfiles=20\r\n");
        EXPECT_EQ(Beside(c), std::vector<std::string>{});
    }
}

// A first installation onto a partitioned hard-disk image as a DOS emulator's C: is one: its
// first FAT partition, or the one FILE@N names, gets what a folder gets, the screen and the exit
// code are the same, and nothing of the image outside that partition changes.
TEST_F(OnImages, AFirstInstallationOntoAPartitionedHardDisk) {
    const Settings folders = {{"DOSPC_A", DosDistribution("f", "a")},
                              {"DOSPC_C", Disk("f", "c", {}, false)},
                              {"DOSPC_START", "A:\\"}};
    const RunResult onFolders = Run(INSTALL_PROGRAM, folders, "yyccyy");
    EXPECT_TRUE(Contains(onFolders.EndLine(), "it is a DOS program")) << onFolders.EndLine();
    const struct {
        const char* name;
        const char* script;
        std::vector<std::string> formats;
        const char* suffix;  // what the drive's setting adds to the file's name
    } cases[] = {
        {"first", "start=2048, type=06", {"-F 16"}, ""},
        {"second", "start=2048, size=8192, type=01\nstart=10240, type=06", {"-F 12", "-F 16"}, "@2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string c = HardDisk(k.name, "c", {}, 32, k.script, k.formats);
        const std::string volume = fattools::InPartition(c, static_cast<int>(k.formats.size()));
        const fattools::Partition partition = fattools::PartitionOf(c, static_cast<int>(k.formats.size()));
        const std::string before = ReadFile(c);
        const RunResult onImage = Run(INSTALL_PROGRAM,
                                      {{"DOSPC_A", DosDistribution(k.name, "a")},
                                       {"DOSPC_C", c + k.suffix},
                                       {"DOSPC_START", "A:\\"}},
                                      "yyccyy");

        EXPECT_EQ(onImage.exitCode, 0) << onImage.err;
        EXPECT_EQ(onImage.screen, onFolders.screen);
        EXPECT_EQ(ImageContents(volume), Contents(drives.Path("f/c")));
        EXPECT_TRUE(Contains(onImage.trace, "image C: c.img" + std::string(k.suffix) + " written out")) << onImage.trace;
        const std::string after = ReadFile(c);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(after.compare(0, partition.start * 512, before, 0, partition.start * 512) == 0);
        EXPECT_EQ(Beside(c), std::vector<std::string>{});
    }
}

// An upgrade of a 4.0 installation on a hard-disk image converts it as on a folder.
TEST_F(OnImages, AnUpgradeOnAHardDisk) {
    const std::vector<std::string> hardDisk40 = {"install40", "--layout", "harddisk", "--records", "4",
                                                 "--accounts", "CHK:Home:Bank 1,SAV:Savings:Bank 2"};
    const std::string folder = Disk("f", "c", hardDisk40, false);
    const std::string c = HardDisk("i", "c", hardDisk40);
    const std::string volume = fattools::InPartition(c, 1);
    ASSERT_EQ(ImageContents(volume), Contents(folder));
    const RunResult onFolder = Run(INSTALL_PROGRAM,
                                   {{"DOSPC_A", DosDistribution("f", "a")}, {"DOSPC_C", folder}, {"DOSPC_START", "A:\\"}},
                                   "yyccy");
    const RunResult onImage = Run(INSTALL_PROGRAM,
                                  {{"DOSPC_A", DosDistribution("i", "a")}, {"DOSPC_C", c}, {"DOSPC_START", "A:\\"}},
                                  "yyccy");

    EXPECT_EQ(onImage.exitCode, 0) << onImage.err;
    EXPECT_EQ(onImage.screen, onFolder.screen);
    EXPECT_EQ(ImageContents(volume), Contents(folder));
    EXPECT_TRUE(Contains(onImage.trace, "start kh.exe")) << onImage.trace;
    EXPECT_TRUE(Contains(onImage.EndLine(), "it is a DOS program")) << onImage.EndLine();
}

// On a hard disk as on a folder: a fault ends the run at the same screen with the same files; a
// partition that fills up ends it at the disk-full report. A power cut, or a kill, leaves the
// image as it was and a journal that holds nothing, which the next run removes as it installs
// all.
TEST_F(OnImages, FaultedFullAndCutRunsOnAHardDisk) {
    for (const char* fault : {"create:3:5", "write:4:160", "close:2:5", "mkdir:2:5"}) {
        SCOPED_TRACE(fault);
        const std::string set = std::string("fault-") + fault[0] + fault[6];
        const Settings folders = {{"DOSPC_A", DosDistribution(set + "f", "a")},
                                  {"DOSPC_C", Disk(set + "f", "c", {}, false)},
                                  {"DOSPC_START", "A:\\"},
                                  {"DOSPC_FAULT", fault}};
        const std::string c = HardDisk(set + "i", "c");
        const RunResult onFolder = Run(INSTALL_PROGRAM, folders, "yyccyy");
        const RunResult onImage = Run(INSTALL_PROGRAM,
                                      {{"DOSPC_A", DosDistribution(set + "i", "a")}, {"DOSPC_C", c},
                                       {"DOSPC_START", "A:\\"}, {"DOSPC_FAULT", fault}},
                                      "yyccyy");
        EXPECT_EQ(onImage.exitCode, onFolder.exitCode) << onImage.err;
        EXPECT_EQ(onImage.screen, onFolder.screen);
        EXPECT_EQ(ImageContents(fattools::InPartition(c, 1)), Contents(folders.at("DOSPC_C")));
        EXPECT_EQ(Beside(c), std::vector<std::string>{});
    }

    // A partition of 100 KB, too small for the fixture's finance program.
    const std::string small = HardDisk("full", "c", {}, 8, "start=2048, size=200, type=01", {"-F 12"});
    ASSERT_EQ(RunFixture({"distribution", drives.Path("full/a")}), 0);
    const RunResult full = Run(INSTALL_PROGRAM,
                               {{"DOSPC_A", drives.Path("full/a")}, {"DOSPC_C", small}, {"DOSPC_START", "A:\\"}},
                               "yyccyy");
    EXPECT_EQ(full.exitCode, 0) << full.err;
    EXPECT_TRUE(Contains(full.EndLine(), "Disk Write Error....\"; C: is full: C:\\KHAVEN\\KH.EXE was cut short at 77,824 "
                                         "bytes"))
        << full.EndLine();
    EXPECT_EQ(ImageContents(fattools::InPartition(small, 1)).at("KHAVEN/KH.EXE").size(), 77824u);

    // Cut at a few calls, and killed at a moment the trace shows: then the next run.
    const std::string c = HardDisk("cut", "c");
    const Settings settings = {{"DOSPC_A", DosDistribution("cut", "a")},
                               {"DOSPC_C", c}, {"DOSPC_START", "A:\\"}, {"DOSPC_DATE", "1991-07-14"}};
    const std::string before = ReadFile(c);
    for (const char* cut : {"mkdir:2:cut", "create:2:cut", "write:6:cut", "close:9:cut", "kill"}) {
        SCOPED_TRACE(cut);
        if (cut == std::string("kill")) {
            BackgroundRun killed(INSTALL_PROGRAM, settings, "yyccyy");
            ASSERT_TRUE(killed.WaitForTrace("KHDATA"));
            ASSERT_EQ(kill(killed.Pid(), SIGKILL), 0);
            EXPECT_EQ(killed.Finish().exitCode, 128 + SIGKILL);
        } else {
            Settings faulted = settings;
            faulted["DOSPC_FAULT"] = cut;
            EXPECT_EQ(Run(INSTALL_PROGRAM, faulted, "yyccyy").exitCode, 252);
        }
        EXPECT_TRUE(ReadFile(c) == before);
        EXPECT_EQ(Beside(c).size(), 1u);  // the journal, which holds nothing
    }
    const RunResult next = Run(INSTALL_PROGRAM, settings, "yyccyy");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err, "");
    const Settings reference = {{"DOSPC_A", DosDistribution("ref", "a")},
                                {"DOSPC_C", Disk("ref", "c", {}, false)},
                                {"DOSPC_START", "A:\\"}};
    EXPECT_EQ(Run(INSTALL_PROGRAM, reference, "yyccyy").exitCode, 0);
    EXPECT_EQ(ImageContents(fattools::InPartition(c, 1)), Contents(reference.at("DOSPC_C")));
    EXPECT_EQ(ImageContents(fattools::InPartition(c, 1)).size(), 8u);  // in KHAVEN and in KHDATA 4 files each
    EXPECT_EQ(Beside(c), std::vector<std::string>{});
}

// A chain that links back to its own first cluster, with a size of 0xFFFFFFF0 bytes: install
// copying KH.EXE from the distribution image and khfiles reading CONFIG.SYS meet it at once as a
// read fault, install with its run-time error and khfiles at DOS's own prompt, and nothing
// larger than the disk is written anywhere.
TEST_F(OnImages, AChainThatLoopsIsAReadFaultAtOnce) {
    const std::string a = Disk("i", "a", {"distribution"}, true, 360);
    std::string bytes = ReadFile(a);
    fatpatch::LoopFile(bytes, "KH.EXE");
    WriteFile(a, bytes);
    images.clear();  // fsck.fat finds the loop, which is the point
    const std::string c = Disk("i", "c", {}, false);
    // A full disk stops even a run that copies for ever, here long before the host's would.
    const RunResult install = Run(INSTALL_PROGRAM,
                                  {{"DOSPC_A", a}, {"DOSPC_C", c}, {"DOSPC_START", "A:\\"}, {"DOSPC_FREE_C", "2000000"}},
                                  "yyccyy");
    EXPECT_EQ(install.exitCode, 161) << install.err;
    EXPECT_TRUE(Contains(install.trace, "(A:\\KH.EXE): failed, 161 (read fault)")) << install.trace;
    EXPECT_LE(fs::file_size(c + "/KHAVEN/KH.EXE"), 360u * 1024);

    const std::string boot = drives.Path("c.img");
    Tool("mkfs.fat -C " + Quote(boot) + " 360");
    WriteFile(drives.Path("config"), "FILES=8\r\n");
    Tool("mcopy -i " + Quote(boot) + " " + Quote(drives.Path("config")) + " ::/CONFIG.SYS");
    bytes = ReadFile(boot);
    fatpatch::LoopFile(bytes, "CONFIG.SYS");
    WriteFile(boot, bytes);
    const std::string before = ReadFile(boot);
    const RunResult khfiles = Run(KHFILES_PROGRAM, {{"DOSPC_C", boot}, {"DOSPC_START", "C:\\"}}, "ca");
    EXPECT_EQ(khfiles.exitCode, 3) << khfiles.err;  // Abort
    EXPECT_TRUE(Contains(khfiles.out, "Read fault error reading drive C\r\nAbort, Retry, Fail?a")) << khfiles.out;
    EXPECT_EQ(ReadFile(boot), before);
}

// Two runs on one image: install onto a C: image is stopped while its private copy holds its
// changes, and another program goes to work on the image meanwhile. One that takes the lock
// (khfiles, a second install) is refused at its start, naming install; one that takes none
// (mcopy) writes the image, and install's commit then keeps its changes in the copy instead of
// replacing what mcopy wrote. Nothing is lost either way.
TEST_F(OnImages, ASecondRunOnTheImageOfARunStoppedMidway) {
    const struct {
        const char* name;
        bool locks;  // the second program takes the image's lock
    } cases[] = {{"khfiles", true}, {"khinstall", true}, {"mcopy", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string set = k.name;
        const std::string c = Disk(set, "c", {}, true);
        const std::string text = "FILES=8\r\n";
        WriteFile(drives.Path(set + "/config"), text);
        Tool("mcopy -i " + Quote(c) + " " + Quote(drives.Path(set + "/config")) + " ::/CONFIG.SYS");
        BackgroundRun first(INSTALL_PROGRAM,
                            {{"DOSPC_A", Disk(set, "a", {"distribution"}, false)}, {"DOSPC_C", c},
                             {"DOSPC_START", "A:\\"}, {"DOSPC_DATE", "1991-07-14"}},
                            "yyccyy");
        ASSERT_TRUE(first.WaitForTrace("mkdir C:\\KHAVEN: done"));
        ASSERT_EQ(kill(first.Pid(), SIGSTOP), 0);
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(drives.Path(set))) {
            if (entry.path().filename().string().starts_with(".c.img.")) copies.push_back(entry.path().string());
        }
        ASSERT_EQ(copies.size(), 1u) << "khinstall's private copy";

        RunResult second;
        if (k.name == std::string("khfiles")) {
            second = Run(KHFILES_PROGRAM, {{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}}, "c");
        } else if (k.name == std::string("khinstall")) {
            second = Run(INSTALL_PROGRAM,
                         {{"DOSPC_A", Disk(set, "a2", {"distribution"}, false)}, {"DOSPC_C", c}, {"DOSPC_START", "A:\\"}},
                         "yyccyy");
        } else {
            WriteFile(drives.Path(set + "/other"), "from another program");
            Tool("mcopy -i " + Quote(c) + " " + Quote(drives.Path(set + "/other")) + " ::/OTHER.TXT");
        }
        if (k.locks) {
            EXPECT_EQ(second.exitCode, 251);
            EXPECT_EQ(second.err, "DOSPC_C: \"" + c + "\" is in use by process " + std::to_string(first.Pid()) +
                                      " (khinstall)\n");
        }
        const RunResult run = first.Finish();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(fattools::FsckProblems(c), "");
        const auto onImage = ImageContents(c);
        EXPECT_EQ(onImage.at("CONFIG.SYS"), text);  // no second run wrote it
        if (k.locks) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(onImage.size(), 9u);  // CONFIG.SYS, and in KHAVEN and in KHDATA 4 files each
            EXPECT_FALSE(FileExists(copies[0]));  // it became the image
        } else {
            EXPECT_EQ(onImage.size(), 2u);
            EXPECT_EQ(onImage.at("OTHER.TXT"), "from another program");
            EXPECT_EQ(run.err, "khinstall: \"" + c + "\" is not replaced (another program has changed it since it was "
                               "read, and its changes would be lost); the changes are kept in \"" + copies[0] + "\"\n");
            EXPECT_EQ(fattools::FsckProblems(copies[0]), "");
            EXPECT_EQ(ImageContents(copies[0]).size(), 9u);
        }
    }
}

// Only a whole image that no running run holds is a private copy left over: not a user's own
// file of the same name pattern, not a link to an image, not a file of another size.
TEST_F(OnImages, OnlyAWholeUnlockedImageBesideItIsALeftOverCopy) {
    const std::string c = Disk("i", "c", {}, true);
    const std::string folder = drives.Path("i");
    const std::string left = folder + "/.c.img.a1B2c3";
    WriteFile(left, ReadFile(c));
    WriteFile(folder + "/.c.img.notes1", "a note of my own");
    WriteFile(folder + "/.c.img.zeroes", std::string(ReadFile(c).size(), '\0'));
    WriteFile(drives.Path("elsewhere.img"), ReadFile(c));
    fs::create_symlink(drives.Path("elsewhere.img"), folder + "/.c.img.linked");
    fs::create_symlink("/etc/shadow", folder + "/.c.img.shadow");
    const RunResult run = Run(KHFILES_PROGRAM, {{"DOSPC_C", c}, {"DOSPC_START", "C:\\"}}, "c");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "khfiles: \"" + left + "\" was left beside \"" + c + "\" by a run that did not end: it holds "
                       "changes the image does not; to keep them, rename it over the image, else remove it\n");
}

TEST_F(OnImages, AFileThatIsNoImageIsRefusedAtStart) {
    WriteFile(drives.Path("notes.img"), std::string(4096, 'x'));
    const std::string disk = HardDisk("hd", "c");
    const struct {
        std::string drive;
        std::string words;
    } cases[] = {
        {drives.Path("notes.img"),
         "is no FAT12 or FAT16 image: its boot sector holds no FAT parameters, and it is no 160, 180, 320 or 360 KB "
         "diskette that tells its kind by its media byte"},
        {disk + "@3", "is no FAT12 or FAT16 image: partition 3 is empty"},
        {drives.Path("none.img@1"), "does not exist"},
    };
    for (const auto& k : cases) {
        const RunResult run = RunWithArguments(INSTALL_PROGRAM, {}, {{"DOSPC_C", k.drive}});
        EXPECT_EQ(run.exitCode, 251);
        EXPECT_EQ(run.err, "DOSPC_C: \"" + k.drive + "\" " + k.words + "\n");
    }
}

}  // namespace
