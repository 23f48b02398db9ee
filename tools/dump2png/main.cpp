// khdump2png: turns a 4,000-byte screen dump (the cells of an 80x25 text screen) into a PNG
// picture drawn with a PC console font. Usage in kHelp below.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dump2png/dump2png.h"

using namespace dump2png;

// Turns a raw text-screen dump into a PNG in one pass, handing the data from step to step. The
// arguments yield the drawing options, the font paths and two file names; the dump and every font
// are then loaded into memory, Render makes a picture of palette indices from them, and WritePng
// stores it. Each step runs only if those before it succeeded, so the output file is not touched
// until the whole picture exists. Failures go through one helper that supplies both the message
// and the exit code.
static const char kHelp[] =
    "Usage: khdump2png [--mono] [--scale N] [--font FILE] DUMP PNG\n"
    "       khdump2png --help | -h | --version\n"
    "\n"
    "Draws a screen dump of khinstall or khfiles (DOSPC_SCREEN=DUMP) as a PNG\n"
    "picture, with a PC console font. Colours are the colour adapter's 16; blinking\n"
    "cells are shown in their visible phase.\n"
    "\n"
    "Arguments:\n"
    "  DUMP         4,000 bytes of video memory (character, attribute; 160 bytes a\n"
    "               row), as DOSPC_SCREEN writes them\n"
    "  PNG          the picture to write: 640x400 pixels with an 8x16 font\n"
    "  --mono       draw as a monochrome adapter shows the attributes (normal,\n"
    "               bright, reverse, underline)\n"
    "  --scale N    N times as large, 1 to 8\n"
    "  --font FILE  a PSF console font (gzip or not), tried before the default\n"
    "               ones: FullGreek-VGA16 and Uni2-VGA16 of console-setup-linux;\n"
    "               shades and half blocks are drawn as on a PC\n"
    "\n"
    "Exit codes:\n"
    "  0  the picture is written\n"
    "  2  the arguments are wrong, no font was found, or a file could not be read\n"
    "     or written: standard error says which\n"
    "\n"
    "Example:\n"
    "  DOSPC_KEYS=yy DOSPC_SCREEN=screen.bin DOSPC_A=dist DOSPC_START='A:\\' khinstall\n"
    "  khdump2png screen.bin screen.png\n";

// The VGA-shaped fonts of console-setup-linux: the first has true double lines and the
// pictures of the control codes, the second the accented letters the first lacks. (Uni2 files
// the double lines under single-line glyphs.)
static const char* const kDefaultFonts[] = {
    "/usr/share/consolefonts/FullGreek-VGA16.psf.gz",
    "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
};

// Returns the exit code so that a caller can report and leave main in a single return statement.
static int Fail(const std::string& message) {
    std::fprintf(stderr, "khdump2png: %s\n", message.c_str());
    return 2;
}

int main(int argc, char** argv) {
    RenderOptions options;
    std::string fontPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--version") {
            std::puts("khdump2png " KH_VERSION);
            return 0;
        } else if (a == "--mono") {
            options.mono = true;
        } else if (a == "--scale" && i + 1 < argc) {
            // Text that does not start with a number becomes 0 here, which the range check
            // refuses.
            options.scale = std::atoi(argv[++i]);
            if (options.scale < 1 || options.scale > 8) return Fail("--scale takes 1 to 8");
        } else if (a == "--font" && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return Fail("unknown option " + a + " (khdump2png --help)");
        } else {
            // Order matters among these names only: the first is the dump, the second the picture,
            // and options may stand between them.
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Fail("a dump and a picture file are needed (khdump2png --help)");
    std::vector<std::string> fontPaths;
    // The user's font must come first, because Render takes the cell size from the first font and
    // passes over later ones of another size. Its path goes in unchecked, so a wrong one is
    // reported by LoadFont, while absent default fonts are simply left out.
    if (!fontPath.empty()) fontPaths.push_back(fontPath);
    for (const char* candidate : kDefaultFonts)
        if (std::filesystem::exists(candidate)) fontPaths.push_back(candidate);
    if (fontPaths.empty()) return Fail("no console font found; install console-setup-linux or give --font");

    std::ifstream in(files[0], std::ios::binary);
    std::vector<std::uint8_t> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) return Fail("cannot read " + files[0]);
    // Render gets a bare pointer and reads up to byte (24 * 80 + 79) * 2 + 1 = 3999, so the size
    // has to be exact before it is called.
    if (dump.size() != kDumpBytes)
        return Fail(files[0] + " holds " + std::to_string(dump.size()) + " bytes, not 4000");

    std::vector<Font> fonts;
    std::string error;
    for (const std::string& path : fontPaths) {
        Font font;
        if (!LoadFont(path, font, error)) return Fail(error);
        fonts.push_back(font);
    }
    std::vector<std::uint8_t> missing;
    Picture picture = Render(dump.data(), fonts, options, missing);
    // Missing glyphs are only a warning: each code is listed once, in decimal, and the picture is
    // still written with exit code 0.
    if (!missing.empty()) {
        std::string codes;
        for (std::uint8_t c : missing) codes += " " + std::to_string(c);
        std::fprintf(stderr, "khdump2png: the font has no glyph for the codes%s; boxes drawn instead\n", codes.c_str());
    }
    if (!WritePng(files[1], picture, error)) return Fail(error);
    return 0;
}
