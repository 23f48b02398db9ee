// A test machine for the program-file phases: a distribution directory in A, a diskette in B and
// a hard disk C, started from A:\, with the installer state and a canvas ready for panels.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "installstate/install_state.h"
#include "screen/screen.h"
#include "support/machine_testing.h"
#include "unit/screen/screen_fixture.h"

namespace programfiles_test {

using screen_test::ScreenAttr;
using screen_test::ScreenChar;
using screen_test::ScreenRowText;

class MachineTest : public ::testing::Test {
protected:
    // Boots with the drives made fresh; extra settings (DOSPC_FAULT, DOSPC_KEYS) are added.
    void Boot(bool color, std::map<std::string, std::string> extra = {}) {
        root = MakeTestDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* drive : {"A", "B", "C"}) std::filesystem::create_directories(root + "/" + drive);
        std::map<std::string, std::string> settings{{"DOSPC_A", root + "/A"},
                                                    {"DOSPC_B", root + "/B"},
                                                    {"DOSPC_C", root + "/C"},
                                                    {"DOSPC_START", "A:\\"},
                                                    {"DOSPC_DISPLAY", color ? "color" : "mono"}};
        settings.insert(extra.begin(), extra.end());
        StartMachineForTest(settings);
        state = InstallState{};
        state.colorMode = color;
        SetColorScheme();
        state.sourceDrive = "A:";
        state.screenBuf = &canvas;
        for (int i = 0; i < kScreenBytes; i += 2) {
            canvas.bytes[i] = ' ';
            canvas.bytes[i + 1] = 0x07;
        }
    }

    // Host path of a DOS-side file: Host("C/KHAVEN/KH.COM").
    std::string Host(const std::string& relative) const { return root + "/" + relative; }

    void Put(const std::string& relative, const std::string& bytes = "x") {
        std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
        hostfiles::Write(Host(relative), bytes);
    }

    bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

    // Text of columns x to x + width - 1 of screen row y.
    static std::string ScreenText(int x, int y, int width) {
        std::string text;
        for (int i = 0; i < width; ++i) text += static_cast<char>(ScreenChar(x + i, y));
        return text;
    }

    std::string root;
    Canvas canvas;
};

}  // namespace programfiles_test
