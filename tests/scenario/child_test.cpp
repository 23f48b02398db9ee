// The programs install starts at the end of an installation, on the scripted host: a DOS program
// handed to a DOS emulator (a script of our own stands in for it), which must be there at the
// start, is found from any directory, keeps its output out of standard output and is ended
// before install when a fatal signal ends install; and a host program, which keeps ignoring
// what install was started ignoring.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scenario/harness.h"
#include "support/fat_tools.h"
#include "support/host_files.h"

namespace {

namespace fs = std::filesystem;
using fattools::Quote;

// A first installation on C: with sample data; the finance program starts after the last key.
constexpr const char* kFirstInstallation = "yyccyy";

void MakeExecutable(const std::string& path, const std::string& text) {
    WriteFile(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

class Child : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = fattools::PrepareFatTools(); !missing.empty()) GTEST_SKIP() << missing;
        temp = drives.Drive("tmp");
        disks = drives.Drive("disks");
    }

    // The distribution as a diskette image whose Kh.exe is program.
    std::string Distribution(const std::string& program) {
        const std::string standin = drives.Path("kh-program");
        WriteFile(standin, program);
        const std::string folder = drives.Path("dist");
        EXPECT_EQ(RunFixture({"distribution", folder, "--standin", standin}), 0);
        const std::string image = disks + "/dist.img";
        std::string out;
        EXPECT_EQ(fattools::RunShell(std::string(MAKE_IMAGES_SCRIPT) + " " + Quote(folder) + " " + Quote(image), out), 0)
            << out;
        return image;
    }

    std::string BlankImage(const std::string& name, int kilobytes) {
        const std::string image = disks + "/" + name;
        std::string out;
        EXPECT_EQ(fattools::RunShell("mkfs.fat -C " + Quote(image) + " " + std::to_string(kilobytes), out), 0) << out;
        return image;
    }

    Settings WithEmulator(const std::string& emulator) const {
        return {{"DOSPC_START", "A:\\"},
                {"DOSPC_DOS_EMULATOR", emulator},
                {"TMPDIR", temp},
                {"PATH", std::getenv("PATH")}};
    }

    TempDrives drives;
    std::string temp;
    std::string disks;
};

// A fatal signal to install while the emulator hangs: the emulator and all it started end
// first (SIGTERM, or SIGKILL when it ignores that), then install, by the signal; the private
// directory goes, and every image is whole: C: as committed before the emulator started, A:
// as it was.
TEST_F(Child, AFatalSignalWhileTheEmulatorHangsEndsItFirst) {
    const struct {
        int signal;
        const char* ignored;  // what the emulator ignores
    } cases[] = {{SIGTERM, "TERM HUP"}, {SIGHUP, ""}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.signal);
        fs::remove_all(disks);
        fs::create_directories(disks);
        const std::string a = Distribution("MZ a DOS program");
        const std::string c = BlankImage("c.img", 1440);
        const std::string distribution = ReadFile(a);
        const std::string pids = drives.Path("pids");
        fs::remove(pids);
        const std::string emulator = drives.Path("emulator");
        MakeExecutable(emulator, "#!/bin/sh\n" + std::string(*k.ignored ? "trap '' " : "#") + k.ignored +
                                     "\n"
                                     "sleep 600 &\n"
                                     "echo $$ $PPID $! >" + Quote(pids + ".new") + "\n"
                                     "mv " + Quote(pids + ".new") + " " + Quote(pids) + "\n"
                                     "wait\n");
        Settings settings = WithEmulator(emulator);
        settings["DOSPC_A"] = a;
        settings["DOSPC_C"] = c;

        std::atomic<bool> ended{false};
        RunResult run;
        std::thread install([&] {
            run = RunProgram(INSTALL_PROGRAM, settings, kFirstInstallation);
            ended = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!FileExists(pids) && !ended && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_t shell = 0, parent = 0, sleeper = 0;
        std::istringstream(ReadFile(pids)) >> shell >> parent >> sleeper;
        if (parent > 0) kill(parent, k.signal);
        install.join();
        ASSERT_GT(sleeper, 0) << run.err << run.trace;

        EXPECT_EQ(run.exitCode, 128 + k.signal);
        EXPECT_TRUE(hostfiles::EndsSoon(shell));
        EXPECT_TRUE(hostfiles::EndsSoon(sleeper));
        EXPECT_TRUE(fs::is_empty(temp));
        EXPECT_EQ(hostfiles::Names(disks), (std::vector<std::string>{"c.img", "dist.img"}));
        EXPECT_EQ(fattools::FsckProblems(c), "");
        std::string listing;
        EXPECT_EQ(fattools::RunShell("mdir -b -i " + Quote(c) + " ::/KHAVEN", listing), 0) << listing;
        EXPECT_TRUE(Contains(listing, "::/KHAVEN/KH.EXE")) << listing;
        EXPECT_TRUE(ReadFile(a) == distribution);
        for (pid_t pid : {shell, sleeper}) {
            if (hostfiles::Running(pid)) kill(pid, SIGKILL);
        }
    }
}

// The emulator named from the working directory, and a temporary directory named the same way,
// work from the directory the emulator runs in; what it writes goes to the trace, never to
// standard output or standard error.
TEST_F(Child, TheEmulatorIsFoundFromAnyDirectoryAndSpeaksOnlyToTheTrace) {
    const std::string a = Distribution("MZ a DOS program");
    MakeExecutable(drives.Path("emu.sh"), "#!/bin/sh\n"
                                          "echo 'the emulator starts'\n"
                                          "echo 'the emulator complains' >&2\n"
                                          "echo 3 >\"$(dirname \"$2\")/RETURN.TXT\"\n");
    Settings settings = WithEmulator("./emu.sh");
    settings["TMPDIR"] = "tmp";
    settings["DOSPC_A"] = a;
    settings["DOSPC_C"] = drives.Drive("C");
    const RunResult run = RunProgram(INSTALL_PROGRAM, settings, kFirstInstallation, drives.root);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.trace, "program ended with return code 3")) << run.trace;
    EXPECT_TRUE(Contains(run.trace, "emulator |the emulator starts\n")) << run.trace;
    EXPECT_TRUE(Contains(run.trace, "emulator |the emulator complains\n")) << run.trace;
    EXPECT_FALSE(Contains(run.out + run.err, "the emulator")) << run.out << run.err;
    EXPECT_TRUE(fs::is_empty(temp));
}

