// dump2png: turns a 4,000-byte screen dump (the cells of an 80x25 text screen) into a PNG
// picture drawn with a PC console font. Usage in kHelp below.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dump2png/dump2png.h"

using namespace dump2png;

static const char kHelp[] =
    "usage: dump2png [--mono] [--scale N] [--font FILE] DUMP PNG\n"
    "  DUMP  4,000 bytes of video memory (character, attribute; 160 bytes a row), as DOSPC_SCREEN writes\n"
    "  PNG   the picture to write: 640x400 pixels with an 8x16 font, times N with --scale N\n"
    "  --mono  draw as a monochrome adapter shows the attributes (normal, bright, reverse, underline)\n"
    "  --font  a PSF console font (gzip or not), tried before the default ones: FullGreek-VGA16\n"
    "          and Uni2-VGA16 of console-setup-linux; shades and half blocks are drawn as on a PC\n";

// The VGA-shaped fonts of console-setup-linux: the first has true double lines and the
// pictures of the control codes, the second the accented letters the first lacks. (Uni2 files
// the double lines under single-line glyphs.)
static const char* const kDefaultFonts[] = {
    "/usr/share/consolefonts/FullGreek-VGA16.psf.gz",
    "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
};

// Returns the exit status along with printing the message, so that main can report and leave in
// one return statement.
static int Fail(const std::string& message) {
    std::fprintf(stderr, "dump2png: %s\n", message.c_str());
    return 2;
}

int main(int argc, char** argv) {
    RenderOptions options;
    std::string fontPath;
    std::vector<std::string> files;
    // Options and file names may come in any order, and a repeated --scale or --font replaces the
    // earlier value. When either of these is the last argument it has no value, fails its i + 1 <
    // argc test and ends up in the unknown-option branch.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--mono") {
            options.mono = true;
        } else if (a == "--scale" && i + 1 < argc) {
            options.scale = std::atoi(argv[++i]);
            // atoi gives 0 for text that does not start with a number, so such a value is rejected
            // by the lower limit.
            if (options.scale < 1 || options.scale > 8) return Fail("--scale takes 1 to 8");
        } else if (a == "--font" && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return Fail("unknown option " + a + " (dump2png --help)");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Fail("a dump and a picture file are needed (dump2png --help)");
    std::vector<std::string> fontPaths;
    // The order of the list is the order of preference: Render draws with the first font and turns
    // to later ones only for glyphs it lacks. The path from --font is added without an existence
    // check, so a wrong one stops the run in LoadFont, whereas a default font that is not
    // installed is just left out.
    if (!fontPath.empty()) fontPaths.push_back(fontPath);
    for (const char* candidate : kDefaultFonts)
        if (std::filesystem::exists(candidate)) fontPaths.push_back(candidate);
    if (fontPaths.empty()) return Fail("no console font found; install console-setup-linux or give --font");

    std::ifstream in(files[0], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly and do not set its flags. What is caught
    // here is a file that did not open, which has the fail bit set but not the end-of-file bit; an
    // empty file passes and is stopped by the size check.
    if (!in.eof() && !in) return Fail("cannot read " + files[0]);
    if (dump.size() != kDumpBytes)
        return Fail(files[0] + " holds " + std::to_string(dump.size()) + " bytes, not 4000");

    std::vector<Font> fonts;
    std::string error;
    for (const std::string& path : fontPaths) {
        // Each path gets its own Font, and the first one that fails to load ends the run, even if
        // others were loaded.
        Font font;
        if (!LoadFont(path, font, error)) return Fail(error);
        fonts.push_back(font);
    }
    std::vector<std::uint8_t> missing;
    Picture picture = Render(dump.data(), fonts, options, missing);
    // Missing glyphs are only a warning: the picture is still written and the exit status stays 0.
    if (!missing.empty()) {
        std::string codes;
        for (std::uint8_t c : missing) codes += " " + std::to_string(c);
        std::fprintf(stderr, "dump2png: the font has no glyph for the codes%s; boxes drawn instead\n", codes.c_str());
    }
    if (!WritePng(files[1], picture, error)) return Fail(error);
    return 0;
}
