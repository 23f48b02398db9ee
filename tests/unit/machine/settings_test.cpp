// The DOSPC_ settings: a bad one stops the machine naming it, the start drive, the date.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "machine/core.h"
#include "machine/machine.h"
#include "support/host_files.h"
#include "support/machine_testing.h"
#include "unit/fat/fat_fixture.h"

namespace {

// Feeds DOSPC_ settings to the machine and checks what it makes of them: either the refusal
// message, or the drives, protection, start drive and date that result. Message tests call
// ParseSettings in this process, mostly through ErrorOf, and compare the text; other tests read
// the filled MachineSettings, including the raw values a started program is handed. Tests of a
// whole start run it in an EXPECT_EXIT child, where a refusal ends with code 251 and names the
// setting on standard error. The environment and working directory set inside such a child do not
// reach the tests after it.
TEST(Settings, ABadSettingStopsTheMachineNamingIt) {
    const std::string dir = MakeTestDirectory("settings");
    const struct {
        std::map<std::string, std::string> settings;
        const char* named;
    } cases[] = {
        {{{"DOSPC_C", dir + "/missing"}}, "DOSPC_C"},
        {{{"DOSPC_A", dir + ":" + dir + "/missing"}}, "DOSPC_A"},
        {{{"DOSPC_C", dir}, {"DOSPC_START", "D:\\"}}, "DOSPC_START"},
        {{{"DOSPC_C", dir}, {"DOSPC_START", "C:\\NOWHERE"}}, "DOSPC_START"},
        {{{"DOSPC_DISPLAY", "vga"}}, "DOSPC_DISPLAY"},
        {{{"DOSPC_DATE", "1992-02-30"}}, "DOSPC_DATE"},
        {{{"DOSPC_DATE", "yesterday"}}, "DOSPC_DATE"},
        {{{"DOSPC_PROTECT", "C1"}}, "DOSPC_PROTECT"},
        {{{"DOSPC_FREE_C", "lots"}}, "DOSPC_FREE_C"},
        {{{"DOSPC_FREE_C", "1000000000000000000"}}, "DOSPC_FREE_C"},  // 19 digits
        {{{"DOSPC_KEYS", "<wait:1000000000>"}}, "DOSPC_KEYS"},         // 10 digits
        {{{"DOSPC_FAULT", "write:0:5"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "format:1:5"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "write:1:cuts"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "write:0:cut"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "open:4294967297:5"}}, "DOSPC_FAULT"},  // would wrap to the first call
        {{{"DOSPC_FAULT", "open@:1:5"}}, "DOSPC_FAULT"},              // names that end no DOS path
        {{{"DOSPC_FAULT", "chdir@KHAVEN\\:1:3"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "open@C:KH.EXE:1:5"}}, "DOSPC_FAULT"},
        {{{"DOSPC_FAULT", "open:KH.EXE:1:5"}}, "DOSPC_FAULT"},
        {{{"DOSPC_TRACE", dir + "/missing/trace.txt"}}, "DOSPC_TRACE"},
        {{{"DOSPC_SCREEN", dir}}, "DOSPC_SCREEN"},
    };
    // Each case starts in a child process of its own, because a refusal ends the process. A
    // setting that was wrongly accepted would let StartMachineForTest return, which EXPECT_EXIT
    // counts as a failure. The name is matched as a pattern anywhere in the error output, so the
    // wording stays free here; the next tests pin it.
    for (const auto& item : cases) {
        EXPECT_EXIT(StartMachineForTest(item.settings), ::testing::ExitedWithCode(251), item.named)
            << item.named;
    }
}

// The error line ParseSettings gives for these settings, "" when they are good.
std::string ErrorOf(const std::map<std::string, std::string>& values) {
    // A fresh object for each call, so nothing parsed for one case carries over to the next.
    MachineSettings settings;
    std::string error;
    // The return value decides, not the text: whatever ParseSettings might leave in error after a
    // success is dropped.
    return ParseSettings(values, settings, error) ? "" : error;
}

// The messages are compared whole, so a change of wording in the parser has to be made here as
// well. Several inputs carry a raw control character, which the expected text shows as a backslash
// sequence, for example a line feed in a path as \\n in the source.
TEST(Settings, EveryMessageIsOneLineWithControlCharactersShownEscaped) {
    const std::string dir = MakeTestDirectory("oneline");
    // Serves two kinds of case: its 19 bytes are fewer than a boot sector takes, and as a plain
    // file it can have nothing beneath it, so the path with /disk added does not exist.
    const std::string text = dir + "/notes.txt";  // a file, but no diskette image
    std::FILE* file = std::fopen(text.c_str(), "w");
    std::fputs("no boot sector here", file);
    std::fclose(file);
    // The folder with a carriage return in its name has to exist, or DOSPC_C would be refused as
    // missing before the emulator's own check of the path is reached.
    std::filesystem::create_directory(dir + "/a\rb");
    const struct {
        std::map<std::string, std::string> settings;
        std::string message;
    } cases[] = {
        {{{"DOSPC_C", dir + "/no\nsuch"}}, "DOSPC_C: \"" + dir + "/no\\nsuch\" does not exist"},
        {{{"DOSPC_A", dir + ":" + text + "/disk"}}, "DOSPC_A: \"" + text + "/disk\" does not exist"},
        {{{"DOSPC_D", "/dev/null"}}, "DOSPC_D: \"/dev/null\" is neither a directory nor an image file"},
        {{{"DOSPC_DISPLAY", "mono\r"}}, "DOSPC_DISPLAY: \"mono\\r\" is neither color nor mono"},
        {{{"DOSPC_DATE", "\x1b[2J"}}, "DOSPC_DATE: \"\\e[2J\" is no date YYYY-MM-DD between 1980 and 2099"},
        {{{"DOSPC_KEYS", "y<\x7f>"}}, "DOSPC_KEYS: unknown key \"<\\x7F>\" at position 2 (a literal < is <lt>; --help lists the keys)"},
        {{{"DOSPC_SUMMARY", "quiet"}}, "DOSPC_SUMMARY: \"quiet\" is neither on nor off"},
        // What the parts may be, so that the help need not be looked up.
        {{{"DOSPC_FAULT", "format:1:5"}},
         "DOSPC_FAULT: \"format:1:5\" is not a list of OP:N:CODE or OP@NAME:N:CODE (OP one of open create read "
         "write seek close delete mkdir chdir exec rename attrib length; NAME the end of a DOS path, e.g. "
         "KHAVEN\\KH.EXE; N a call from 1; CODE 1 to 255, or cut)"},
        {{{"DOSPC_B", dir + ":" + text}},
         "DOSPC_B: \"" + text + "\" is no FAT12 or FAT16 image: it is too short for a boot sector and a FAT"},
        {{{"DOSPC_DOS_EMULATOR", " \t"}}, "DOSPC_DOS_EMULATOR: \" \\t\" names no command, e.g. dosbox"},
        {{{"DOSPC_DOS_EMULATOR", "/bin/true"}, {"DOSPC_C", dir + "/a\rb"}},
         "DOSPC_DOS_EMULATOR: drive C: cannot be handed to the emulator: its host path holds a double quote, a percent "
         "sign or a control character (\"" + dir + "/a\\rb\")"},
        // The box holds diskettes, each of which may go into A: or B:, and none may be a drive of its own.
        {{{"DOSPC_DISKETTES", dir + "::" + dir}},
         "DOSPC_DISKETTES: \"" + dir + "::" + dir + "\" has an empty entry; the box holds diskettes (an empty entry of "
         "DOSPC_A or DOSPC_B is an empty drive)"},
        {{{"DOSPC_DISKETTES", dir + ":" + text}},
         "DOSPC_DISKETTES: \"" + text + "\" is no FAT12 or FAT16 image: it is too short for a boot sector and a FAT"},
        {{{"DOSPC_DISKETTES", dir}, {"DOSPC_C", dir}},
         "DOSPC_C: \"" + dir + "\" is the same folder as DOSPC_DISKETTES (\"" + dir +
             "\"): one disk or diskette cannot be in two drives at once"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.settings);
        EXPECT_EQ(error, c.message);
        // Guards the table as well as the parser: if an expected message were written with a raw
        // control character, the comparison above would pass and this line would still fail.
        EXPECT_EQ(error.find_first_of("\r\n\x1b\x7f"), std::string::npos) << error;
    }
}

// The name is at fault in these cases, so all of them carry the same value. A suggestion is
// expected where upper case alone would make the name a known one, as with DOSPC_FREE_c, and not
// for DOSPC_FREE_1 or DOSPC_FREE_CC.
TEST(Settings, AnUnknownNameIsRefusedWithTheKnownOnes) {
    const struct {
        const char* name;
        const char* start;  // how the message begins
    } cases[] = {
        {"DOSPC_FREE_c", "DOSPC_FREE_c: no such setting (did you mean DOSPC_FREE_C?); the settings are DOSPC_A .. DOSPC_Z, "},
        {"DOSPC_FREE_1", "DOSPC_FREE_1: no such setting; the settings are "},
        {"DOSPC_FREE_CC", "DOSPC_FREE_CC: no such setting; "},
        {"DOSPC_c", "DOSPC_c: no such setting (did you mean DOSPC_C?); "},
        {"DOSPC_TRACE\n", "DOSPC_TRACE\\n: no such setting"},
        {"DOSPC_", "DOSPC_: no such setting"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf({{c.name, "1"}});
        // rfind with position 0 can match at the very beginning or not at all, so a result of 0
        // means that the message starts with this text.
        EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
        // The list of known names must follow even where the expected beginning stops short of it.
        EXPECT_NE(error.find("DOSPC_SUMMARY"), std::string::npos) << error;
    }
    // Names outside DOSPC_ are not the machine's to refuse, however short.
    EXPECT_EQ(ErrorOf({{"DOSPC", "1"}, {"HOME", "/"}}), "");
    // The value 1 need not be good for a drive, so another error may come back; the check is just
    // that the name itself is not refused. DOSPC_SUMMARY gets a word it accepts.
    for (const char* known : {"DOSPC_FREE_Z", "DOSPC_Z", "DOSPC_SUMMARY"}) {
        EXPECT_EQ(ErrorOf({{known, known == std::string("DOSPC_SUMMARY") ? "off" : "1"}}).find("no such setting"),
                  std::string::npos)
            << known;
    }
}

// Positions count characters of the script from 1 and point at the opening <. In
// ab<wait:2147483647> two keys come first, so the fault is at 3.
TEST(Settings, KeyScriptFaultsSayWhatIsWrongAndWhere) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"ab<wait:2147483647>", "DOSPC_KEYS: \"<wait:2147483647>\" at position 3 is out of range: a wait is 0 to 999999999 ms"},
        {"<wait:99999999999999999999999>", "DOSPC_KEYS: \"<wait:99999999999999999999999>\" at position 1 is out of range: a wait is 0 to 999999999 ms"},
        {"<wait:soon>", "DOSPC_KEYS: \"<wait:soon>\" at position 1: a wait is a number of milliseconds, e.g. <wait:500>"},
        {"<swap:C>", "DOSPC_KEYS: \"<swap:C>\" at position 1: only A: and B: take diskettes, <swap:A> or <swap:B>"},
        {"y<Enter", "DOSPC_KEYS: \"<\" at position 2 is not closed (a literal < is <lt>)"},
    };
    // The first wait fits a 32-bit integer but lies above the limit, and the second has more
    // digits than a 64-bit integer can hold. Both must give the same range message, so the number
    // may not wrap on the way.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf({{"DOSPC_KEYS", c.script}}), c.message);
}

