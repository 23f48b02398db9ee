// khfiles with a failure injected into each file call it makes, one at a time and two at a
// time, answered every way DOS lets the user answer: whatever happens, the boot drive keeps a
// complete CONFIG.SYS, old or new (or, between the two renames, the old text as the backup and
// the new as the scratch file); a run that ends with 0 leaves nothing beside it and says what
// it did; and a clean run afterwards always ends with the new CONFIG.SYS and nothing else.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario/harness.h"

namespace {

const std::string kOld = "FILES=5\r\nBUFFERS=20\r\n";
const std::string kNew = "files=20\r\nBUFFERS=20\r\n";
const std::string kCreatedText = "files=20\r\n";

const char* const kOps[] = {"open", "create", "read", "write", "close", "delete", "rename"};
constexpr int kCallsPerOp = 5;  // more than any of these runs makes of one kind

// How an injected failure is met: a plain DOS code, or a critical error and the answer given
// at "Abort, Retry, Fail?". Code 2 at an open says that a file which is there is missing; a
// delete or a rename, which DOS only fails with 2 when the name is gone, is not given it.
struct Way {
    int code;
    const char* answer;
    bool opensOnly = false;
};
const Way kWays[] = {{2, "", true}, {5, ""}, {152, "F"}, {152, "A"}};

// What the root of the boot drive holds; none: no such file.
struct Root {
    std::optional<std::string> config, scratch, backup;
};

// Where a run starts: a CONFIG.SYS to fix, none, or what a run stopped between its two renames
// leaves.
struct Start {
    const char* id;
    const char* name;
    Root root;
    std::string newText;  // what CONFIG.SYS must end up holding
};
const Start kStarts[] = {
    {"ToFix", "to fix", {kOld, {}, {}}, kNew},
    {"Missing", "missing", {{}, {}, {}}, kCreatedText},
    {"StoppedBetweenRenames", "stopped between renames", {{}, kNew, kOld}, kNew},
};

class Drive {
public:
    explicit Drive(const Root& root) {
        Put("CONFIG.SYS", root.config);
        Put("CONFIG.$$$", root.scratch);
        Put("CONFIG.$$B", root.backup);
    }
    Root Now() const { return {Get("CONFIG.SYS"), Get("CONFIG.$$$"), Get("CONFIG.$$B")}; }
    RunResult Run(const std::string& faults, const std::string& keys) const {
        Settings settings{{"DOSPC_C", drives_.Drive("C")}, {"DOSPC_START", "C:\\"}};
        if (!faults.empty()) settings["DOSPC_FAULT"] = faults;
        return RunProgram(KHFILES_PROGRAM, settings, keys);
    }

private:
    void Put(const std::string& name, const std::optional<std::string>& text) const {
        if (text) WriteFile(drives_.Drive("C") + "/" + name, *text);
    }
    std::optional<std::string> Get(const std::string& name) const {
        const std::string path = drives_.Drive("C") + "/" + name;
        if (!FileExists(path)) return std::nullopt;
        return ReadFile(path);
    }
    TempDrives drives_;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The old text as the start had it: the file itself, or the backup of a stopped run.
std::optional<std::string> OldText(const Start& start) {
    return start.root.config ? start.root.config : start.root.backup;
}

// Checks what one faulted run left, then that a clean run puts everything right.
void CheckNeverLost(const Start& start, const std::string& faults, const std::string& answers) {
    SCOPED_TRACE(std::string(start.name) + ", DOSPC_FAULT=" + faults + ", answers " + answers);
    Drive drive(start.root);
    const RunResult run = drive.Run(faults, "c" + answers);
    const Root after = drive.Now();
    const std::optional<std::string> old = OldText(start);

    const bool untouched = after.config == old;
    const bool replaced = after.config == start.newText;
    const bool betweenRenames = !after.config && old && after.backup == old && after.scratch == start.newText;
    EXPECT_TRUE(untouched || replaced || betweenRenames)
        << "CONFIG.SYS: " << after.config.value_or("(none)");
    switch (run.exitCode) {
        case 0:
            EXPECT_TRUE(replaced);
            EXPECT_FALSE(after.scratch);
            EXPECT_FALSE(after.backup);
            EXPECT_TRUE(Contains(run.out, "CONFIG.SYS file was"));
            break;
        case 1:
            EXPECT_TRUE(EndsWith(run.out, "CONFIG.SYS file\n\r\n")) << run.out;
            break;
        case 3:
            EXPECT_TRUE(EndsWith(run.out, "Abort, Retry, Fail?A\r\n")) << run.out;
            break;
        default: ADD_FAILURE() << "exit " << run.exitCode << ": " << run.err;
    }

    const RunResult next = drive.Run("", "c");
    EXPECT_EQ(next.exitCode, 0) << next.out;
    const Root fixed = drive.Now();
    EXPECT_EQ(fixed.config, start.newText);
    EXPECT_FALSE(fixed.scratch);
    EXPECT_FALSE(fixed.backup);
}

std::string Fault(const char* op, int call, int code) {
    return std::string(op) + ":" + std::to_string(call) + ":" + std::to_string(code);
}

void PrintTo(const Start& start, std::ostream* os) { *os << start.name; }

class KhfilesOneFailure : public testing::TestWithParam<Start> {};

TEST_P(KhfilesOneFailure, AnywhereLosesNothing) {
    for (const char* op : kOps) {
        for (int call = 1; call <= kCallsPerOp; ++call) {
            for (const Way& way : kWays) {
                if (way.opensOnly && std::string(op) != "open") continue;
                CheckNeverLost(GetParam(), Fault(op, call, way.code), way.answer);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Start, KhfilesOneFailure, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<Start>& info) { return info.param.id; });

// Every pair of failures, the second often striking the step that undoes the first.
class KhfilesTwoFailures : public testing::TestWithParam<const char*> {};

TEST_P(KhfilesTwoFailures, LoseNothing) {
    for (int firstCall = 1; firstCall <= kCallsPerOp; ++firstCall) {
        const std::string first = Fault(GetParam(), firstCall, 5);
        for (const char* op : kOps) {
            for (int call = 1; call <= kCallsPerOp; ++call) {
                const std::string second = Fault(op, call, 160);
                if (second.substr(0, second.rfind(':')) == first.substr(0, first.rfind(':'))) continue;
                CheckNeverLost(kStarts[0], first + "," + second, "F");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FirstOp, KhfilesTwoFailures, testing::ValuesIn(kOps),
                         [](const testing::TestParamInfo<const char*>& info) { return info.param; });

}  // namespace
