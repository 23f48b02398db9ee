// The command line: every way GNU programs take an option gives the same setting, and each
// mistake is refused in one line that names the option.
#include <gtest/gtest.h>

#include "machine/core.h"
#include "support/machine_testing.h"

namespace {

// Checks that the line is accepted and hands back what was parsed. The check is not fatal: on a
// refusal the test prints the parser's own message and goes on with whatever the line holds, so
// callers look at its contents before they rely on them.
CommandLine Parsed(const std::vector<std::string>& args) {
    CommandLine line;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(args, "khinstall", line, error)) << error;
    return line;
}

// Gives the refusal's text, or an empty string when the line is accepted, so a mistake that slips
// through shows up as a mismatch with the expected message.
std::string ErrorOf(const std::vector<std::string>& args) {
    CommandLine line;
    std::string error;
    return ParseCommandLine(args, "khinstall", line, error) ? "" : error;
}

// Each row gives exactly one setting, checked three ways: the variable it fills, its value and its
// label. The label may differ where the setting is the same: -c disk and --drive=c:disk both put
// disk in DOSPC_C, but are labelled -c and --drive=C, the letter turned to upper case.
TEST(Options, EveryFormGivesTheSetting) {
    const struct {
        std::vector<std::string> args;
        std::string variable;
        std::string value;
        std::string label;  // how messages name it
    } cases[] = {
        {{"-c", "disk"}, "DOSPC_C", "disk", "-c"},
        {{"-cdisk"}, "DOSPC_C", "disk", "-c"},
        {{"-a", "one::two"}, "DOSPC_A", "one::two", "-a"},  // a diskette list, an empty entry kept
        {{"--drive=c:disk"}, "DOSPC_C", "disk", "--drive=C"},
        {{"--drive", "H:a:b"}, "DOSPC_H", "a:b", "--drive=H"},  // only the first colon ends the letter
        {{"--start=A:\\"}, "DOSPC_START", "A:\\", "--start"},
        {{"--start", "A:\\"}, "DOSPC_START", "A:\\", "--start"},
        {{"--sta", "A:\\"}, "DOSPC_START", "A:\\", "--start"},  // a prefix no other option has
        {{"--free=d:1000"}, "DOSPC_FREE_D", "1000", "--free=D"},
        {{"--dos-emulator=dosbox -machine cga"}, "DOSPC_DOS_EMULATOR", "dosbox -machine cga", "--dos-emulator"},
        {{"--dosbox-conf", "my.conf"}, "DOSPC_DOSBOX_CONF", "my.conf", "--dosbox-conf"},
        {{"--diskettes=a:b"}, "DOSPC_DISKETTES", "a:b", "--diskettes"},
        {{"--keys="}, "DOSPC_KEYS", "", "--keys"},  // an empty value is a value
        {{"--trace", "--summary"}, "DOSPC_TRACE", "--summary", "--trace"},  // the argument, whatever it looks like
    };
    for (const auto& c : cases) {
        const CommandLine line = Parsed(c.args);
        // Fatal, because the lookups below use at(), which throws on a missing key. The count also
        // proves that in the --trace row the word --summary went in as the value and did not
        // become a second setting.
        ASSERT_EQ(line.values.size(), 1u) << c.args[0];
        EXPECT_EQ(line.values.at(c.variable), c.value) << c.args[0];
        EXPECT_EQ(line.labels.at(c.variable), c.label) << c.args[0];
        EXPECT_FALSE(line.help || line.version);
    }
    // Different settings add up in one line, and a closing -- with nothing after it is accepted.
    // The word off stays plain text here; whether it is a valid value is decided later, by
    // ParseSettings.
    const CommandLine all = Parsed({"-a", "dist", "--drive=C:disk", "--summary=off", "--", });
    // The whole map is compared, so a stray extra setting fails too.
    EXPECT_EQ(all.values, (std::map<std::string, std::string>{
                              {"DOSPC_A", "dist"}, {"DOSPC_C", "disk"}, {"DOSPC_SUMMARY", "off"}}));
    // A help flag is accepted beside a setting, and a prefix such as --he is enough for it.
    EXPECT_TRUE(Parsed({"-c", "disk", "-h"}).help);
    EXPECT_TRUE(Parsed({"--he"}).help);
    EXPECT_TRUE(Parsed({"--version"}).version);
    EXPECT_TRUE(Parsed({}).values.empty());
}

