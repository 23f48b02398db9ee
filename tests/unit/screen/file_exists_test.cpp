// Whether a file can be opened for reading and writing: ordinary files, missing files and
// paths, directories and read-only files; the handle is given back and no result is left.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

using namespace screen_test;

class FileExistsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTestDirectory("exists");
        StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}});
        hostfiles::Write(dir + "/PLAIN.DAT", "data");
        hostfiles::Write(dir + "/LOCKED.DAT", "data");
        chmod((dir + "/LOCKED.DAT").c_str(), 0444);
        mkdir((dir + "/SUB").c_str(), 0755);
    }
    std::string dir;
};

TEST_F(FileExistsTest, OnlyAnOpenableFileExists) {
    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"C:\\PLAIN.DAT", true},    {"plain.dat", true},        {"C:\\MISSING.DAT", false},
        {"C:\\NODIR\\X.DAT", false}, {"C:\\SUB", false},         {"C:\\LOCKED.DAT", false},
        {"Q:\\PLAIN.DAT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
        EXPECT_EQ(IoResult(), 0) << "nothing left pending after " << c.name;
    }
}

TEST_F(FileExistsTest, GivesTheHandleBack) {
    // More tests than a program has handles: each must close what it opened.
    for (int k = 0; k < 40; ++k) ASSERT_TRUE(FileExists("C:\\PLAIN.DAT")) << k;
}

}  // namespace
