// The screen-dump pictures: a PNG whose chunks check out, cells in the colour adapter's
// palette, the monochrome adapter's reverse and hidden attributes, and refused dumps.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>

#include "tests/tool_runs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Png {
    std::uint32_t width = 0, height = 0;
    Bytes palette;  // RGB triples
    Bytes rows;     // filter byte + indices, each row
    bool crcOk = true;
    std::uint32_t RGB(std::uint32_t x, std::uint32_t y) const {
        std::uint8_t index = rows[y * (width + 1) + 1 + x];
        return palette[index * 3u] << 16 | palette[index * 3u + 1] << 8 | palette[index * 3u + 2];
    }
};

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

Png ReadPng(const std::string& path) {
    Bytes b = ReadBytes(path);
    Png png;
    Bytes packed;
    for (std::size_t at = 8; at + 12 <= b.size();) {
        std::uint32_t length = Be32(b, at);
        std::string type(b.begin() + static_cast<std::ptrdiff_t>(at) + 4, b.begin() + static_cast<std::ptrdiff_t>(at) + 8);
        const std::uint8_t* data = b.data() + at + 8;
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, b.data() + at + 4, length + 4));
        png.crcOk = png.crcOk && crc == Be32(b, at + 8 + length);
        if (type == "IHDR") {
            png.width = Be32(b, at + 8);
            png.height = Be32(b, at + 12);
        } else if (type == "PLTE") {
            png.palette.assign(data, data + length);
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    uLongf size = (png.width + 1) * png.height;
    png.rows.resize(size);
    if (uncompress(png.rows.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) png.rows.clear();
    return png;
}

bool HaveFont() { return std::filesystem::exists("/usr/share/consolefonts/FullGreek-VGA16.psf.gz"); }

// A blank screen in attr with a few cells set: (column, row, character, attribute), 0-based.
Bytes Dump(std::uint8_t attr, std::initializer_list<std::array<int, 4>> cells) {
    Bytes b(4000);
    for (std::size_t i = 0; i < 2000; ++i) b[2 * i] = ' ', b[2 * i + 1] = attr;
    for (const auto& c : cells) {
        b[static_cast<std::size_t>((c[1] * 80 + c[0]) * 2)] = static_cast<std::uint8_t>(c[2]);
        b[static_cast<std::size_t>((c[1] * 80 + c[0]) * 2 + 1)] = static_cast<std::uint8_t>(c[3]);
    }
    return b;
}

}  // namespace

TEST(Dump2png, DrawsCellsInTheColourPalette) {
    if (!HaveFont()) GTEST_SKIP() << "console-setup-linux is not installed";
    TempDir dir;
    // A full block in yellow, a lower half block white on red, the letter A blinking brown on cyan.
    WriteFile(dir.path + "/s.dump", Dump(0x17, {{{0, 0, 0xDB, 0x0E}}, {{79, 24, 0xDC, 0x4F}}, {{10, 5, 'A', 0xB6}}}));
    ASSERT_EQ(RunShell(std::string(DUMP2PNG_PROGRAM) + " " + dir.path + "/s.dump " + dir.path + "/s.png"), 0);
    Png png = ReadPng(dir.path + "/s.png");
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 400u);
    EXPECT_TRUE(png.crcOk);
    ASSERT_FALSE(png.rows.empty());
    EXPECT_EQ(png.RGB(0, 0), 0xFFFF55u);
    EXPECT_EQ(png.RGB(7, 15), 0xFFFF55u);
    EXPECT_EQ(png.RGB(8, 0), 0x0000AAu);           // the blue background beside it
    EXPECT_EQ(png.RGB(79 * 8, 24 * 16), 0xAA0000u);  // upper half of the half block: background
    EXPECT_EQ(png.RGB(79 * 8, 24 * 16 + 15), 0xFFFFFFu);
    int brown = 0, cyan = 0;
    for (std::uint32_t y = 5 * 16; y < 6 * 16; ++y)
        for (std::uint32_t x = 10 * 8; x < 11 * 8; ++x) {
            brown += png.RGB(x, y) == 0xAA5500u;
            cyan += png.RGB(x, y) == 0x00AAAAu;
        }
    EXPECT_GT(brown, 10);  // the letter shows, not only its cell
    EXPECT_GT(cyan, 60);
    EXPECT_EQ(brown + cyan, 128);

    ASSERT_EQ(RunShell(std::string(DUMP2PNG_PROGRAM) + " --scale 2 " + dir.path + "/s.dump " + dir.path + "/s2.png"), 0);
    Png big = ReadPng(dir.path + "/s2.png");
    EXPECT_EQ(big.width, 1280u);
    EXPECT_EQ(big.RGB(15, 31), 0xFFFF55u);
}

TEST(Dump2png, MonochromeShowsReverseAndHidesBlack) {
    if (!HaveFont()) GTEST_SKIP() << "console-setup-linux is not installed";
    TempDir dir;
    WriteFile(dir.path + "/m.dump", Dump(0x07, {{{0, 0, ' ', 0x70}}, {{1, 0, 0xDB, 0x00}}, {{2, 0, 0xDB, 0x1F}}}));
    ASSERT_EQ(RunShell(std::string(DUMP2PNG_PROGRAM) + " --mono " + dir.path + "/m.dump " + dir.path + "/m.png"), 0);
    Png png = ReadPng(dir.path + "/m.png");
    ASSERT_FALSE(png.rows.empty());
    EXPECT_EQ(png.RGB(3, 3), 0xAAAAAAu);   // reverse: a lit cell
    EXPECT_EQ(png.RGB(11, 3), 0x000000u);  // black on black stays dark
    EXPECT_EQ(png.RGB(19, 3), 0xFFFFFFu);  // bright, whatever the colour background
}

TEST(Dump2png, RefusesADumpOfTheWrongSize) {
    TempDir dir;
    WriteFile(dir.path + "/short.dump", Bytes(3999));
    EXPECT_EQ(RunShell(std::string(DUMP2PNG_PROGRAM) + " " + dir.path + "/short.dump " + dir.path + "/x.png 2>/dev/null"), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/x.png"));
}