// A started program runs in a directory of its own: it must get the drives named from the root.
TEST(Settings, RelativeDrivePathsAreMadeAbsoluteOnce) {
    const std::string dir = MakeTestDirectory("relative");
    std::filesystem::create_directories(dir + "/c");
    std::filesystem::create_directories(dir + "/one");
    // The working directory belongs to the whole process and the parser runs in this one, so it is
    // saved here and put back for the tests that follow.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    MachineSettings settings;
    std::string error;
    // A: gets three entries, a relative folder, an empty drive and the same folder by its full
    // path, so one list shows all three treatments.
    const bool parsed = ParseSettings({{"DOSPC_C", "./c"}, {"DOSPC_A", "one::" + dir + "/one"}}, settings, error);
    // Restored before the first assertion, since a failing ASSERT_TRUE leaves the test at once and
    // would skip it.
    std::filesystem::current_path(before);
    ASSERT_TRUE(parsed) << error;
    // Drives are indexed from A: as 0, so C: is 2.
    EXPECT_EQ(settings.drives[2], std::vector<std::string>{dir + "/c"});
    EXPECT_EQ(settings.drives[0], (std::vector<std::string>{dir + "/one", "", dir + "/one"}));
    // The raw values are what a started program receives, so they must hold the absolute paths
    // too. The empty entry of A: survives as the double colon.
    EXPECT_EQ(settings.raw["DOSPC_C"], dir + "/c");
    EXPECT_EQ(settings.raw["DOSPC_A"], dir + "/one::" + dir + "/one");
}

