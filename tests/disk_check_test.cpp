// The disk check: small broken disks, each with the lines the check reports for
// it, a clean disk that reports nothing, the command's exit status and output,
// the program's memory on files far larger than any disk holds, and the sample disk.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_command.h"
#include "check/disk_check.h"
#include "support/disk_folder.h"
#include "support/fat_image.h"

namespace {

// One change to a disk: a file written with CR LF line ends, a file written
// byte for byte, a file removed, or a folder or FIFO in its place.
struct Change {
    // Apply picks the DiskFolder call from this value. Lines and Bytes read content; Remove,
    // Folder and Fifo leave it unread, so their helpers pass an empty string.
    enum class How { Lines, Bytes, Remove, Folder, Fifo } how;
    std::string name;
    std::string content;
};
// The lines are given with plain LF and stay so in the Change; the CR comes in only when Apply
// hands them to WriteLines. A case about the line ends themselves has to use Bytes, which adds
// nothing.
Change Lines(std::string name, std::string lines) { return {Change::How::Lines, name, lines}; }
Change Bytes(std::string name, std::string bytes) { return {Change::How::Bytes, name, bytes}; }
Change Removed(std::string name) { return {Change::How::Remove, name, ""}; }
Change Folder(std::string name) { return {Change::How::Folder, name, ""}; }
Change Fifo(std::string name) { return {Change::How::Fifo, name, ""}; }

// A disk on which the check finds nothing: the three fixed files, a sub-menu
// and a text, with comments, hexadecimal and comma forms, and markup that closes.
const std::vector<Change> kCleanDisk = {
    Lines("!brevnor.1st", "Welcome to the {test} disk.\n"),
    Lines("brevinor.mnu",
          "; The main menu. Lines with another first word are comments.\n"
          "HEADLINE \"Main menu\"\n"
          "STATUS \"[Esc] leave\"\n"
          "SELECTION \"Read me\" !readme.txt\n"
          "SELECTION \"More\", more.mnu\n"
          "SELECTION \"Leave\"\n"
          "POSITION $A, 5\n"
          ";SELECTION \"An entry taken out\" gone.mnu\n"),
    Lines("more.mnu", "HEADLINE \"More\"\nSELECTION Back\n"),
    Lines("!readme.txt", "A [grey] word, a {bright} one.\n\n<Blinking> and [{both}].\n"),
    Lines("brevinor.lpt",
          "HEADLINE \"Print on\"\nSELECTION LPT1\nSELECTION LPT2\nSELECTION LPT3\n"),
};

// A count of zero or less gives an empty string. The text may hold its own line end, so the same
// helper builds one long line or a file of many lines.
std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Entries numbered from 1, each with a quoted label and no target. Having no target, they bring no
// finding about a file that does not open, so a case can use as many as it needs to test the size
// of a menu alone.
std::string Selections(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += "SELECTION \"Entry " + std::to_string(i) + "\"\n";
    return lines;
}

// Changes are applied one after another to the same folder, so a later one for a name replaces
// what an earlier one left there. That is how a case overrides a file of the clean disk.
void Apply(const DiskFolder& disk, const Change& change) {
    switch (change.how) {
    case Change::How::Lines: disk.WriteLines(change.name, change.content); break;
    case Change::How::Bytes: disk.Write(change.name, change.content); break;
    case Change::How::Remove: disk.Remove(change.name); break;
    case Change::How::Folder:
        // The clean disk may already have put a regular file under this name, and neither a folder
        // nor a FIFO can be made over one, so it goes first. Some cases name something that is not
        // there yet, such as Folder("sub"), so Remove is called for absent names too.
        disk.Remove(change.name);
        disk.MakeFolder(change.name);
        break;
    case Change::How::Fifo:
        disk.Remove(change.name);
        disk.MakeFifo(change.name);
        break;
    }
}

// The change to a disk in the folder of root.
Change Within(const std::string& folder, Change change) {
    // The change comes in by value, so the new name goes into a copy and kCleanDisk stays as it is
    // for the next case. With the folder "disk", "more.mnu" becomes "disk/more.mnu"; with no
    // folder the name is kept, without a leading slash.
    if (!folder.empty()) change.name = folder + "/" + change.name;
    return change;
}

// The findings of the clean disk with the changes, made in root or in a folder of it.
std::vector<std::string> CheckedLines(const std::vector<Change>& changes,
                                      const DiskFolder& root = DiskFolder(),
                                      const std::string& folder = "") {
    // Cases that name a folder share one root, so what the case before left in the folder, such as
    // its a.mnu, has to go or it would count as part of this disk. Only the folder is cleared, and
    // files beside it survive. For a folder that is not there yet this does nothing.
    if (!folder.empty()) std::filesystem::remove_all(root.PathOf(folder));
    for (const Change& change : kCleanDisk) Apply(root, Within(folder, change));
    // The changes come after the whole clean disk, since they overwrite, remove or replace its
    // files. The other way round, the clean files would undo them.
    for (const Change& change : changes) Apply(root, Within(folder, change));
    std::vector<std::string> lines;
    pc::MachineSettings disk;
    // Only the current directory is set, the other settings keep their defaults. It is what makes
    // the check read this folder and not the one the tests run in.
    disk.currentDirectory = folder.empty() ? root.Path() : root.PathOf(folder);
    // The findings stay in the order CheckDisk gives them. The tests compare them by position, so
    // that order is part of what they pin down.
    for (const Finding& finding : CheckDisk(disk)) lines.push_back(FormatFinding(finding));
    return lines;
}

// Indents each line by two blanks for the failure message of ExpectFindings. An empty list gives
// an empty string, so a disk without findings shows nothing under its heading.
std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += "  " + line + "\n";
    return joined;
}

// An expected line is "file:line: gist": the finding has that place and its
// problem holds the gist.
bool Matches(const std::string& found, const std::string& expected) {
    // Splits at the first colon that a blank follows. In "more.mnu:3: the box" the colon before
    // the 3 is passed over, so the prefix is "more.mnu:3: " and the gist "the box". Each expected
    // line must therefore hold ": ". One for a whole file, such as "brevinor.mnu: the main menu",
    // does not match a finding that has a line number.
    size_t place = expected.find(": ");
    std::string prefix = expected.substr(0, place + 2), gist = expected.substr(place + 2);
    // The place has to match exactly and at the start, the gist may stand anywhere after it. A
    // case can thus leave out the end of a long message, but for the same reason it does not
    // notice extra words there; tests that care about those compare whole strings.
    return found.compare(0, prefix.size(), prefix) == 0 &&
           found.find(gist, prefix.size()) != std::string::npos;
}

// The changes are made to the clean disk, and expected lists all the findings in their order, not
// a selection. An empty list says that the disk must bring none, which is how the cases just
// inside a limit are written.
struct DiskCase {
    const char* name;
    std::vector<Change> changes;
    std::vector<std::string> expected;
};

// The default root is a new DiskFolder for each call and lives until the call ends, so cases run
// that way share no files. A caller that passes its own root also names a folder, which
// CheckedLines clears first.
void ExpectFindings(const DiskCase& c, const DiskFolder& root = DiskFolder(),
                    const std::string& folder = "") {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found = CheckedLines(c.changes, root, folder);
    // The sizes are compared first, since the loop reads both lists at the same index. One finding
    // too many or too few fails the case just as a wrong text does.
    bool same = found.size() == c.expected.size();
    for (size_t i = 0; same && i < found.size(); ++i) same = Matches(found[i], c.expected[i]);
    // A failure prints both lists in full and, being an EXPECT, lets the remaining cases of the
    // table run. SCOPED_TRACE adds the name of the case.
    EXPECT_TRUE(same) << "expected:\n" << Joined(c.expected) << "found:\n" << Joined(found);
}