// A repeat is judged by the setting and not by the spelling: -c x and --drive=C:y both fill
// DOSPC_C, so the second is refused and the message gives both names.
TEST(Options, EachMistakeIsOneLineNamingTheOption) {
    // Ends the messages about unknown, ambiguous or misused options; those about a repeated
    // setting or a malformed L: value go without it.
    const std::string help = " (khinstall --help lists the options)";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"/?"}, "khinstall: \"/?\" is no option, and khinstall takes no other arguments" + help},
        {{"-c", "disk", "--", "-a"}, "khinstall: \"-a\" is no option, and khinstall takes no other arguments" + help},
        {{"-"}, "khinstall: \"-\" is no option, and khinstall takes no other arguments" + help},
        {{"--verbose"}, "khinstall: \"--verbose\" is no option of khinstall" + help},
        {{"--=x"}, "khinstall: \"--=x\" is no option of khinstall" + help},
        {{"-1"}, "khinstall: \"-1\" is no option of khinstall" + help},
        {{"-C", "disk"}, "khinstall: \"-C\" is no option of khinstall; the drives' options are lower case: -c" + help},
        {{"-H", "disk"}, "khinstall: \"-H\" is no option of khinstall; H: is --drive=H:PATH" + help},
        {{"--d", "x"},
         "khinstall: \"--d\" could be any of --drive, --diskettes, --dosbox-conf, --display, --date, --dos-emulator" +
             help},
        {{"--start"}, "khinstall: --start needs its argument DIR, e.g. --start=DIR" + help},
        {{"-c"}, "khinstall: -c needs its argument PATH, e.g. -c PATH" + help},
        {{"--help=yes"}, "khinstall: --help takes no argument (\"--help=yes\")" + help},
        {{"-hc"}, "khinstall: -h takes no argument (\"-hc\")" + help},
        {{"-c", "x", "-c", "y"}, "khinstall: -c is given twice; give each setting once"},
        {{"-c", "x", "--drive=C:y"}, "khinstall: --drive=C is given twice (also as -c); give each setting once"},
        {{"--free=C:1", "--free", "c:2"}, "khinstall: --free=C is given twice; give each setting once"},
        {{"--drive=disk"}, "--drive: \"disk\" is not L:PATH, e.g. --drive=C:disk"},
        {{"--free=1000"}, "--free: \"1000\" is not L:N, e.g. --free=C:100000"},
        {{"--drive=1:x"}, "--drive: \"1:x\" is not L:PATH, e.g. --drive=C:disk"},
        {{"--drive", "a\nb"}, "--drive: \"a\\nb\" is not L:PATH, e.g. --drive=C:disk"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.args);
        EXPECT_EQ(error, c.error);
        // Matters most for the row whose value holds a line break: the message must show it as a
        // backslash and an n.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// A value an option gave is checked as the variable's would be, and the message names the option
// as it was written.
TEST(Options, ASettingsMessageNamesTheOptionThatGaveIt) {
    // The folder itself exists, so the last row gets past the existence check and fails only
    // because two drives name it.
    const std::string dir = MakeTestDirectory("options");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-c", dir + "/missing"}, "-c: \"" + dir + "/missing\" does not exist"},
        {{"--drive=d:" + dir + "/missing"}, "--drive=D: \"" + dir + "/missing\" does not exist"},
        {{"--date", "1992-02-30"}, "--date: \"1992-02-30\" is no date YYYY-MM-DD between 1980 and 2099"},
        {{"--free=C:lots"}, "--free=C: \"lots\" is not a number of bytes (at most 18 digits)"},
        {{"--summ=quiet"}, "--summary: \"quiet\" is neither on nor off"},
        {{"--keys=<F13>"}, "--keys: unknown key \"<F13>\" at position 1 (a literal < is <lt>; --help lists the keys)"},
        {{"-c", dir, "-d", dir}, "-d: \"" + dir + "\" is the same folder as -c (\"" + dir +
                                     "\"): one disk or diskette cannot be in two drives at once"},
    };
    for (const auto& c : cases) {
        // The line must parse first: these mistakes lie in the values, which only ParseSettings
        // refuses.
        const CommandLine line = Parsed(c.args);
        MachineSettings settings;
        std::string error;
        // The labels are keyed by variable, as the values are, which lets a message about
        // DOSPC_SUMMARY say --summary even though --summ was typed.
        EXPECT_FALSE(ParseSettings(line.values, settings, error, line.labels));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