// The counterpart of the refused lengths in the first test: 18 digits of free space pass where 19
// do not, and a wait of 9 digits passes where 10 do not. The child exits right after the start,
// before any key is read, so the long wait is not sat through.
TEST(Settings, EachNumberTakesUpToItsLongest) {
    EXPECT_EXIT(
        {
            StartMachineForTest({{"DOSPC_FREE_C", "999999999999999999"}, {"DOSPC_KEYS", "<wait:999999999>"}});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// StartMachine as the programs have it, but the key script always chooses the scripted host.
// namesItsDrives: a program that asks for its drives, as khfiles does.
void StartScriptedMachine(bool namesItsDrives = false) {
    // The two descriptions differ in the trailing true, which marks a program that asks for its
    // drives; here it is left to its default. The name program is the one the help hint in a
    // refusal shows.
    static constexpr ProgramAbout kAbout = {"program", "1", "", "", nullptr, nullptr, 0, false};
    static constexpr ProgramAbout kAsking = {"program", "1", "", "", nullptr, nullptr, 0, false, true};
    StartMachineWith(ConsoleKind::Screen, 0, nullptr, namesItsDrives ? kAsking : kAbout,
                     [](ConsoleKind, std::string&) -> std::unique_ptr<Host> {
                         // Aborting ends the child by a signal instead of an exit code, so a test
                         // that came here could not pass by accident.
                         std::abort();  // a key script is set: no terminal host is made
                     });
}

// These starts read the real environment, so each child sets or clears the variables it depends
// on. The exit codes tell the outcomes apart: 7 is the expected drive, 8 another drive, 9 a failed
// chdir and 251 a refusal.
TEST(Settings, TheProgramsNeedAStartDrive) {
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            setenv("DOSPC_C", "/", 1);
            unsetenv("DOSPC_START");
            if (chdir("/") != 0) std::exit(9);
            StartScriptedMachine();
            std::exit(DosGetDrive() == 2 ? 7 : 8);  // the working directory lies in C:
        },
        ::testing::ExitedWithCode(7), "");
    // With C: cleared no drive is left, provided the environment the tests run in maps no other
    // letter. No exit follows the start, so a start that succeeded would fail the test.
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            unsetenv("DOSPC_START");
            unsetenv("DOSPC_C");
            StartScriptedMachine();
        },
        ::testing::ExitedWithCode(251), "no drive is mapped.*program --help shows every option");
    // A drive is mapped this time, but the root directory lies above /proc and not inside it, so
    // no start drive can be worked out.
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            setenv("DOSPC_C", "/proc", 1);
            unsetenv("DOSPC_START");
            if (chdir("/") != 0) std::exit(9);
            StartScriptedMachine();
        },
        ::testing::ExitedWithCode(251), "DOSPC_START: not set, and the working directory lies in no mapped drive");
}