// A run that could not hand the finance program over to the emulator stops at the start with
// one line and exit code 251, before anything is written to a drive.
TEST_F(Child, AnEmulatorThatCannotTakeTheRunIsRefusedAtTheStart) {
    const std::string a = Distribution("MZ a DOS program");
    const std::string odd = BlankImage("odd%1.img", 720);
    MakeExecutable(drives.Path("emu.sh"), "#!/bin/sh\nexit 0\n");
    WriteFile(drives.Path("notes.txt"), "no program\n");
    const struct {
        const char* why;
        Settings settings;
        const char* says;
    } cases[] = {
        {"not installed", {{"DOSPC_DOS_EMULATOR", "dospc-no-such-emulator -x"}},
         "DOSPC_DOS_EMULATOR: \"dospc-no-such-emulator\" is found in no directory of PATH"},
        {"a path to nothing", {{"DOSPC_DOS_EMULATOR", "./bin/emu.sh"}}, "DOSPC_DOS_EMULATOR: \"./bin/emu.sh\" "},
        {"a file that is no program", {{"DOSPC_DOS_EMULATOR", "./notes.txt"}}, "DOSPC_DOS_EMULATOR: \"./notes.txt\" "},
        {"an image whose name the emulator's batch reader would expand",
         {{"DOSPC_DOS_EMULATOR", "./emu.sh"}, {"DOSPC_D", odd}},
         "DOSPC_DOS_EMULATOR: drive D: cannot be handed to the emulator: its host path holds a double quote"},
        {"a temporary directory that is not there",
         {{"DOSPC_DOS_EMULATOR", "./emu.sh"}, {"TMPDIR", "no-such-dir"}},
         "DOSPC_DOS_EMULATOR: the emulator's private directory cannot be made in TMPDIR "},
    };
    for (const auto& k : cases) {
        const std::string c = drives.Drive(std::string("C-") + std::to_string(&k - cases));
        Settings settings = WithEmulator("");
        settings["DOSPC_A"] = a;
        settings["DOSPC_C"] = c;
        for (const auto& [name, value] : k.settings) settings[name] = value;
        const RunResult run = RunProgram(INSTALL_PROGRAM, settings, kFirstInstallation, drives.root);
        EXPECT_EQ(run.exitCode, 251) << k.why << ": " << run.err;
        EXPECT_EQ(run.err.rfind(k.says, 0), 0u) << k.why << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << k.why << ": " << run.err;
        EXPECT_TRUE(fs::is_empty(c)) << k.why;
        EXPECT_TRUE(run.trace.empty()) << k.why;
    }
}

// Started ignoring the hang-up (nohup) and Ctrl-C (a background job of a shell without job
// control), install ignores both to its end, and so does the finance program it starts.
TEST_F(Child, SignalsIgnoredAtTheStartStayIgnoredInTheChildToo) {
    const std::string a = drives.Path("dist");
    const std::string program = drives.Path("kh-signals");
    MakeExecutable(program, "#!/bin/sh\ngrep SigIgn /proc/$PPID/status /proc/self/status >SIGIGN.TXT\n");
    ASSERT_EQ(RunFixture({"distribution", a, "--standin", program}), 0);
    struct sigaction hangUp {}, interrupt {}, ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &hangUp);
    sigaction(SIGINT, &ignore, &interrupt);
    const RunResult run = RunProgram(INSTALL_PROGRAM,
                                     {{"DOSPC_A", a}, {"DOSPC_C", drives.Drive("C")}, {"DOSPC_START", "A:\\"},
                                      {"PATH", std::getenv("PATH")}},
                                     kFirstInstallation);
    sigaction(SIGHUP, &hangUp, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(ReadFile(drives.Path("C/KHAVEN/SIGIGN.TXT")));
    int seen = 0;
    for (std::string line; std::getline(lines, line); ++seen) {
        const unsigned long long mask = std::stoull(line.substr(line.rfind('\t') + 1), nullptr, 16);
        EXPECT_TRUE(mask & (1ull << (SIGHUP - 1))) << line;
        EXPECT_TRUE(mask & (1ull << (SIGINT - 1))) << line;
    }
    EXPECT_EQ(seen, 2);  // install, then the finance program
}

}  // namespace
