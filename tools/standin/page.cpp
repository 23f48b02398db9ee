// What the stand-in shows: a log of plain "key: value" lines for tests, and a full-screen
// 80x25 page for a person at the terminal (ANSI colours, box lines in UTF-8 locales).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "standin/standin.h"

namespace standin {

// Turns a filled Handed into text in two ways: LogText returns one string of lines, and DrawPage
// writes rows and escape sequences straight to stdout. Both only read the Handed, so it must be
// complete, the ending included, before either is called. DrawPage settles line style and colour
// in a Pen first, then hands it to Rule and Row for each line. Its row count must match the rows
// really written, since the list length and the blank filling are worked out from it.
static std::string SettingsText(const Handed& h) { return FormatReal(h.firstValue) + "  " + FormatReal(h.secondValue); }

static std::string RegisterText(const RegisterSeen& r) {
    // No file name means no register was looked up for the account; a name with present false
    // means the file could not be read.
    if (r.file.empty()) return "no register";
    if (!r.present) return r.file + " | missing";
    std::string s = r.file + " | bytes " + std::to_string(r.bytes) + " | records " + std::to_string(r.records);
    if (!r.wholeRecords) s += " | partial record";
    s += " | in use " + std::to_string(r.inUse);
    s += " | end " + (r.endMarker.empty() ? std::string("none") : r.endMarker);
    return s;
}

std::string LogText(const Handed& h) {
    std::string log = "khstandin ran\n";
    log += "workdir: " + h.workDir + "\n";
    if (h.handoffFound)
        log += "handoff: " + h.dataPath + " | display " + std::to_string(h.colorDisplay) + "\n";
    else
        log += "handoff: missing (" + h.handoffNote + ")\n";
    if (!h.handoffNote.empty() && h.handoffFound) log += "handoff note: " + h.handoffNote + "\n";
    if (h.settingsFound) {
        log += "settings: " + SettingsText(h) + "\n";
        log += "settings bytes: " + h.settingsBytes + "\n";
    } else {
        log += "settings: missing (" + h.settingsNote + ")\n";
    }
    if (!h.settingsNote.empty() && h.settingsFound) log += "settings note: " + h.settingsNote + "\n";
    if (h.handoffFound)
        log += "datadir: " + (h.dataHostDir.empty() ? "none (" + h.dataDirNote + ")" : h.dataHostDir) + "\n";
    if (!h.dataHostDir.empty())
        log += h.accountListFound ? "accounts: " + std::to_string(h.accounts.size()) + "\n" : "accounts: no Acts.dat\n";
    for (const AccountSeen& a : h.accounts)
        log += "account: " + a.type + " | " + a.name + " | " + a.second + " | " + RegisterText(a.reg) + "\n";
    log += "exit: " + (h.exitBySignal ? std::string("signal") : std::to_string(h.exitCode)) + "\n";
    return log;
}

// ---- the page ------------------------------------------------------------------------------

namespace {

constexpr int kInside = 78;  // columns between the two side lines

struct Pen {
    bool utf8 = false;
    bool color = true;
    const char* Line(const char* unicode, const char* ascii) const { return utf8 ? unicode : ascii; }
};

// Returns exactly width bytes, padded or cut: a 25-character name in 20 becomes its first 17 and
// three dots. It counts bytes, so text with multi-byte UTF-8 characters fills fewer columns.
std::string Fit(const std::string& s, std::size_t width) {
    if (s.size() <= width) return s + std::string(width - s.size(), ' ');
    if (width <= 3) return s.substr(0, width);
    return s.substr(0, width - 3) + "...";
}

// Keeps the end of a long path, which says more than its start.
std::string FitPath(const std::string& s, std::size_t width) {
    if (s.size() <= width) return Fit(s, width);
    // Needs a width of at least 3, or width - 3 wraps round; 70 characters in 62 keep the last 59.
    return "..." + s.substr(s.size() - (width - 3));
}

void Rule(const Pen& pen, const char* left, const char* right, const char* asciiCorner, bool newline = true) {
    std::fputs(pen.Line(left, asciiCorner), stdout);
    for (int i = 0; i < kInside; ++i) std::fputs(pen.Line("\u2500", "-"), stdout);
    std::fputs(pen.Line(right, asciiCorner), stdout);
    if (newline) std::fputs("\r\n", stdout);
}

// One row of the page; accent paints the text in the highlight colour.
void Row(const Pen& pen, const std::string& text, bool accent = false) {
    std::fputs(pen.Line("\u2502", "|"), stdout);
    if (accent && pen.color) std::fputs("\x1b[1;33m", stdout);
    std::fputs(Fit(text, kInside).c_str(), stdout);
    // Undoes only bold and yellow; a full reset would drop the page's blue background as well.
    if (accent && pen.color) std::fputs("\x1b[22;37m", stdout);
    std::fputs(pen.Line("\u2502", "|"), stdout);
    std::fputs("\r\n", stdout);
}

std::string Field(const std::string& label, const std::string& value) {
    return " " + Fit(label, 15) + FitPath(value, kInside - 16);
}

bool Utf8Locale() {
    // A program starts in the "C" locale, so the user's own must be selected before its name can
    // be searched for UTF-8.
    std::setlocale(LC_ALL, "");
    const char* codeset = std::setlocale(LC_CTYPE, nullptr);
    return codeset != nullptr && (std::strstr(codeset, "UTF-8") || std::strstr(codeset, "utf8"));
}

}  // namespace

void DrawPage(const Handed& h) {
    Pen pen;
    pen.utf8 = Utf8Locale();
    // colorDisplay is -1 when no hand-off was read, so the page is then in colour; only a stored 0
    // turns it off.
    pen.color = h.colorDisplay != 0;
    std::fputs(pen.color ? "\x1b[0;37;44m\x1b[2J\x1b[H" : "\x1b[0m\x1b[2J\x1b[H", stdout);

    Rule(pen, "\u250c", "\u2510", "+");
    Row(pen, Fit(" Coinhaven Home Finance 4.1", kInside - 25) + "finance-program stand-in", true);
    Rule(pen, "\u251c", "\u2524", "+");
    Row(pen, Field("Started in", h.workDir));
    std::string handoff = h.handoffFound ? h.dataPath + "   display " +
                                               (h.colorDisplay ? std::string("colour") : std::string("monochrome")) +
                                               " (" + std::to_string(h.colorDisplay) + ")"
                                         : "missing (" + h.handoffNote + ")";
    Row(pen, Field("1a.tmp", handoff));
    Row(pen, Field("Kh.dta", h.settingsFound ? SettingsText(h) + "    [" + h.settingsBytes + "]"
                                             : "missing (" + h.settingsNote + ")"));
    if (h.handoffFound)
        Row(pen, Field("Data on host", h.dataHostDir.empty() ? "none (" + h.dataDirNote + ")" : h.dataHostDir));
    Row(pen, "");

    // Lines written so far: two rules, the title, three fields and a blank row, plus the host
    // directory row after a hand-off.
    int rowsUsed = h.handoffFound ? 8 : 7;
    if (!h.dataHostDir.empty() && !h.accountListFound) {
        Row(pen, " No account list (Acts.dat) in the data directory.", true);
        ++rowsUsed;
    } else if (h.accountListFound) {
        Row(pen, " Accounts in Acts.dat: " + std::to_string(h.accounts.size()), true);
        Row(pen, "  " + Fit("Type", 5) + Fit("Name", 20) + Fit("Second line", 18) + Fit("Register", 10) +
                     "  Bytes Recs End marker");
        rowsUsed += 2;
        // The 4 are the three closing lines and one blank row above them. With a list found
        // rowsUsed is 10 here, so 11 rows are left.
        const int room = 25 - rowsUsed - 4;
        int shown = 0;
        for (const AccountSeen& a : h.accounts) {
            // The last free row goes to the summary only if the list does not fit: 11 accounts
            // fill all 11 rows, while 15 show 10 and then "... and 5 more".
            if (shown == room - 1 && static_cast<int>(h.accounts.size()) > room) {
                Row(pen, "  ... and " + std::to_string(h.accounts.size() - static_cast<std::size_t>(shown)) +
                             " more (see KHSTANDIN.LOG)");
                ++shown;
                break;
            }
            const RegisterSeen& r = a.reg;
            std::string reg = r.file.empty() ? "-" : r.file;
            // Bytes are right-aligned in 7 columns, so 3230 gets three spaces in front; the min
            // keeps the unsigned subtraction from wrapping when the number is longer.
            std::string sizes = !r.present ? "  missing"
                                           : (std::string(7 - std::min<std::size_t>(7, std::to_string(r.bytes).size()), ' ') +
                                              std::to_string(r.bytes) + " " + Fit(std::to_string(r.records), 4) + " " +
                                              (r.endMarker.empty() ? "none" : r.endMarker));
            // The inner Fit cuts one column short of the outer one, so a space follows even a
            // shortened type, name or second line.
            Row(pen, "  " + Fit(Fit(a.type, 4), 5) + Fit(Fit(a.name, 19), 20) + Fit(Fit(a.second, 17), 18) + Fit(reg, 10) + sizes);
            ++shown;
        }
        rowsUsed += shown;
    }
    // Fills to 22 rows; the three lines below bring the page to 25.
    for (; rowsUsed < 22; ++rowsUsed) Row(pen, "");
    Rule(pen, "\u251c", "\u2524", "+");
    std::string ending = h.exitBySignal ? "ends by a signal" : "exit code " + std::to_string(h.exitCode);
    Row(pen, " Press any key to return to DOS (" + ending + ").", true);
    // A line break after row 25 would scroll a 25-row terminal and lose the top border.
    Rule(pen, "\u2514", "\u2518", "+", false);
    std::fputs("\x1b[0m", stdout);
    // Output may still be buffered, and the caller next waits for a key with read, which does not
    // flush it.
    std::fflush(stdout);
}

}  // namespace standin