TEST(DiskCheck, FindsMissingAndUnreadableFiles) {
    // The FIFO cases also guard against a hang: opening a FIFO to read normally waits for a
    // writer, and here none ever comes. In the last case the two spellings lead to one file, so
    // its headline is reported once, though a missing file is reported for each entry that names
    // it.
    const DiskCase cases[] = {
        {"a clean disk", {}, {}},
        {"no opening text",
         {Removed("!brevnor.1st")},
         {"!brevnor.1st: the opening text: Runtime error 002: file not found; the program ends "
          "at its start"}},
        {"no main menu",
         {Removed("brevinor.mnu")},
         {"brevinor.mnu: the main menu: Runtime error 002: file not found"}},
        {"no printer menu",
         {Removed("brevinor.lpt")},
         {"brevinor.lpt: the printer menu: Runtime error 002: file not found; F1 in any text "
          "ends the program"}},
        {"a sub-menu missing",
         {Removed("more.mnu")},
         {"brevinor.mnu:5: entry 2 opens \"more.mnu\": Runtime error 002: file not found"}},
        {"a text missing",
         {Removed("!readme.txt")},
         {"brevinor.mnu:4: entry 1 opens \"!readme.txt\": Runtime error 002: file not found"}},
        {"a target in a folder that is not there",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Deep sub\\deep.mnu\n")},
         {"more.mnu:2: entry 2 opens \"sub\\deep.mnu\": Runtime error 003: path not found"}},
        {"a folder as a sub-menu",
         {Folder("more.mnu")},
         {"brevinor.mnu:5: entry 2 opens \"more.mnu\": Runtime error 005: access denied"}},
        {"a FIFO as a text",
         {Fifo("!readme.txt")},
         {"brevinor.mnu:4: entry 1 opens \"!readme.txt\": Runtime error 005: access denied"}},
        {"a FIFO as the main menu",
         {Fifo("brevinor.mnu")},
         {"brevinor.mnu: the main menu: Runtime error 005: access denied"}},
        {"a device name as a target",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Printer LPT1\n")},
         {"more.mnu:2: entry 2 opens \"LPT1\": Runtime error 005: access denied"}},
        {"names found ignoring case, '\\' as '/'",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Deep SUB\\deep.mnu\n"),
          Lines("sub/DEEP.MNU", "SELECTION Back\n")},
         {}},
        {"the same missing file named twice, reported at both lines",
         {Lines("more.mnu", "SELECTION One gone.mnu\nSELECTION Two gone.mnu\n")},
         {"more.mnu:1: entry 1 opens \"gone.mnu\": Runtime error 002",
          "more.mnu:2: entry 2 opens \"gone.mnu\": Runtime error 002"}},
        {"a file named twice, in two spellings, is read once",
         {Lines("brevinor.mnu", "SELECTION One more.mnu\nSELECTION Two MORE.MNU\n"),
          Lines("more.mnu", "HEADLINE More documents\n")},
         {"more.mnu:1: headline with blanks not quoted: the program shows only \"More\""}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// Most cases come in pairs around a limit, one value past it and one on it. Width is X+W+4 up to
// 80, height Y+N+5 up to 25, and both X and Y start at 1.
TEST(DiskCheck, FindsBoxesThatLeaveTheScreen) {
    const DiskCase cases[] = {
        {"past the right edge",
         {Lines("more.mnu", "HEADLINE \"More\"\nSELECTION Back\nPOSITION 73 5\n")},
         {"more.mnu:3: the box leaves the screen: X+W+4 = 73+4+4 = 81 > 80"}},
        {"as far right as it goes", {Lines("more.mnu", "HEADLINE \"More\"\nPOSITION 72 5\n")}, {}},
        {"past the bottom",
         {Lines("more.mnu", "SELECTION One\nSELECTION Two\nPOSITION 1 19\n")},
         {"more.mnu:3: the box leaves the screen: Y+N+5 = 19+2+5 = 26 > 25"}},
        {"as far down as it goes", {Lines("more.mnu", "SELECTION One\nPOSITION 1 19\n")}, {}},
        {"20 entries at row 1, reported at the 20th",
         {Lines("more.mnu", "HEADLINE \"More\"\n" + Selections(20))},
         {"more.mnu:21: the box leaves the screen: Y+N+5 = 1+20+5 = 26 > 25 (at row 1 at most 19 "
          "entries fit)"}},
        {"19 entries at row 1", {Lines("more.mnu", Selections(19))}, {}},
        {"more than 20 entries: the rest skipped",
         {Lines("more.mnu", Selections(23) + "POSITION 1 1\n")},
         {"more.mnu:21: entry 21 is past the 20 a menu holds: the program skips this SELECTION "
          "line and the 2 after it",
          "more.mnu:24: the box leaves the screen: Y+N+5 = 1+20+5 = 26 > 25"}},
        {"a column that is not a number",
         {Lines("more.mnu", "SELECTION Back\nPOSITION 1O 5\n")},
         {"more.mnu:2: POSITION column \"1O\" is not a number: the program takes 0",
          "more.mnu:2: the box leaves the screen: X = 0 < 1"}},
        {"no row",
         {Lines("more.mnu", "SELECTION Back\nPOSITION 10\n")},
         {"more.mnu:2: POSITION without a row: the program takes 0",
          "more.mnu:2: the box leaves the screen: Y = 0 < 1"}},
        {"zero written as a number is a number",
         {Lines("more.mnu", "SELECTION Back\nPOSITION -0 $00\n")},
         {"more.mnu:2: the box leaves the screen: X = 0 < 1, Y = 0 < 1"}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// The cases change only more.mnu. Most keep a valid "SELECTION Back", so the menu still has an
// entry and the finding is about the one odd line.
TEST(DiskCheck, FindsMenuLinesThatDoNotReadAsTheyLook) {
    // 79 letters and a Z make 80 characters, the widest status line that brings no finding. The
    // bracket case is also 80 characters long in the file, 78 letters and the two brackets.
    const std::string status80 = Repeat("x", 79) + "Z";
    // In the LF case the count of 31 includes the line feeds: 15 characters of HEADLINE "More",
    // one LF, 14 of SELECTION Back and one more LF. The unquoted label brings two findings for one
    // line, because the word after "Read" is then taken as a target and "me" is not on the disk.
    const DiskCase cases[] = {
        {"a status line of 80 characters fills row 25",
         {Lines("more.mnu", "SELECTION Back\nSTATUS \"" + status80 + "\"\n")},
         {}},
        {"brackets are not shown, so 80 with brackets fit",
         {Lines("more.mnu", "SELECTION Back\nSTATUS \"[" + Repeat("x", 78) + "]\"\n")},
         {}},
        {"a mistyped keyword",
         {Lines("more.mnu", "SELECTION Back\nSELECTON \"Again\" more.mnu\n")},
         {"more.mnu:2: \"SELECTON\" is no keyword (SELECTION?): the program skips the line"}},
        {"two letters swapped",
         {Lines("more.mnu", "SELECTION Back\nPOSITOIN 10 5\n")},
         {"more.mnu:2: \"POSITOIN\" is no keyword (POSITION?)"}},
        {"a word of letters before a quote",
         {Lines("more.mnu", "SELECTION Back\nTitle \"More\"\n")},
         {"more.mnu:2: \"Title\" is no keyword: the program skips the line as a comment"}},
        {"a label with blanks not quoted",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Read me !readme.txt\n")},
         {"more.mnu:2: label with blanks not quoted: the label is \"Read\", the target \"me\", and "
          "the program skips \"!readme.txt\"",
          "more.mnu:2: entry 2 opens \"me\": Runtime error 002: file not found"}},
        {"a headline with blanks not quoted",
         {Lines("more.mnu", "HEADLINE More documents\nSELECTION Back\n")},
         {"more.mnu:1: headline with blanks not quoted: the program shows only \"More\""}},
        {"a status text with blanks not quoted",
         {Lines("more.mnu", "STATUS Esc: back\nSELECTION Back\n")},
         {"more.mnu:1: status text with blanks not quoted: the program shows only \"Esc:\""}},
        {"a label without its closing quote",
         {Lines("more.mnu", "SELECTION \"Back to the main menu\nSELECTION \"Read\" !readme.txt\n")},
         {"more.mnu:1: the label's closing quote is missing"}},
        {"a menu line of 300 characters",
         {Lines("more.mnu", "SELECTION Back\n; " + Repeat("x", 298) + "\n")},
         {"more.mnu:2: line of 300 characters is cut at 255: the program never reads the rest"}},
        {"a menu with LF line ends",
         {Bytes("more.mnu", "HEADLINE \"More\"\nSELECTION Back\n")},
         {"more.mnu:1: line ends in LF without CR: the program reads this line and the 1 after it "
          "as one line of 31 characters",
          "more.mnu:1: with these LF line ends the menu has no entries, with CR LF it would have "
          "1"}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// Two limits meet here: a line is read up to 80 characters and shown up to 79, with markup
// characters not counted as shown. Then come the limits of the viewer's store, 1021 lines and
// 23984 characters.
TEST(DiskCheck, FindsTextLinesThatDoNotShowAsTheyLook) {
    const std::string x79 = Repeat("x", 79);
    const DiskCase cases[] = {
        {"80 characters to show",
         {Lines("!readme.txt",
                "Fine.\n" + x79 + "Z\n" + Repeat("x", 40) + "}" + Repeat("x", 39) + "\n")},
         {"!readme.txt:2: line shows 80 characters, the text window 79: the viewer leaves out "
          "\"Z\""}},
        {"a line of 100 characters",
         {Lines("!readme.txt", "{" + Repeat("x", 78) + "}" + Repeat("y", 20) + "\n")},
         {"!readme.txt:1: line of 100 characters is cut at 80: the program never reads the rest"}},
        {"LF line ends",
         {Bytes("!readme.txt", "one\ntwo\nthree\n")},
         {"!readme.txt:1: line ends in LF without CR: the program reads this line and the 2 after "
          "it as one line of 14 characters"}},
        {"mixed line ends, and lines numbered as an editor shows them",
         {Bytes("!readme.txt", "one\r\ntwo\nthree\r\nfour {\r\n")},
         {"!readme.txt:2: line ends in LF without CR: the program reads this line and the 1 after "
          "it as one line of 9 characters",
          "!readme.txt:4: \"{\" in column 6 is not closed on its line: the highlight ends with the "
          "line"}},
        {"a last line that ends in LF alone",
         {Bytes("!readme.txt", "one\r\ntwo\n")},
         {"!readme.txt:2: the last line ends in LF without CR: the program reads the LF as a "
          "character of the line"}},
        {"an open bracket",
         {Lines("!readme.txt", "A [grey word\nand more.\n")},
         {"!readme.txt:1: \"[\" in column 3 is not closed on its line: its grey background "
          "carries on into the lines below"}},
        {"an open brace after a closed one",
         {Lines("!readme.txt", "{one} and {two\n")},
         {"!readme.txt:1: \"{\" in column 11 is not closed on its line"}},
        {"1022 lines",
         {Lines("!readme.txt", Repeat("line\n", 1022))},
         {"!readme.txt:1022: the text has 1022 lines, the viewer's store holds 1021: this line is "
          "not shown"}},
        {"1021 lines fit", {Lines("!readme.txt", Repeat("line\n", 1021))}, {}},
        {"more characters than the store holds, cut in a line",
         {Lines("!readme.txt", Repeat(x79 + "\n", 305))},
         {"!readme.txt:304: the viewer's store is full at 23984 characters: it keeps the first 47 "
          "characters of this line and not the line after it"}},
        {"the store full at the end of a line",
         {Lines("!readme.txt", Repeat(x79 + "\n", 303) + Repeat("y", 47) + "\nz\nz\n")},
         {"!readme.txt:305: the viewer's store is full at 23984 characters before this line: "
          "this line and the 1 after it are not shown"}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// These are mistakes that an editor hides: UTF-8 instead of code page 437, a byte-order mark,
// tabs, a name that is almost right. Many cases give the whole message with its advice, although
// Matches would accept part of it.
TEST(DiskCheck, FindsWhatAnEditorShowsOtherwiseThanTheProgram) {
    // Written as bytes, since the file has to begin with exactly these three. In a menu they stick
    // to the first word, so HEADLINE is no longer a keyword and the line is lost. Before a comment
    // line they change nothing but the comment, so that finding is shorter.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string saveIn437 = "; save the file in code page 437";
    // The byte 82 hex cannot begin a UTF-8 character, and C4 needs a continuation byte after it
    // that another C4 is not, so the code page 437 text brings no finding. For the box, the
    // entries that fit are 25-5-Y: 2 at row 18, 17 at row 3, and none at row 21. In the LF-only
    // menu entry 3 names a text that is there, so only entries 2 and 4 are reported. Of two tabs
    // on a line the first is named.
    const DiskCase cases[] = {
        {"a byte-order mark before a menu's headline",
         {Bytes("more.mnu", bom + "HEADLINE \"More\"\r\nSELECTION Back\r\n")},
         {"more.mnu:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF, as Notepad "
          "saves UTF-8): the program reads it as part of the first word, "
          "\"\\xEF\\xBB\\xBFHEADLINE\", which is no keyword, and skips the HEADLINE line as a "
          "comment" +
          saveIn437 + " without it"}},
        {"a byte-order mark before a menu's comment",
         {Bytes("more.mnu", bom + "; More\r\nSELECTION Back\r\n")},
         {"more.mnu:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF, as Notepad "
          "saves UTF-8): the program reads it as three characters of the first line"}},
        {"a byte-order mark before a text",
         {Bytes("!readme.txt", bom + "Hello\r\n")},
         {"!readme.txt:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF, as "
          "Notepad saves UTF-8): the viewer shows it as \"\u2229\u2557\u2510\" before the first "
          "line" +
          saveIn437 + " without it"}},
        {"a headline in UTF-8, with a byte-order mark before it",
         {Bytes("more.mnu", bom + "HEADLINE \"Caf\xC3\xA9 menu \xE2\x80\x94 UTF-8\"\r\n"
                                  "SELECTION Back\r\n")},
         {"more.mnu:1: the file begins with a UTF-8 byte-order mark",
          "more.mnu:1: the headline \"Caf\u00e9 menu \u2014 UTF-8\" is written in UTF-8: the disk "
          "is shown in code page 437, where it shows as \"Caf\u251c\u2310 menu \u0393\u00c7\u00f6 "
          "UTF-8\"" +
              saveIn437}},
        {"a label and a status in UTF-8; a comment and a target's name are not shown",
         {Lines("more.mnu",
                "; \xC2\xBB\nSELECTION \"\xC2\xBB Back\" caf\xC3\xA9.mnu\n"
                "STATUS \"\xC2\xAB\"\n"),
          Lines("caf\xC3\xA9.mnu", "SELECTION Back\n")},
         {"more.mnu:2: the label \"\u00bb Back\" is written in UTF-8: the disk is shown in code "
          "page 437, where it shows as \"\u252c\u2557 Back\"",
          "more.mnu:3: the status text \"\u00ab\" is written in UTF-8"}},
        {"quotes in UTF-8 in a text",
         {Lines("!readme.txt", "Fine.\n\xE2\x80\x9Cquotes\xE2\x80\x9D\n")},
         {"!readme.txt:2: the line \"\u201cquotes\u201d\" is written in UTF-8: the disk is shown "
          "in code page 437, where it shows as \"\u0393\u00c7\u00a3quotes\u0393\u00c7\u00a5\"" +
          saveIn437}},
        {"code page 437 bytes are no UTF-8", {Lines("!readme.txt", "Caf\x82 \xC4\xC4\xC4\n")}, {}},
        {"a TAB in a text",
         {Lines("!readme.txt", "Fine.\nName:\tvalue\tmore\n")},
         {"!readme.txt:2: TAB in column 6: the viewer shows it as \"\u25cb\", not as blanks; "
          "indent with blanks"}},
        {"a TAB in a menu separates words", {Lines("more.mnu", "\tSELECTION\tBack\n")}, {}},
        {"a text named without its \"!\"",
         {Lines("more.mnu", "SELECTION Back\nSELECTION \"Guide\" guide.txt\n"),
          Lines("guide.txt", "How to use the disk.\n")},
         {"more.mnu:2: entry 2 opens \"guide.txt\" as a menu, but the file has no HEADLINE, "
          "SELECTION, STATUS or POSITION line: the program shows an empty box; a text's name "
          "begins with \"!\" (name the file and the target \"!guide.txt\")"}},
        {"a fixed name mistyped on the disk",
         {Removed("!brevnor.1st"), Lines("!brevinor.1st", "Welcome.\n")},
         {"!brevnor.1st: the opening text: Runtime error 002: file not found; the program ends "
          "at its start; did you mean \"!brevinor.1st\", which nothing opens?"}},
        {"a fixed name with another extension, in upper case",
         {Removed("brevinor.lpt"), Lines("BREVINOR.PRN", "SELECTION LPT1\n")},
         {"brevinor.lpt: the printer menu: Runtime error 002: file not found; F1 in any text ends "
          "the program; did you mean \"BREVINOR.PRN\", which nothing opens?"}},
        {"a target mistyped, the file in a folder",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Tools sub\\tols.mnu\n"),
          Lines("sub/tools.mnu", "SELECTION Back\n")},
         {"more.mnu:2: entry 2 opens \"sub\\tols.mnu\": Runtime error 002: file not found; did "
          "you mean \"sub\\tools.mnu\", which nothing opens?"}},
        {"a box at row 18 too tall: the limit of its own row",
         {Lines("more.mnu", Selections(3) + "POSITION 10 18\n")},
         {"more.mnu:4: the box leaves the screen: Y+N+5 = 18+3+5 = 26 > 25 (at row 18 at most 2 "
          "entries fit); the program draws it out of shape"}},
        {"20 entries at row 3",
         {Lines("more.mnu", "POSITION 1 3\n" + Selections(20))},
         {"more.mnu:1: the box leaves the screen: Y+N+5 = 3+20+5 = 28 > 25 (at row 3 at most 17 "
          "entries fit)"}},
        {"a box at row 21",
         {Lines("more.mnu", "SELECTION Back\nPOSITION 1 21\n")},
         {"more.mnu:2: the box leaves the screen: Y+N+5 = 21+1+5 = 27 > 25 (at row 21 no box "
          "fits)"}},
        {"an LF-only menu: the targets its lines would have are checked",
         {Bytes("more.mnu",
                "; More\nSELECTION Back\nSELECTION Gone gone.mnu\n"
                "SELECTION Read !readme.txt\nSELECTION Guide guide.txt\n"),
          Lines("guide.txt", "How to use the disk.\n")},
         {"more.mnu:1: line ends in LF without CR: the program reads this line and the 4 after it",
          "more.mnu:1: with these LF line ends the menu has no entries, with CR LF it would have "
          "4; the check goes on with the entries CR LF gives",
          "more.mnu:3: with CR LF line ends entry 2 would open \"gone.mnu\": Runtime error 002",
          "more.mnu:5: with CR LF line ends entry 4 would open \"guide.txt\" as a menu"}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// A near name is offered only if nothing opens that file. "mor.mnu" is one letter from "more.mnu",
// but the main menu opens that one, and "!readme.bak" is a text, not a menu.
TEST(DiskCheck, SuggestsNoFileThatTheDiskOpensAlready) {
    std::vector<std::string> found =
        CheckedLines({Lines("more.mnu", "SELECTION Back\nSELECTION Again mor.mnu\n"),
                      Lines("!readme.bak", "old\n")});
    // Compared as whole strings and not by Matches, which would let an unwanted "did you mean" at
    // the end of the line go by.
    EXPECT_EQ(found,
              std::vector<std::string>{
                  "more.mnu:2: entry 2 opens \"mor.mnu\": Runtime error 002: file not found"});
}

TEST(DiskCheck, SuggestsOnlyAFileOfTheKindThatIsMissing) {
    // Beside the fixed files, names that differ from them in case only: the
    // program opens the one spelt as it asks, and nothing opens the other.
    const std::string printerMenuMissing =
        "brevinor.lpt: the printer menu: Runtime error 002: file not found; F1 in any text ends "
        "the program";
    // The whole message, up to its last word, because the cases below are compared for equality.
    const std::string mainMenuMissing =
        "brevinor.mnu: the main menu: Runtime error 002: file not found; the program ends after "
        "the opening text";
    // In the third case both BREVINOR.MNU and BREVINOR.PRN differ from brevinor.lpt only in case
    // and extension, and the extension of a menu rules the first one out. "!tools" is a single
    // character away from "tools", yet that character makes it a text.
    const DiskCase cases[] = {
        {"the main menu's name for the printer menu",
         {Removed("brevinor.lpt"), Lines("BREVINOR.MNU", "SELECTION Back\n")},
         {printerMenuMissing}},
        {"the printer menu's name for the main menu",
         {Removed("brevinor.mnu"), Lines("BREVINOR.LPT", "SELECTION LPT1\n")},
         {mainMenuMissing}},
        {"of two names as near, the one that can be a printer menu",
         {Removed("brevinor.lpt"), Lines("BREVINOR.MNU", "SELECTION Back\n"),
          Lines("BREVINOR.PRN", "SELECTION LPT1\n")},
         {printerMenuMissing + "; did you mean \"BREVINOR.PRN\", which nothing opens?"}},
        {"a text's name for a menu's",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Tools tools\n"),
          Lines("!tools", "Tools.\n")},
         {"more.mnu:2: entry 2 opens \"tools\": Runtime error 002: file not found"}},
        {"a text for a text",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Notes !notes.txt\n"),
          Lines("!notes.doc", "Notes.\n")},
         {"more.mnu:2: entry 2 opens \"!notes.txt\": Runtime error 002: file not found; did you "
          "mean \"!notes.doc\", which nothing opens?"}},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality instead of ExpectFindings, because most of these cases are about a suggestion
        // that must be absent. A gist would match with or without one.
        EXPECT_EQ(CheckedLines(c.changes), c.expected);
    }
}

// A cycle is reported at the entry that closes it, with the whole round spelled out. F1 in a text
// opens the printer menu, so a text that the printer menu opens closes a cycle without naming any
// menu.
TEST(DiskCheck, FindsCyclesAndPrinterMenuEntries) {
    // In the printer menu entries 1 to 3 and 5 to 7 print, so of the two entries added without a
    // target only the fourth is reported and the fifth is a valid choice. The rule holds for that
    // menu alone: the same kind of entries in more.mnu bring nothing. The self-opening menu shows
    // that a cycle is found in spite of another spelling, and is told in the disk's own.
    const DiskCase cases[] = {
        {"a sub-menu that opens the main menu",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Main brevinor.mnu\n")},
         {"more.mnu:2: the menus open each other in a cycle: \"brevinor.mnu\" > \"more.mnu\" > "
          "\"brevinor.mnu\"; each round nests one more menu"}},
        {"a menu that opens itself, in another spelling",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Again MORE.MNU\n")},
         {"more.mnu:2: the menus open each other in a cycle: \"more.mnu\" > \"more.mnu\""}},
        {"a text in the printer menu, whose F1 opens the printer menu",
         {Lines("brevinor.lpt",
                "SELECTION LPT1\nSELECTION LPT2\nSELECTION LPT3\n"
                "SELECTION About !readme.txt\n")},
         {"brevinor.lpt:4: the menus open each other in a cycle: \"brevinor.lpt\" > "
          "\"!readme.txt\" > F1 > \"brevinor.lpt\""}},
        {"a printer menu entry without a printer",
         {Lines("brevinor.lpt",
                "SELECTION LPT1\nSELECTION LPT2\nSELECTION LPT3\n"
                "SELECTION Cancel\nSELECTION \"LPT1, no form feed\"\n")},
         {"brevinor.lpt:4: entry 4 has no target but is no printer choice (1 to 3, 5 to 7): "
          "choosing it prints nothing"}},
        {"a printer choice with a target",
         {Lines("brevinor.lpt", "SELECTION LPT1\nSELECTION LPT2 more.mnu\n")},
         {"brevinor.lpt:2: entry 2 has a target: choosing it opens \"more.mnu\" instead of "
          "printing on LPT2"}},
        {"entries past the choices, empty, in an ordinary menu",
         {Lines("more.mnu", Selections(8))},
         {}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// A target that reaches a file outside the disk's folder: the disk is the folder
// "disk", and beside it "other" holds a menu.
TEST(DiskCheck, FindsTargetsOutsideTheDisk) {
    // One root for all the cases, since the absolute names in the table have to be known before
    // any case runs. Each case then builds its disk in the folder "disk" of this root.
    DiskFolder root;
    std::string absolute = root.PathOf("other/x.mnu"), absoluteDos = absolute;
    // The same path with each '/' turned into '\\', so that "/a/other/x.mnu" becomes
    // "\\a\\other\\x.mnu". Both forms have to be seen as absolute, and each is quoted in the
    // finding as the menu wrote it.
    std::replace(absoluteDos.begin(), absoluteDos.end(), '/', '\\');
    // No colon follows the quoted name in these messages, so Matches splits after "more.mnu:2: "
    // and the name belongs to the gist.
    const std::string outside = "more.mnu:2: entry 2 opens ";
    const std::string copied = "; a copy of the disk elsewhere opens another file there, or none";
    // Quoted gives the name in the form a finding shows it, so the expected text holds wherever
    // the temporary folder lies. A name can bring two findings, one for leaving the disk and one
    // for what comes of opening it. "sub\\..\\sub\\..\\a.mnu" goes to depth 1, 0, 1, 0 and stays
    // inside, while "sub/../../disk/more.mnu" goes to 1, 0 and then above the top, and is reported
    // though it ends on the disk again.
    const DiskCase cases[] = {
        {"an absolute name",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Other " + absolute)},
         {outside + Quoted(absolute) + ", outside the disk: the name is absolute" + copied}},
        {"an absolute DOS name",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Other " + absoluteDos)},
         {outside + Quoted(absoluteDos) + ", outside the disk: the name is absolute"}},
        {"a drive",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Other C:\\x.mnu")},
         {outside + "\"C:\\x.mnu\", outside the disk: the name has a drive" + copied,
          outside + "\"C:\\x.mnu\": Runtime error 003: path not found"}},
        {"a drive without a folder",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Other a:x.mnu")},
         {outside + "\"a:x.mnu\", outside the disk: the name has a drive",
          outside + "\"a:x.mnu\": Runtime error 002: file not found"}},
        {"a name that climbs above the disk",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Other ..\\other\\x.mnu")},
         {outside +
          "\"..\\other\\x.mnu\", outside the disk: the name climbs above the disk's "
          "folder" +
          copied}},
        {"one that climbs out and comes back in",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Again sub/../../disk/more.mnu"),
          Folder("sub")},
         {outside + "\"sub/../../disk/more.mnu\", outside the disk: the name climbs above",
          "more.mnu:2: the menus open each other in a cycle"}},
        {"one that climbs to nothing",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Gone ..\\gone.mnu")},
         {outside + "\"..\\gone.mnu\", outside the disk: the name climbs above",
          outside + "\"..\\gone.mnu\": Runtime error 002: file not found"}},
        {"a .. that stays inside",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Sub sub\\..\\sub\\..\\a.mnu"),
          Lines("a.mnu", "SELECTION Back\n"), Folder("sub")},
         {}},
        {"a . and doubled backslashes stay inside",
         {Lines("more.mnu", "SELECTION Back\nSELECTION Sub .\\sub\\\\a.mnu"),
          Lines("sub/a.mnu", "SELECTION Back\n")},
         {}},
    };
    // Written once, before the loop, as CheckedLines empties only "disk". Without this file the
    // absolute names would also bring a finding that they do not open.
    root.WriteLines("other/x.mnu", "SELECTION Back\n");
    for (const DiskCase& c : cases) ExpectFindings(c, root, "disk");
}

// A name that DOS has not: more than 8.3 characters, a second dot, a blank or
// a character DOS refuses in names, in the file's name or a folder's.
TEST(DiskCheck, FindsNamesThatADosPcHasNot) {
    // The full wording, so that a change to any part of it shows. It follows the quoted name
    // directly, without a colon.
    const std::string notDos =
        ", which is not a DOS name of 8.3 characters (up to 8, a dot and up to 3): it opens in a "
        "folder and on FAT images with long names, but not on a DOS PC or on an image without "
        "them";
    const std::string entry2 = "more.mnu:2: entry 2 opens ";
    auto opening = [](const std::string& target) {
        return Lines("more.mnu", "SELECTION Back\nSELECTION Other " + target + "\n");
    };
    // The "!" counts as one of the 8 characters, so "!calendar" has 9 and is too long, and
    // "subfolder" has 9 as well. Each part of a path is held to the rule, and "." and ".." pass as
    // parts. A name may be both missing and no DOS name, and then the missing file comes first.
    // Exactly 8 characters without an extension, and a name with an empty one after its dot, are
    // both accepted.
    const DiskCase cases[] = {
        {"a long name",
         {opening("!calendar.txt"), Lines("!calendar.txt", "x\n")},
         {entry2 + "\"!calendar.txt\"" + notDos}},
        {"a long extension",
         {opening("!notes.text"), Lines("!notes.text", "x\n")},
         {entry2 + "\"!notes.text\"" + notDos}},
        {"two dots",
         {opening("a.b.mnu"), Lines("a.b.mnu", "SELECTION Back\n")},
         {entry2 + "\"a.b.mnu\"" + notDos}},
        {"a character DOS refuses",
         {opening("a+b.mnu"), Lines("a+b.mnu", "SELECTION Back\n")},
         {entry2 + "\"a+b.mnu\"" + notDos}},
        {"a folder's long name",
         {opening("subfolder\\a.mnu"), Lines("subfolder/a.mnu", "SELECTION Back\n")},
         {entry2 + "\"subfolder\\a.mnu\"" + notDos}},
        {"one missing: both findings",
         {opening("!calendar.txt")},
         {entry2 + "\"!calendar.txt\": Runtime error 002: file not found",
          entry2 + "\"!calendar.txt\"" + notDos}},
        {"8.3 names in any case, with folders, . and ..",
         {opening("SUB\\..\\sub\\.\\ABCDEFGH.MNU"), Lines("sub/abcdefgh.mnu", "SELECTION Back\n")},
         {}},
        {"a name of 8 without an extension, and one ending in a dot",
         {Lines("more.mnu", "SELECTION Back\nSELECTION One abcdefgh\nSELECTION Two x.\n"),
          Lines("abcdefgh", "SELECTION Back\n"), Lines("x.", "SELECTION Back\n")},
         {}},
    };
    for (const DiskCase& c : cases) ExpectFindings(c);
}

// A file with the same mistake on very many lines must not bury its other findings, so the limit
// counts per kind and per file.
TEST(DiskCheck, ShowsAHundredLinesOfAKindInAFileAndCountsTheRest) {
    const std::string cut = ": line of 300 characters is cut at 255";
    DiskCase c{
        "150 long lines, one mistyped keyword among them",
        {Lines("more.mnu", "SELECTION Back\n" + Repeat("; " + Repeat("x", 298) + "\n", 120) +
                               "SELECTON Again\n" + Repeat("; " + Repeat("x", 298) + "\n", 30))},
        {}};
    // The first hundred long lines are 2 to 101, each with its own finding.
    for (int line = 2; line <= 101; ++line)
        c.expected.push_back("more.mnu:" + std::to_string(line) + cut);
    c.expected.push_back("more.mnu:102: ... and 50 more lines like line 101, up to line 152");
    // Another kind of finding, so it appears although the long lines have used up their hundred.
    c.expected.push_back("more.mnu:122: \"SELECTON\" is no keyword (SELECTION?)");
    ExpectFindings(c);
}

struct CommandRun {
    int status;
    std::string out, err;
};

// Calls the command inside the test process with string streams in place of the real output. The
// arguments start after the program's name. RunCheckProgram is the counterpart that starts the
// real program.
CommandRun RunCommand(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    int status = RunCheckCommand(arguments, out, err);
    return {status, out.str(), err.str()};
}

TEST(CheckCommand, PrintsFindingsWithTheFolderAndEndsWithASummary) {
    DiskFolder disk;
    for (const Change& change : kCleanDisk) Apply(disk, change);
    // The trailing slash is deliberate: a disk named that way has to open like any other.
    CommandRun clean = RunCommand({disk.Path() + "/"});
    EXPECT_EQ(clean.status, 0);
    // Standard output carries the findings alone, so for a clean disk it is empty. What the
    // command says about itself goes to the error stream.
    EXPECT_EQ(clean.out, "");
    // The code page it read the disk in, then the summary, the last line.
    EXPECT_EQ(clean.err, "read in code page 437\nno problems\n");

    disk.Remove("brevinor.lpt");
    disk.WriteLines("more.mnu", "HEADLINE More documents\n");
    CommandRun broken = RunCommand({disk.Path()});
    // 0 means no problems and 1 means findings. The tests below add 2 for bad arguments and 66 for
    // a disk that does not open.
    EXPECT_EQ(broken.status, 1);
    // The folder stands in front of each finding, which makes it a path that can be opened from
    // where the command was run.
    EXPECT_EQ(broken.out,
              disk.Path() +
                  "/brevinor.lpt: the printer menu: Runtime error 002: file not found; "
                  "F1 in any text ends the program\n" +
                  disk.Path() +
                  "/more.mnu:1: headline with blanks not quoted: the program shows only "
                  "\"More\"\n");
    EXPECT_EQ(broken.err, "read in code page 437\n2 problems in 2 files\n");
}

// A disk in a folder of a zip and on a floppy image: the findings name the
// archive or image and the file's path in it.
TEST(CheckCommand, NamesFilesInAnArchiveOrImageByTheirPathInIt) {
    const std::string menu = "HEADLINE \"Main\"\r\nSELECTION \"Gone\" !GONE.TXT\r\n";
    DiskFolder folder;
    folder.MakeFolder("DISK1");
    folder.Write("DISK1/BREVINOR.MNU", menu);
    folder.Write("DISK1/!BREVNOR.1ST", "Opening\r\n");
    // Changing into the folder first makes zip store the names as "DISK1/...", which is the path
    // the finding should show. The quotes keep a blank in the temporary path from splitting the
    // command. The zip program has to be installed where the tests run.
    std::string zip = "cd '" + folder.Path() + "' && zip -q -r -X disk.zip DISK1";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    FatImage image(1440, {"-F", "12"});
    image.Put("BREVINOR.MNU", menu);
    image.Put("!BREVNOR.1ST", "Opening\r\n");
    const std::string problem =
        ":2: entry 1 opens \"!GONE.TXT\": Runtime error 002: file not found\n";
    CommandRun zipped = RunCommand({folder.PathOf("disk.zip")});
    EXPECT_EQ(zipped.status, 1);
    // Searched for, not compared, because this disk also lacks its printer menu and that brings a
    // finding of its own. A colon separates the archive from the path in it, and the name is shown
    // in the disk's upper case spelling.
    EXPECT_NE(zipped.out.find(folder.PathOf("disk.zip") + ":DISK1/BREVINOR.MNU" + problem),
              std::string::npos)
        << zipped.out;
    CommandRun imaged = RunCommand({image.Path()});
    EXPECT_EQ(imaged.status, 1);
    EXPECT_NE(imaged.out.find(image.Path() + ":BREVINOR.MNU" + problem), std::string::npos)
        << imaged.out;
}

// A disk of long names copied onto a FAT image by mcopy opens by them; the check
// tells which names a DOS PC has not, with the short name the image keeps, and
// its near misses are the long and the short names both.
TEST(CheckCommand, TellsTheShortNamesOfLongOnesOnAnImage) {
    // Entry 1 and entry 2 open by long names, entry 3 has a letter wrong in a long name, and entry
    // 4 has the wrong number in a short one. Between them they cover a suggestion of each sort.
    const std::string menu =
        "HEADLINE \"Main\"\r\nSELECTION \"Calendar\" !calendar.txt\r\n"
        "SELECTION \"Notes\" Oldnotes1990\\notes.mnu\r\nSELECTION \"Typo\" !calender.doc\r\n"
        "SELECTION \"Short\" !LETTE~2.TXT\r\n";
    FatImage image(1440);
    image.Put("BREVINOR.MNU", menu);
    image.Put("!BREVNOR.1ST", "Opening\r\n");
    // There so that no finding about a missing printer menu joins the output, which is compared as
    // a whole.
    image.Put("BREVINOR.LPT", "SELECTION LPT1\r\n");
    image.Put("!calendar.txt", "Calendar\r\n");
    image.MakeFolder("Oldnotes1990");
    image.Put("Oldnotes1990/notes.mnu", "SELECTION Back\r\n");
    // Opened by nothing, so it can be offered for "!calender.doc". Its extension differs from that
    // of "!calendar.txt", so it does not compete for the short name "!CALEN~1.TXT".
    image.Put("!calendar.doc", "Another\r\n");
    image.Put("!letter-box.txt", "Letters\r\n");
    const std::string at = image.Path() + ":BREVINOR.MNU:";
    const std::string notDos =
        ", which is not a DOS name of 8.3 characters (up to 8, a dot and up to 3): it opens in a "
        "folder and on FAT images with long names, but not on a DOS PC or on an image without "
        "them";
    CommandRun run = RunCommand({image.Path()});
    EXPECT_EQ(run.status, 1);
    // Only a file that was found has a short name to tell, so the second finding for entry 3 ends
    // without one. "!LETTE~2" is exactly 8 characters and a valid DOS name, so entry 4 brings only
    // the missing file, and the file offered is named by its short name, as the menu did.
    EXPECT_EQ(run.out, at + "2: entry 1 opens \"!calendar.txt\"" + notDos +
                           "; on this image its short name is \"!CALEN~1.TXT\"\n" + at +
                           "3: entry 2 opens \"Oldnotes1990\\notes.mnu\"" + notDos +
                           "; on this image its short name is \"OLDNOT~1\\NOTES.MNU\"\n" + at +
                           "4: entry 3 opens \"!calender.doc\": Runtime error 002: file not found; "
                           "did you mean \"!calendar.doc\", which nothing opens?\n" +
                           at + "4: entry 3 opens \"!calender.doc\"" + notDos + "\n" + at +
                           "5: entry 4 opens \"!LETTE~2.TXT\": Runtime error 002: file not found; "
                           "did you mean \"!LETTE~1.TXT\", which nothing opens?\n");

    // The same menu in a zip: its names are the only ones, and the typos' near misses.
    DiskFolder folder;
    folder.Write("disk/BREVINOR.MNU", menu);
    folder.Write("disk/!BREVNOR.1ST", "Opening\r\n");
    folder.Write("disk/BREVINOR.LPT", "SELECTION LPT1\r\n");
    folder.Write("disk/!calendar.txt", "Calendar\r\n");
    folder.Write("disk/Oldnotes1990/notes.mnu", "SELECTION Back\r\n");
    // Zipped from inside the disk, so its files lie at the top of the archive, and written one
    // level up, so that the archive does not end up in itself.
    std::string zip = "cd '" + folder.PathOf("disk") + "' && zip -q -r -X ../disk.zip .";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    CommandRun zipped = RunCommand({folder.PathOf("disk.zip")});
    // The line break right after the message shows that nothing is added to it here; a zip has no
    // short names to tell.
    EXPECT_NE(zipped.out.find(folder.PathOf("disk.zip") +
                              ":BREVINOR.MNU:2: entry 1 opens "
                              "\"!calendar.txt\"" +
                              notDos + "\n"),
              std::string::npos)
        << zipped.out;
    EXPECT_EQ(zipped.out.find("short name"), std::string::npos) << zipped.out;
}

// A disk in a folder of an image: the short names it is told are the DOS names
// on that disk, the folders above its top left out.
TEST(CheckCommand, TellsShortNamesFromTheTopOfADiskInAFolderOfAnImage) {
    const std::string menu =
        "HEADLINE \"Main\"\r\nSELECTION \"Calendar\" !calendar.txt\r\n"
        "SELECTION \"Notes\" Oldnotes1990\\notes.mnu\r\n";
    FatImage image(1440);
    image.MakeFolder("Disk sets");
    image.MakeFolder("Disk sets/The first disk");
    // Both folders have long names of their own, so they have short names on the image too. Those
    // must not appear in what the check tells about files below them.
    const std::string top = "Disk sets/The first disk/";
    image.Put(top + "BREVINOR.MNU", menu);
    image.Put(top + "!BREVNOR.1ST", "Opening\r\n");
    image.Put(top + "BREVINOR.LPT", "SELECTION LPT1\r\n");
    image.Put(top + "!calendar.txt", "Calendar\r\n");
    image.MakeFolder(top + "Oldnotes1990");
    image.Put(top + "Oldnotes1990/notes.mnu", "SELECTION Back\r\n");
    CommandRun run = RunCommand({image.Path()});
    EXPECT_EQ(run.status, 1) << run.out;
    // The quote directly before the name is what this test rests on: had the folders above the
    // disk been included, something else would stand between the quote and "!CALEN~1.TXT".
    EXPECT_NE(run.out.find("; on this image its short name is \"!CALEN~1.TXT\"\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("; on this image its short name is \"OLDNOT~1\\NOTES.MNU\"\n"),
              std::string::npos)
        << run.out;
}

TEST(CheckCommand, ShowsUtf8InTheCodePageChosen) {
    DiskFolder disk;
    for (const Change& change : kCleanDisk) Apply(disk, change);
    // The two bytes C3 A9 are one letter in UTF-8 but two characters in a code page, and the
    // second differs between the pages tested. The expected text therefore shows which page was
    // really used.
    disk.WriteLines("!readme.txt", "Caf\xC3\xA9\n");
    // The part of the message that is the same for each code page. The number and what follows it
    // are added below.
    const std::string line = disk.Path() +
                             "/!readme.txt:1: the line \"Caf\u00e9\" is written in "
                             "UTF-8: the disk is shown in code page ";
    EXPECT_EQ(
        RunCommand({disk.Path()}).out,
        line + "437, where it shows as \"Caf\u251c\u2310\"; save the file in code page 437\n");
    // The value may follow as an argument of its own or after "=", and both spellings must give
    // the same result.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--codepage", "850", disk.Path()},
          std::vector<std::string>{"--codepage=850", disk.Path()}}) {
        CommandRun run = RunCommand(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, line +
                               "850, where it shows as \"Caf\u251c\u00ae\"; save the file in "
                               "code page 850\n");
        // The page named here is the one chosen, and a single problem is told in the singular: "1
        // problem in 1 file".
        EXPECT_EQ(run.err, "read in code page 850\n1 problem in 1 file\n");
    }
    // A value that is no number, a number that is no known code page, and an option without its
    // value. All three end with 2 and no findings, before the disk could be reported on.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--codepage", "8x5", disk.Path()},
          std::vector<std::string>{"--codepage", "4242", disk.Path()},
          std::vector<std::string>{"--codepage"}}) {
        // Traces the value where there is one. The last case has a single argument, so index 1
        // would be out of range and the option itself is shown.
        SCOPED_TRACE(bad[bad.size() > 1 ? 1 : 0]);
        CommandRun run = RunCommand(bad);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}

TEST(CheckCommand, RefusesBadArguments) {
    // Two complete disks, so that the first case fails for the number of disks and not because one
    // of them would not open.
    DiskFolder disk, other;
    for (const Change& change : kCleanDisk) {
        Apply(disk, change);
        Apply(other, change);
    }
    // A file that exists but is empty, and so neither a folder, an archive nor an image. Its
    // reason differs from that of a name that is not there at all.
    disk.Write("plain.txt", "");
    const std::string usage =
        "usage: brevinor-check [OPTION]... [DISK]  (a folder, an archive "
        "or a FAT disk image; default: the current folder)\n";
    // Wrong arguments give 2 and the usage text. A disk that cannot be opened gives 66 and only
    // its reason, since the command line itself was in order. In each case nothing goes to
    // standard output.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        // Two disks that would each open: the second is not left out in silence.
        {{disk.Path(), other.Path()}, 2, "brevinor-check: one disk at most\n" + usage},
        {{"-x"}, 2, "brevinor-check: unknown option -x\n" + usage},
        {{""}, 2, "brevinor-check: the disk's name is empty\n" + usage},
        // A DISK that does not open: 66 and its reason, as brevinor and the other tools.
        {{disk.PathOf("plain.txt")},
         66,
         "brevinor-check: " + disk.PathOf("plain.txt") +
             ": not a folder, an archive or a FAT disk image\n"},
        {{disk.PathOf("nothing")},
         66,
         "brevinor-check: " + disk.PathOf("nothing") + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        CommandRun run = RunCommand(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CheckCommand, HelpAndVersionGoToStandardOutput) {
    CommandRun help = RunCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only parts of the help are looked for, so its wording can change as long as these remain.
    for (const char* part :
         {"usage: brevinor-check [OPTION]... [DISK]", "--version", "--codepage N", "Exit status"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(help.err, "");
    for (const char* option : {"-V", "--version"}) {
        CommandRun version = RunCommand({option});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("brevinor-check ") + BREVINOR_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
    // After "--" it is a disk's name.
    EXPECT_EQ(RunCommand({"--", "--version"}).status, 66);
}

// A run of the real brevinor-check program, and the most memory it held.
struct ProgramRun {
    // Stays -1 if the program could not be started, a value that no exit status has.
    int status = -1;
    std::string out, err;
    long peakKiB = 0;  // its peak resident memory
};

// Memory is measured on a process of its own, because the test process already holds gtest and
// whatever earlier tests left behind. The peak covers the whole run, from start to exit.
ProgramRun RunCheckProgram(const std::string& folder) {
    // A folder apart from the one checked, so that the two output files do not turn up on the
    // disk. Files also take any amount of output, while a pipe that nobody reads during the run
    // could fill and stop the program.
    DiskFolder output;
    const std::string outPath = output.PathOf("out"), errPath = output.PathOf("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Done in the child before the program starts: descriptors 1 and 2 then refer to the files,
    // and those of the tests are untouched.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    // A copy, since argv takes pointers to char that are not const. It must outlive the spawn
    // call, as must the folder's name.
    std::string program = BREVINOR_CHECK_PROGRAM;
    char* argv[] = {program.data(), const_cast<char*>(folder.c_str()), nullptr};
    pid_t child = -1;
    ProgramRun run;
    // Returns an error number instead of setting errno, so anything but 0 means that no child was
    // started. The path is used as given, without a search in PATH, and the child gets the
    // environment of the tests.
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // FAIL cannot be used in a function that returns a value. This records the failure, and
        // the caller gets a run with the status -1.
        ADD_FAILURE() << "cannot run " << program;
        return run;
    }
    int status = 0;
    struct rusage usage {};
    // Reports the usage of this one child. getrusage for children would give the largest peak of
    // any child so far, and the small disk's run could not be told from the large one's.
    wait4(child, &status, 0, &usage);
    // A program ended by a signal gets 128 plus its number, as a shell shows it: signal 9 gives
    // 137. A crash is thus told apart from the command's own statuses.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read after the wait, when the program has ended and its output is complete.
    run.out = output.Read("out");
    run.err = output.Read("err");
    // Linux counts this in KiB, the unit of the margin it is compared with.
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// Writes the block to the disk's file the number of times asked.
void WriteRepeated(const DiskFolder& disk, const std::string& name, const std::string& block,
                   int times) {
    // Truncates, because the clean disk has already put a short text under this name. The block
    // goes out again and again, so the test itself holds one block and not the whole file.
    int fd = open(disk.PathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // An ASSERT leaves only this function. The test goes on, but it is already marked as failed.
    ASSERT_GE(fd, 0);
    for (int i = 0; i < times; ++i)
        ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    close(fd);
}

// What the program may hold beyond what it holds for a small disk: far less than
// the files below, which it would hold whole if it kept their lines.
constexpr long kMemoryMarginKiB = 32 * 1024;

// Each test gets its own disk and its own measure of the small one, so the limit is relative to
// the machine and build it runs on and not a fixed number.
class CheckProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Change& change : kCleanDisk) Apply(disk, change);
        // Taken before the test puts its large file on the disk. The order matters, since this is
        // the figure the later run is compared with.
        smallDiskPeakKiB = RunCheckProgram(disk.Path()).peakKiB;
    }
    // The large file goes as soon as its test is over, whether it passed or not.
    void TearDown() override { disk.Remove("!readme.txt"); }

    DiskFolder disk;
    long smallDiskPeakKiB = 0;
};

TEST_F(CheckProgram, HoldsOneLineOfALargeTextAtATime) {
    // A line is 80 bytes with its CR LF, so a block has 13107 of them, and 300 blocks make a file
    // of about 300 MiB with 3932100 lines.
    const int linesPerMiB = (1 << 20) / 80, mebibytes = 300;
    WriteRepeated(disk, "!readme.txt", Repeat(Repeat("x", 78) + "\r\n", linesPerMiB), mebibytes);
    ProgramRun run = RunCheckProgram(disk.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, disk.Path() +
                           "/!readme.txt:308: the viewer's store is full at 23984 characters: it "
                           "keeps the first 38 characters of this line and none of the " +
                           std::to_string(linesPerMiB * mebibytes - 308) + " lines after it\n");
    // The margin of 32 MiB is about a tenth of the file, so a check that kept the lines it reads
    // would go well past it.
    EXPECT_LT(run.peakKiB, smallDiskPeakKiB + kMemoryMarginKiB);
}

TEST_F(CheckProgram, ReadsMillionsOfEmptyLinesToTheirFinding) {
    // A CR alone ends a line here, so 20 MiB of them are 20971520 empty lines. This is the other
    // extreme: hardly any text, but so many lines that even a small record kept for each would add
    // up.
    const int crBytes = 20 << 20;  // a line each
    WriteRepeated(disk, "!readme.txt", std::string(1 << 20, '\r'), crBytes >> 20);
    ProgramRun run = RunCheckProgram(disk.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    // Empty lines take no characters from the store, so the limit of 1021 lines is the one that is
    // reached. The first line past it is 1022, and 20971520 less 1022 leaves 20970498 after it.
    EXPECT_EQ(run.out, disk.Path() + "/!readme.txt:1022: the text has " + std::to_string(crBytes) +
                           " lines, the viewer's store holds 1021: this line and the " +
                           std::to_string(crBytes - 1022) + " after it are not shown\n");
    EXPECT_EQ(run.err, "read in code page 437\n1 problem in 1 file\n");
    EXPECT_LT(run.peakKiB, smallDiskPeakKiB + kMemoryMarginKiB);
}

// Without a line end find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

constexpr const char* kNotADosName = "which is not a DOS name of 8.3 characters";

// The lines without the findings of names that DOS has not, which have their own test.
std::string WithoutLongNameFindings(const std::string& text) {
    // getline takes off the line end, and each line kept gets one again. Output that ends in a
    // line end, as the command's does, comes back unchanged apart from the lines dropped.
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.find(kNotADosName) == std::string::npos) kept += line + "\n";
    return kept;
}

// A name as the disk spells it, as a finding shows it as a file's name, and
// as it shows it in quotes (where every byte above 126 is escaped).
struct EscapeCase {
    // The two shown forms differ for valid UTF-8: "caf\xc3\xa9" stays readable as the name of a
    // file, but in quotes its two bytes are escaped. Control characters and the marks that change
    // the direction of text are escaped in both.
    const char* name;
    std::string raw, asFile, quoted;
};

TEST(CheckCommand, EscapesWhatATerminalWouldActOnOrThatDisguisesAName) {
    // clang-format off
    const EscapeCase cases[] = {
        {"C0 controls: a title sequence", "\x1b]0;x\x07", "\\x1B]0;x\\x07", "\\x1B]0;x\\x07"},
        {"DEL", "a\x7f", "a\\x7F", "a\\x7F"},
        {"a raw C1 byte: CSI", "a\x9b" "2J", "a\\x9B2J", "a\\x9B2J"},
        {"C1 in UTF-8: U+009B", "a\xc2\x9b" "2J", "a\\xC2\\x9B2J", "a\\xC2\\x9B2J"},
        {"C1 in UTF-8: U+0080", "a\xc2\x80", "a\\xC2\\x80", "a\\xC2\\x80"},
        {"LRE U+202A", "a\xe2\x80\xaa", "a\\xE2\\x80\\xAA", "a\\xE2\\x80\\xAA"},
        {"RLE U+202B", "a\xe2\x80\xab", "a\\xE2\\x80\\xAB", "a\\xE2\\x80\\xAB"},
        {"PDF U+202C", "a\xe2\x80\xac", "a\\xE2\\x80\\xAC", "a\\xE2\\x80\\xAC"},
        {"LRO U+202D", "a\xe2\x80\xad", "a\\xE2\\x80\\xAD", "a\\xE2\\x80\\xAD"},
        {"RLO U+202E: txt.exe", "a\xe2\x80\xaetxt.exe", "a\\xE2\\x80\\xAEtxt.exe",
         "a\\xE2\\x80\\xAEtxt.exe"},
        {"LRI U+2066", "a\xe2\x81\xa6", "a\\xE2\\x81\\xA6", "a\\xE2\\x81\\xA6"},
        {"RLI U+2067", "a\xe2\x81\xa7", "a\\xE2\\x81\\xA7", "a\\xE2\\x81\\xA7"},
        {"FSI U+2068", "a\xe2\x81\xa8", "a\\xE2\\x81\\xA8", "a\\xE2\\x81\\xA8"},
        {"PDI U+2069", "a\xe2\x81\xa9", "a\\xE2\\x81\\xA9", "a\\xE2\\x81\\xA9"},
        {"UTF-8 letters stay in a name", "caf\xc3\xa9", "caf\xc3\xa9", "caf\\xC3\\xA9"},
        {"the neighbours of the ranges stay", "\xc2\xa0\xe2\x80\xa9\xe2\x81\xaa",
         "\xc2\xa0\xe2\x80\xa9\xe2\x81\xaa",
         "\\xC2\\xA0\\xE2\\x80\\xA9\\xE2\\x81\\xAA"},
        {"a C1 byte in a broken UTF-8 character", "\xe2\x80", "\xe2\\x80", "\\xE2\\x80"},
        {"C1 in an overlong form", "\xe0\x82\x9b", "\xe0\\x82\\x9B", "\\xE0\\x82\\x9B"},
    };
    // clang-format on
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk for each case, so that the odd names of one do not show up as near misses in
        // the next.
        DiskFolder disk;
        for (const Change& change : kCleanDisk) Apply(disk, change);
        // The name as a target that is missing, and as a menu with a problem.
        disk.WriteLines("more.mnu",
                        "SELECTION Gone " + c.raw + ".mnu\nSELECTION Odd m" + c.raw + ".mnu\n");
        // With the "m" in front this is another name than the missing target, so a single menu
        // shows both forms: the missing target in quotes, and this file as the place of a finding.
        disk.WriteLines("m" + c.raw + ".mnu", "HEADLINE More documents\n");
        CommandRun run = RunCommand({disk.Path()});
        // Most of these names are no DOS names either, which would add findings that have nothing
        // to do with escaping, so those are left out before the comparison.
        EXPECT_EQ(WithoutLongNameFindings(run.out),
                  disk.Path() + "/more.mnu:1: entry 1 opens \"" + c.quoted +
                      ".mnu\": Runtime error 002: file not found\n" + disk.Path() + "/m" +
                      c.asFile +
                      ".mnu:1: headline with blanks not quoted: the program shows "
                      "only \"More\"\n");
        // The same names as they come from the command line, first as a disk that does not exist
        // and then as an unknown option. Both messages show them as a file's name, with readable
        // UTF-8 kept. Only the first line is compared, since the usage text follows the second
        // message.
        EXPECT_EQ(
            FirstLine(RunCommand({disk.PathOf(c.raw)}).err),
            "brevinor-check: " + disk.Path() + "/" + c.asFile + ": No such file or directory");
        EXPECT_EQ(FirstLine(RunCommand({"-" + c.raw}).err),
                  "brevinor-check: unknown option -" + c.asFile);
    }
}

// The example disk of the authors' guide, as the guide shows it: each file a
// fenced block after a line "<!-- example file: NAME -->".
std::vector<std::pair<std::string, std::string>> GuideExampleFiles() {
    // If the guide cannot be opened, the loop ends at once and the list stays empty. The test that
    // calls this compares the names and fails there.
    std::ifstream guide(std::string(BREVINOR_SOURCE_DIR) + "/docs/authoring.md");
    const std::string marker = "<!-- example file: ", markerEnd = " -->";
    std::vector<std::pair<std::string, std::string>> files;
    std::string line;
    while (std::getline(guide, line)) {
        if (!line.starts_with(marker) || !line.ends_with(markerEnd)) continue;
        // What remains between the two markers. For "<!-- example file: more.mnu -->" that is 31
        // characters less 19 and 4, so the 8 of "more.mnu".
        std::string name =
            line.substr(marker.size(), line.size() - marker.size() - markerEnd.size());
        std::string fence, content;
        // The fence is expected on the very next line. The lines after it, up to the closing
        // fence, become the content, with LF ends that WriteLines turns into the disk's own.
        std::getline(guide, fence);
        EXPECT_EQ(fence, "```") << name << ": the block must follow its marker";
        while (std::getline(guide, line) && line != "```") content += line + "\n";
        files.emplace_back(name, content);
    }
    return files;
}

TEST(CheckCommand, TheGuidesExampleDiskHasNoProblems) {
    DiskFolder disk;
    std::vector<std::string> names;
    for (const auto& [name, content] : GuideExampleFiles()) {
        disk.WriteLines(name, content);
        names.push_back(name);
    }
    // Compares the names in the order of the guide. It also keeps the test from passing on an
    // empty list, should the markers in the guide change.
    EXPECT_EQ(names, (std::vector<std::string>{"!brevnor.1st", "brevinor.mnu", "more.mnu",
                                               "!intro.txt", "brevinor.lpt", "lpthelp.mnu"}));
    // Each markup character in the opening text, the main menu placed and with
    // a status, the printer menu of seven entries.
    const std::string opening = disk.Read("!brevnor.1st");
    // A new author should meet each markup character in the example, so all six have to occur, not
    // just be free of problems.
    for (char markup : std::string("<>{}[]"))
        EXPECT_NE(opening.find(markup), std::string::npos) << markup;
    const std::string menu = disk.Read("brevinor.mnu");
    // The line end in front makes sure that the word begins a line, so that a mention within a
    // comment or a label does not count. It also means that it cannot be the first line of the
    // file.
    EXPECT_NE(menu.find("\r\nPOSITION "), std::string::npos);
    EXPECT_NE(menu.find("\r\nSTATUS "), std::string::npos);
    const std::string printers = disk.Read("brevinor.lpt");
    // Counts each place where the word occurs, going on one character after the last find.
    size_t entries = 0;
    for (size_t at = printers.find("SELECTION"); at != std::string::npos;
         at = printers.find("SELECTION", at + 1))
        ++entries;
    // Seven reach the last printer choice, since entries 1 to 3 and 5 to 7 print.
    EXPECT_EQ(entries, 7u);
    CommandRun run = RunCommand({disk.Path()});
    // The output is added to the message, so a mistake in the guide is shown with the finding that
    // names it.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
}

TEST(CheckCommand, TheSampleDiskHasNoProblems) {
    // The disk in the source tree is checked where it lies, not a copy, so an edit to it that
    // brings a problem fails here.
    CommandRun run = RunCommand({std::string(BREVINOR_SOURCE_DIR) + "/disk"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
