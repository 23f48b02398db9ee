// A canvas for panel tests, filled with a pattern that no panel writes, and the display mode
// with its colour scheme.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "installstate/install_state.h"
#include "screen/screen.h"

namespace panels_test {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(canvas.bytes, 0xEE, sizeof canvas.bytes);
        state.screenBuf = &canvas;
    }
    void UseMode(bool color) {
        state.colorMode = color;
        SetColorScheme();
    }
    std::uint8_t Char(int x, int y) const { return canvas.bytes[CellOffset(x, y)]; }
    std::uint8_t Attr(int x, int y) const { return canvas.bytes[CellOffset(x, y) + 1]; }
    Canvas canvas;
};

}  // namespace panels_test