// A program that asks for the drives it works on starts on the first mapped drive, wherever it
// was started; it still needs a drive.
TEST(Settings, AProgramThatAsksForItsDrivesStartsOnTheFirst) {
    // The root lies in neither folder, which is the situation refused in the test above. D: is set
    // before C:, and drive 2 is still expected: first means first by letter.
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            setenv("DOSPC_D", "/proc", 1);
            setenv("DOSPC_C", "/sys", 1);
            unsetenv("DOSPC_START");
            if (chdir("/") != 0) std::exit(9);
            StartScriptedMachine(true);
            std::exit(DosGetDrive() == 2 ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
    // Asking for its drives spares a program the start drive, but not the need for at least one
    // mapped drive.
    EXPECT_EXIT(
        {
            setenv("DOSPC_KEYS", "", 1);
            unsetenv("DOSPC_START");
            unsetenv("DOSPC_C");
            StartScriptedMachine(true);
        },
        ::testing::ExitedWithCode(251), "no drive is mapped");
}

// A DOSBox configuration's mount lines are drives as the variables' are: checked, named from the
// root, handed on to a started program as DOSPC_ variables; a variable or an option given as
// well takes the place of its line; a CD-ROM drive is write-protected; the other sections wait
// for the emulator, and the trace is told every line of [autoexec].
class DosboxConfSettings : public fattest::FatTest {
protected:
    std::string Conf(const std::string& autoexec) {
        const std::string file = dir + "/dosbox.conf";
        hostfiles::Write(file, "[sdl]\nfullscreen=false\n\n[dos]\nxms=false\n\n[autoexec]\n" + autoexec);
        return file;
    }
};

TEST_F(DosboxConfSettings, ItsLinesAreTheDrivesUnlessAnotherSettingGivesOne) {
    const std::string one = MakeImage("one.img", 360);
    const std::string two = MakeImage("two.img", 720);
    for (const char* folder : {"/dist", "/c", "/other", "/cd"}) std::filesystem::create_directories(dir + folder);
    // One line for each kind of outcome: a folder, a list of images, a drive that another setting
    // takes over, a CD-ROM, and two lines that are no mounts.
    const std::string conf = Conf("@echo off\n"
                                  "mount a " + dir + "/dist -t floppy\n"
                                  "imgmount b " + one + " " + two + " -t floppy\n"
                                  "mount c " + dir + "/c\n"
                                  "mount d " + dir + "/cd -t cdrom\n"
                                  "c:\n");
    MachineSettings settings;
    std::string error;
    ASSERT_TRUE(ParseSettings({{"DOSPC_DOSBOX_CONF", conf}, {"DOSPC_C", dir + "/other"}, {"DOSPC_PROTECT", "A"}},
                              settings, error, {{"DOSPC_C", "-c"}}))
        << error;
    EXPECT_EQ(settings.drives[0], std::vector<std::string>{dir + "/dist"});
    // Two images on one imgmount line become two entries of B:, in the order written, and the raw
    // value joins them with a colon as a DOSPC_B variable would.
    EXPECT_EQ(settings.drives[1], (std::vector<std::string>{one, two}));
    EXPECT_EQ(settings.drives[2], std::vector<std::string>{dir + "/other"});
    EXPECT_EQ(settings.drives[3], std::vector<std::string>{dir + "/cd"});
    // A: is protected by DOSPC_PROTECT and D: by being a CD-ROM. A: must not be marked as a CD-ROM
    // merely because it is protected.
    EXPECT_TRUE(settings.protect[0] && settings.protect[3] && settings.cdrom[3] && !settings.cdrom[0]);
    // What a started program is handed.
    EXPECT_EQ(settings.raw["DOSPC_B"], one + ":" + two);
    EXPECT_EQ(settings.raw["DOSPC_D"], dir + "/cd");
    // The letter asked for and the one that follows from the CD-ROM line are merged, so a started
    // program protects both without reading the configuration.
    EXPECT_EQ(settings.raw["DOSPC_PROTECT"], "AD");
    // The sections are kept to the byte, blank lines included, and end just before the [autoexec]
    // heading.
    EXPECT_EQ(settings.dosboxSections, "[sdl]\nfullscreen=false\n\n[dos]\nxms=false\n\n");
    // Every line gets a note, even one that changes nothing: the displaced mount of C: says what
    // replaced it.
    EXPECT_EQ(settings.startNotes,
              (std::vector<std::string>{
                  "dosbox conf line 8: @echo off -> left to DOSBox",
                  "dosbox conf line 9: mount a " + dir + "/dist -t floppy -> A: \"" + dir + "/dist\"",
                  "dosbox conf line 10: imgmount b " + one + " " + two + " -t floppy -> B: \"" + one + "\" \"" + two + "\"",
                  "dosbox conf line 11: mount c " + dir + "/c -> C: given by -c instead",
                  "dosbox conf line 12: mount d " + dir + "/cd -t cdrom -> D: \"" + dir +
                      "/cd\" (a CD-ROM drive: write-protected)",
                  "dosbox conf line 13: c: -> left to DOSBox"}));

    StartMachineForTest({{"DOSPC_DOSBOX_CONF", conf}});
    EXPECT_EQ(DriveNames(DriveViews()), "A: dist  B: one.img  C: c  D: cd");
    // The reason given is the configuration's CD-ROM line, as DOSPC_PROTECT is not set in this
    // start.
    EXPECT_EQ(ProtectionWords(3), "D: is write-protected (a CD-ROM drive of the DOSBox configuration)");
}

TEST_F(DosboxConfSettings, ALineThatCannotBeADriveIsNamedByItsNumber) {
    // A valid image, so that mounting it as a folder is refused for the wrong command and not for
    // its contents. The end of the test enlarges it for another purpose.
    const std::string image = MakeImage("one.img", 360);
    hostfiles::Write(dir + "/notes.txt", "no image");
    std::filesystem::create_directories(dir + "/c");
    const struct {
        std::string autoexec;
        std::string error;  // after "DOSPC_DOSBOX_CONF: " or "--dosbox-conf: ", which {conf} stands for
    } cases[] = {
        {"mount c " + dir + "/missing\n", "line 8: \"" + dir + "/missing\" does not exist"},
        {"\nmount c $HOME/dos\n",
         "line 9: \"$HOME/dos\" does not exist (DOSBox expands no $ variable; ~ is the home directory)"},
        {"mount c " + image + "\n", "line 8: \"" + image + "\" is a file: mount takes a folder, imgmount an image file"},
        {"imgmount c " + dir + "/c\n", "line 8: \"" + dir + "/c\" is a folder: imgmount takes an image file, mount a folder"},
        {"imgmount c " + dir + "/notes.txt\n",
         "line 8: \"" + dir + "/notes.txt\" is no FAT12 or FAT16 image: it is too short for a boot sector and a FAT"},
        {"mount c " + dir + "/c\nmount d " + dir + "/c\n",
         "line 9: \"" + dir + "/c\" is the same folder as {conf}: line 8 (\"" + dir +
             "/c\"): one disk or diskette cannot be in two drives at once"},
    };
    // Builds the expected message for either way of naming the configuration. The name leads the
    // message, and the same-folder case repeats it inside, where {conf} stands; 6 is the length of
    // that mark. Messages without the mark just get the prefix.
    const auto named = [](std::string error, const std::string& conf) {
        if (const std::size_t at = error.find("{conf}"); at != std::string::npos) error.replace(at, 6, conf);
        return conf + ": " + error;
    };
    // Each faulty configuration is parsed twice, once as if it came from the variable and once
    // from the option, and the two messages may differ in that name alone.
    for (const auto& c : cases) {
        const std::string conf = Conf(c.autoexec);
        EXPECT_EQ(ErrorOf({{"DOSPC_DOSBOX_CONF", conf}}), named(c.error, "DOSPC_DOSBOX_CONF"));
        MachineSettings settings;
        std::string error;
        EXPECT_FALSE(ParseSettings({{"DOSPC_DOSBOX_CONF", conf}}, settings, error,
                                   {{"DOSPC_DOSBOX_CONF", "--dosbox-conf"}}));
        EXPECT_EQ(error, named(c.error, "--dosbox-conf"));
    }
    // The file itself.
    EXPECT_EQ(ErrorOf({{"DOSPC_DOSBOX_CONF", dir + "/none.conf"}}),
              "DOSPC_DOSBOX_CONF: \"" + dir + "/none.conf\" does not exist");
    EXPECT_EQ(ErrorOf({{"DOSPC_DOSBOX_CONF", dir}}), "DOSPC_DOSBOX_CONF: \"" + dir + "\" is no file");
    // Grows the image to 2 MB, past the 1 MB limit. The size is what must be reported, although
    // the contents are no configuration either.
    std::filesystem::resize_file(image, 2 * 1024 * 1024);
    EXPECT_EQ(ErrorOf({{"DOSPC_DOSBOX_CONF", image}}),
              "DOSPC_DOSBOX_CONF: \"" + image + "\" is larger than 1 MB: more than a DOSBox configuration holds");
}

// 1992 is a leap year, so the 29th is accepted while the first test has the 30th refused.
TEST(Settings, TheDateAndItsWeekday) {
    StartMachineForTest({{"DOSPC_DATE", "1992-02-29"}});
    const DosDate date = GetDate();
    EXPECT_EQ(date.year, 1992);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 29);
    // Days count from Sunday as 0, which puts Saturday at 6.
    EXPECT_EQ(date.dayOfWeek, 6);  // a Saturday
}

}  // namespace
