// install on diskette images in a real terminal, ended by a signal while it waits for a key with
// changes made to an image: a kill leaves every image as it was, byte for byte; the signals a
// terminal or a system sends to end a program (SIGTERM, SIGHUP) write the images out first, and
// fsck.fat finds them clean. Skipped where dosfstools or mtools are missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "pty_terminal.h"
#include "support/fat_tools.h"
#include "support/host_files.h"

namespace {

using fattools::Quote;

class ImagesInTerminal : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = fattools::PrepareFatTools(); !missing.empty()) GTEST_SKIP() << missing;
    }

    // A diskette of the fixture maker (its kind, and its options) as an image in the test's
    // directory.
    std::string Image(const std::string& name, const std::string& kind, const std::string& options = "") {
        const std::string folder = dir_.Path() + "/" + name;
        const std::string image = folder + ".img";
        std::string out;
        EXPECT_EQ(fattools::RunShell("'" FIXTURE_PROGRAM "' " + kind + " " + Quote(folder) + " " + options + " && " +
                                         MAKE_IMAGES_SCRIPT + " " + Quote(folder) + " " + Quote(image),
                                     out),
                  0)
            << out;
        return image;
    }

    // Types key after a moment, as a person would, and waits for text anywhere on the screen.
    void AnswerUntil(const std::string& key, const std::string& text) {
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        terminal_->Type(key);
        ASSERT_TRUE(terminal_->WaitFor([&] {
            for (int row = 0; row < terminal_->Rows(); ++row) {
                if (terminal_->Row(row).find(text) != std::string::npos) return true;
            }
            return false;
        })) << "after "
            << key << ", no " << text;
    }

    TempDir dir_;
    std::unique_ptr<PtyTerminal> terminal_;
};

// An upgrade on two diskette drives, stopped at the prompt for the new program diskette: by then
// the 4.0 data is converted onto the blank diskette in B:, which has not been swapped out since.
TEST_F(ImagesInTerminal, ASignalAtAKeyWaitWritesTheImagesOutAndAKillDoesNot) {
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string set = "s" + std::to_string(signal) + "-";
        // A finance program of its own: a sanitizer build's stand-in fills more than a diskette.
        hostfiles::Write(dir_.Path() + "/kh-small", "#!/bin/sh\nexit 0\n");
        const std::string dist = Image(set + "dist", "distribution", "--standin " + Quote(dir_.Path() + "/kh-small"));
        const std::string data = Image(set + "data40", "install40", "--layout data-diskette --records 3");
        const std::string program = Image(set + "prog40", "install40", "--layout program-diskette");
        const std::string blank1 = Image(set + "blank1", "blank");
        const std::string blank2 = Image(set + "blank2", "blank");
        std::map<std::string, std::string> before;
        for (const std::string& image : {dist, data, program, blank1, blank2}) before[image] = hostfiles::Read(image);

        terminal_ = std::make_unique<PtyTerminal>(26, 80);
        ASSERT_TRUE(terminal_->Start(INSTALL_PROGRAM, {{"DOSPC_A", dist + ":" + data + ":" + program},
                                                       {"DOSPC_B", program + ":" + blank1 + ":" + blank2},
                                                       {"DOSPC_START", "A:\\"}}));
        ASSERT_TRUE(terminal_->WaitFor([&] { return terminal_->Row(19).find("A color") != std::string::npos; }));
        AnswerUntil("y", "Do you want to proceed");
        AnswerUntil("y", "run Coinhaven program on");
        AnswerUntil("a", "save Coinhaven data on");
        AnswerUntil("b", "Is this correct");
        AnswerUntil("y", "Please insert the diskette you");
        AnswerUntil("x", "Insert a blank diskette into");
        AnswerUntil("\x1b[24~", "B: " + std::filesystem::path(blank1).filename().string());  // F12
        AnswerUntil("x", "Install the diskette you have");
        AnswerUntil("\x1b[23~", "A: " + std::filesystem::path(data).filename().string());  // F11
        AnswerUntil("x", "Insert new program diskette");
        ASSERT_FALSE(HasFatalFailure());

        kill(terminal_->Pid(), signal);
        EXPECT_EQ(terminal_->WaitForExit(), 128 + signal);
        for (const auto& [image, bytes] : before) EXPECT_EQ(fattools::FsckProblems(image), "") << image;
        // The diskettes read only, and the blank one never put in, are as they were.
        for (const std::string& image : {dist, data, blank2}) EXPECT_TRUE(hostfiles::Read(image) == before[image]) << image;
        // The program diskette was swapped out of B: with the new program, and so written out.
        std::string listing;
        EXPECT_EQ(fattools::RunShell("mdir -b -i " + Quote(program) + " ::/", listing), 0) << listing;
        EXPECT_EQ(listing.rfind("::/KH.EXE\n::/KH.OVR\n", 0), 0u) << listing;
        // The converted data went onto the blank diskette in B: since; only a kill loses it.
        EXPECT_EQ(hostfiles::Read(blank1) == before[blank1], signal == SIGKILL) << blank1;
        EXPECT_EQ(fattools::RunShell("mdir -b -i " + Quote(blank1) + " ::/", listing), 0) << listing;
        EXPECT_EQ(listing, signal == SIGKILL ? "" : "::/ACTS.DAT\n::/CHK0.DTA\n::/CHG0.DTA\n::/SAV0.DTA\n::/CSH0.DTA\n");
    }
}

}  // namespace
