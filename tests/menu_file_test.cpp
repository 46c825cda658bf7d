// Menu files: the token rules of a line, the keywords, the POSITION numbers, and
// reading a whole file into the shared menu tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/menu_file.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"

namespace {

// Checks how menu text becomes the shared menu tables, first line by line and then as whole files.
// The line tests go through ParseMenuLine, ParsePosition and NextToken without a disk, while the
// file tests write a menu into a temporary folder and read it with LoadMenu on a headless PC. Both
// kinds look at the result in the global Menu and MenuEntryAt, so whatever one parse or load
// leaves there is still present for the next; line cases clear the tables first, and file tests
// often load twice to see what a new read resets. The last test walks the menus of the sample
// disk.
void ClearTables() { ClearMenuTables(); }

// What one line did to cleared tables and to a box position of (77, 88), in
// words: "entry [label] [target]", "headline [...]", "status [...]",
// "position column,row", or "nothing".
std::string EffectOf(const std::string& line) {
    ClearTables();
    // 77 and 88 mark an untouched position: the position is reported as soon as either number
    // differs. A line saying POSITION 77 88 would therefore read as "nothing", so a new case must
    // not use that pair.
    int16_t column = 77, row = 88;
    ParseMenuLine(String255(line), column, row);
    std::string effect;
    // Parts are joined with "; ", so a line that wrongly had two effects, such as an entry and a
    // headline, gives a longer text than the expected one and fails.
    auto add = [&effect](const std::string& part) {
        effect += (effect.empty() ? "" : "; ") + part;
    };
    // Entry numbers start at 1; MenuEntryAt(0) halts with a range error instead of returning a
    // slot.
    for (int16_t i = 1; i <= Menu.entryCount; ++i)
        add("entry [" + MenuEntryAt(i).label.Str() + "] [" + MenuEntryAt(i).target.Str() + "]");
    // An emptied text looks the same as one never set, so a headline or status line with an empty
    // argument would be reported as "nothing".
    if (!Menu.headline.Empty()) add("headline [" + Menu.headline.Str() + "]");
    if (!Menu.status.Empty()) add("status [" + Menu.status.Str() + "]");
    if (column != 77 || row != 88)
        add("position " + std::to_string(column) + "," + std::to_string(row));
    return effect.empty() ? "nothing" : effect;
}

struct LineCase {
    const char* name;
    // The raw line before String255 takes it. The two "used up" cases are exactly 255 characters
    // long: 10 for the keyword and blank, then either a quote and 244 letters or 245 letters,
    // which leaves no character for a target.
    std::string line;
    std::string effect;
};

TEST(MenuLine, FollowsTheTokenRules) {
    // One text past the 80 characters a label holds and one exactly at that limit, so the cut
    // shows up as the second string.
    const std::string x90(90, 'x'), x80(80, 'x');
    // The separator cases follow from where the first token stops. A plain token consumes the one
    // character that ends it, and a comma standing right there is passed over too: "Label ,
    // target" consumes the blank, passes the comma and finds the target. In "Label  ,target" a
    // second blank stands there instead, so the next token skips it, meets the comma at once and
    // stays empty. A closing quote is consumed without the blank after it, which is why "A label"
    // followed by blank and comma also loses its target.
    const LineCase cases[] = {
        // Quoted and plain tokens.
        {"quoted label with blanks, plain text target", "SELECTION \"Read me first\" !readme.txt",
         "entry [Read me first] [!readme.txt]"},
        {"lower-case keyword, plain label, nothing after it", "selection Quit", "entry [Quit] []"},
        {"a quoted token holds blanks, TABs, commas and parentheses", "SELECTION \"a, b\t(c)\" t",
         "entry [a, b\t(c)] [t]"},
        {"a quote inside a plain token is an ordinary character", "SELECTION ab\"cd t",
         "entry [ab\"cd] [t]"},
        {"two quotes in a row are an empty argument", "SELECTION \"\" target", "entry [] [target]"},
        {"an unclosed quote runs to the end of the line", "HEADLINE \"Open end, (really)",
         "headline [Open end, (really)]"},
        {"a quoted keyword is a keyword", "\"SELECTION\" a b", "entry [a] [b]"},
        // Separators between label and target.
        {"comma", "SELECTION Label,target", "entry [Label] [target]"},
        {"comma and blank", "SELECTION Label, target", "entry [Label] [target]"},
        {"blank, comma and blank", "SELECTION Label , target", "entry [Label] [target]"},
        {"TABs", "SELECTION\tLabel\ttarget", "entry [Label] [target]"},
        {"comma after the closing quote", "SELECTION \"A label\",target",
         "entry [A label] [target]"},
        {"comma and blank after the closing quote", "SELECTION \"A label\", target",
         "entry [A label] [target]"},
        {"two commas after a plain label", "SELECTION Label,,target", "entry [Label] [target]"},
        {"a word in parentheses right after the label", "SELECTION Label(sub.mnu)",
         "entry [Label] [sub.mnu]"},
        {"a first argument that begins with a parenthesis is empty", "SELECTION (sub.mnu)",
         "entry [] [sub.mnu]"},
        // Separators that leave the target empty.
        {"quoted label, blank, comma", "SELECTION \"A label\" ,target", "entry [A label] []"},
        {"plain label, two blanks, comma", "SELECTION Label  ,target", "entry [Label] []"},
        {"plain label, blank, parenthesis", "SELECTION Label (target)", "entry [Label] []"},
        // Blanks, keywords, cuts.
        {"blanks and TABs before the keyword", " \t  SeLeCtIoN x y", "entry [x] [y]"},
        {"an unquoted headline of two words keeps the first", "HEADLINE Main menu",
         "headline [Main]"},
        {"a quoted headline keeps both", "HEADLINE \"Main menu\"", "headline [Main menu]"},
        {"the status ignores a second argument", "Status \"Press [Esc]\" more",
         "status [Press [Esc]]"},
        {"a label of 90 characters keeps 80", "SELECTION " + x90 + " t", "entry [" + x80 + "] [t]"},
        {"a line used up by its first argument has an empty target",
         "SELECTION \"" + std::string(244, 'y'), "entry [" + std::string(80, 'y') + "] []"},
        {"a line used up by a plain first argument", "SELECTION " + std::string(245, 'z'),
         "entry [" + std::string(80, 'z') + "] []"},
        // Lines that do nothing.
        {"an empty line", "", "nothing"},
        {"blanks only", "   \t ", "nothing"},
        {"an unknown keyword", "; HEADLINE \"comment\"", "nothing"},
        {"a keyword with more letters", "HEADLINES x", "nothing"},
        {"a keyword cut short", "HEAD x", "nothing"},
        // POSITION numbers.
        {"blank between", "POSITION 10 5", "position 10,5"},
        {"comma between", "POSITION 10,5", "position 10,5"},
        {"blank, comma and blank between", "POSITION 10 , 5", "position 10,5"},
        {"hexadecimal", "position $A $1f", "position 10,31"},
        {"signs", "POSITION -3 +4", "position -3,4"},
        {"a sign before hexadecimal", "POSITION -$10 +$b", "position -16,11"},
        {"one argument gives row 0", "POSITION 10", "position 10,0"},
        {"no argument gives 0 and 0", "POSITION", "position 0,0"},
        {"digits followed by letters", "POSITION 10abc 5", "position 0,5"},
        {"numbers in parentheses", "POSITION (10,5)", "position 0,10"},
        {"leading blanks of a quoted number", "POSITION \"  7\" 5", "position 7,5"},
        {"blanks after the digits", "POSITION \"7 \" 5", "position 0,5"},
        {"a sign alone, a $ alone", "POSITION + $", "position 0,0"},
        {"a sign after $", "POSITION $-A 5", "position 0,5"},
        {"not a hexadecimal digit", "POSITION $G 5", "position 0,5"},
        {"a blank between sign and digits", "POSITION \"- 3\" 5", "position 0,5"},
        {"two signs", "POSITION --3 5", "position 0,5"},
        {"the ends of the range", "POSITION 32767 -32768", "position 32767,-32768"},
        {"hexadecimal ends of the range", "POSITION $7FFF -$8000", "position 32767,-32768"},
        {"just past the range is 0", "POSITION 32768 -32769", "position 0,0"},
        {"$8000 and $FFFF are past the range", "POSITION $8000 $FFFF", "position 0,0"},
        {"many digits do not overflow", "POSITION 99999999999999999999 -4294967306",
         "position 0,0"},
        {"leading zeros keep a small number", "POSITION 000000000000000000000010 $0000000A",
         "position 10,10"},
    };
    // "POSITION (10,5)" shows how the token rules reach the numbers: the parenthesis ends the
    // first argument before it has a character, giving column 0, and 10 is then the second
    // argument and becomes the row.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EffectOf(c.line), c.effect);
    }
}

// The one POSITION reading the checker also uses: it tells a written 0 from a
// text that is no number, which the menu reader both takes as 0.
TEST(MenuLine, ParsePositionTellsAWrittenZeroFromNoNumber) {
    struct Case {
        // The accepted range is not symmetric, as usual for 16 bits: -32768 is a number, 32768 is
        // not, and $8000 counts as 32768 rather than as a negative bit pattern.
        const char* text;
        bool number;
        int16_t value;
    };
    const Case cases[] = {
        {"0", true, 0},      {"-0", true, 0},     {"+$00", true, 0},      {"  000", true, 0},
        {"12", true, 12},    {"-$10", true, -16}, {"32767", true, 32767}, {"-32768", true, -32768},
        {"", false, 0},      {"$", false, 0},     {"-", false, 0},        {"0x", false, 0},
        {"32768", false, 0}, {"$8000", false, 0}, {"7 ", false, 0},       {"--0", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a text that is no number must actively set the value to 0;
        // leaving the variable alone would fail.
        int16_t value = 99;
        EXPECT_EQ(ParsePosition(String80(c.text), value), c.number) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(MenuLine, NextTokenAppendsAndStopsAfterItsTerminator) {
    struct TokenCase {
        const char* name;
        std::string line;
        // Positions count from 1, and the position afterwards is that of the next unread
        // character. In "ab(cd" the token takes 1 and 2, the parenthesis at 3 is consumed, and
        // reading goes on at 4. A token that reaches the end leaves length + 1, so "abc" gives 4;
        // a start already beyond that is not moved.
        int16_t start;
        std::string token;
        int16_t after;
    };
    const TokenCase cases[] = {
        {"blanks and TABs skipped, comma consumed", " \t abc,def", 1, "abc", 8},
        {"a parenthesis ends a plain token", "ab(cd", 1, "ab", 4},
        {"the closing quote is consumed", "\"a b\" c", 1, "a b", 6},
        {"a token to the end of the line", "abc", 1, "abc", 4},
        {"from a later position", "abc def", 4, "def", 8},
        {"nothing left", "abc   ", 4, "", 7},
        {"past the end", "abc", 9, "", 9},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        String80 token;
        int16_t position = c.start;
        NextToken(String255(c.line), position, token);
        EXPECT_EQ(token.Str(), c.token);
        EXPECT_EQ(position, c.after);
    }
    // The caller empties the token; NextToken only appends, up to 80 characters.
    String80 token("pre-");
    int16_t position = 1;
    NextToken(String255(std::string(100, 'q') + " next"), position, token);
    EXPECT_EQ(token.Str(), "pre-" + std::string(76, 'q'));
    // Characters that no longer fit are still consumed. "pre-" leaves room for 76 of the 100
    // letters, yet the position passes all 100 and the blank at 101; otherwise the leftover
    // letters would turn up as the next token.
    EXPECT_EQ(position, 102);
}

// A menu file in a temporary disk, read with LoadMenu on a fresh PC.
struct MenuFileTest : ::testing::Test {
    // The disk must stay declared before the PC: members are initialised in this order and the PC
    // takes its current directory from disk.Path().
    DiskFolder disk;
    HeadlessPc pc{{.currentDirectory = disk.Path()}};
    // Values that no menu file here asks for, so a test that finds 1,1 knows LoadMenu set the
    // position itself.
    int16_t column = -5, row = -5;

    void Load(const std::string& name) { LoadMenu(String80(name), column, row); }
    std::string Label(int16_t n) { return MenuEntryAt(n).label.Str(); }
    std::string Target(int16_t n) { return MenuEntryAt(n).target.Str(); }
};

TEST_F(MenuFileTest, ReadsHeadlineStatusEntriesAndWidth) {
    disk.WriteLines("main.mnu",
                    "; the main menu\n"
                    "HEADLINE \"Main\"\n"
                    "STATUS \"first status\"\n"
                    "SELECTION \"A longer label\" sub.mnu\n"
                    "POSITION 3 4\n"
                    "\n"
                    "selection Short, !short.txt\n"
                    "STATUS \"[Esc] leaves\"\n"
                    "POSITION 12,6\n");
    Load("main.mnu");
    EXPECT_EQ(Menu.headline.Str(), "Main");
    EXPECT_EQ(Menu.status.Str(), "[Esc] leaves");
    EXPECT_EQ(Menu.entryCount, 2);
    EXPECT_EQ(Label(1), "A longer label");
    EXPECT_EQ(Target(1), "sub.mnu");
    EXPECT_EQ(Label(2), "Short");
    EXPECT_EQ(Target(2), "!short.txt");
    // "A longer label" has 14 characters, more than the headline's 4.
    EXPECT_EQ(Menu.width, 14);
    // Of several POSITION lines the last one counts, as with STATUS above.
    EXPECT_EQ(column, 12);
    EXPECT_EQ(row, 6);
}

TEST_F(MenuFileTest, WidthKeepsTheLongestTextOfTheWholeFile) {
    struct WidthCase {
        const char* name;
        std::string file;
        // The width grows while lines are read and is not worked out from what remains at the end:
        // "A long first headline" gives 21 although "Hi" has replaced it.
        int16_t width;
        std::string headline;
    };
    const WidthCase cases[] = {
        {"a headline longer than the labels", "HEADLINE \"Twelve chars\"\nSELECTION ab\n", 12,
         "Twelve chars"},
        {"no headline: the longest label", "SELECTION abc\nSELECTION abcdefg\nSELECTION a\n", 7,
         ""},
        {"a replaced headline still counts", "HEADLINE \"A long first headline\"\nHEADLINE Hi\n",
         21, "Hi"},
        {"nothing in the file", "; only a comment\n", 0, ""},
    };
    // The tables are not cleared between cases, so the last case also shows that a load starts its
    // width from 0 and not from the 21 before it.
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        disk.WriteLines("width.mnu", c.file);
        Load("width.mnu");
        EXPECT_EQ(Menu.width, c.width);
        EXPECT_EQ(Menu.headline.Str(), c.headline);
    }
}

TEST_F(MenuFileTest, ANewReadClearsOnlyCountWidthHeadlineAndStatus) {
    disk.WriteLines("three.mnu",
                    "HEADLINE \"Three entries\"\nSTATUS \"three\"\nPOSITION 20 10\n"
                    "SELECTION one 1.mnu\nSELECTION two 2.mnu\nSELECTION three 3.mnu\n");
    disk.WriteLines("one.mnu", "SELECTION uno\n");
    Load("three.mnu");
    Load("one.mnu");
    EXPECT_EQ(Menu.entryCount, 1);
    EXPECT_EQ(Menu.width, 3);
    EXPECT_EQ(Menu.headline.Str(), "");
    EXPECT_EQ(Menu.status.Str(), "");
    // Without a POSITION line the box goes to 1,1, not to the 20,10 of the file read before.
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(Label(1), "uno");
    // A reused slot is overwritten as a whole: the missing target replaces the earlier "1.mnu"
    // with an empty text.
    EXPECT_EQ(Target(1), "");
    // The slots above the new count keep what the earlier file left there.
    EXPECT_EQ(Label(2), "two");
    // MenuEntryAt accepts slot 3 although the count is 1, so its check is against the table's size
    // and not the current count. Code that picks an entry has to compare with Menu.entryCount
    // itself, or it may follow a target from an earlier file.
    EXPECT_EQ(Target(3), "3.mnu");
}

TEST_F(MenuFileTest, AnEmptyFileGivesEmptyTables) {
    disk.WriteLines("full.mnu", "HEADLINE h\nSTATUS s\nSELECTION a b\nPOSITION 9 9\n");
    // Filling the tables and the position first gives the empty file something to reset.
    Load("full.mnu");
    for (const std::string& bytes : {std::string(), std::string("\x1a"
                                                                "SELECTION late\r\n")}) {
        // The second content begins with the character 1A hex, which ends a text file; the
        // SELECTION behind it must not become an entry.
        disk.Write("empty.mnu", bytes);
        Load("empty.mnu");
        EXPECT_EQ(Menu.entryCount, 0);
        EXPECT_EQ(Menu.width, 0);
        EXPECT_TRUE(Menu.headline.Empty());
        EXPECT_TRUE(Menu.status.Empty());
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, 1);
    }
}

TEST_F(MenuFileTest, SelectionsAfterTheTwentiethAreSkipped) {
    std::string file;
    for (int i = 1; i <= 20; ++i)
        file += "SELECTION e" + std::to_string(i) + " t" + std::to_string(i) + "\n";
    // The skipped label has 37 characters, so counting it by mistake would change the expected
    // width of 10.
    file += "SELECTION \"a very much longer twenty-first label\" t21\nSELECTION e22 t22\n";
    // Standing after the surplus entries, this line shows that a full table does not stop the
    // reading.
    file += "HEADLINE \"still read\"\n";
    disk.WriteLines("many.mnu", file);
    Load("many.mnu");
    EXPECT_EQ(Menu.entryCount, 20);
    EXPECT_EQ(Label(1), "e1");
    EXPECT_EQ(Label(20), "e20");
    EXPECT_EQ(Target(20), "t20");
    EXPECT_EQ(Menu.width, 10);  // "still read"; the skipped label does not count
    EXPECT_EQ(Menu.headline.Str(), "still read");
}

TEST_F(MenuFileTest, AnEntryNumberOutsideTheTablesIsARangeError) {
    // The numbers just outside 1 to 20 on both sides, and a negative one.
    for (int16_t number : {int16_t{0}, int16_t{21}, int16_t{-1}}) {
        RunResult result = pc.Run([&] { MenuEntryAt(number); });
        EXPECT_TRUE(result.halted);
        EXPECT_EQ(result.exitCode, 201);
    }
}

TEST_F(MenuFileTest, LinesFollowTheLineRule) {
    // A long line keeps 255 characters, so a target beyond them is lost; an LF
    // alone does not end a line, and a last line without a line end is a line.
    disk.Write("lines.mnu", "SELECTION a" + std::string(250, ' ') + "lost\r\n" +
                                "SELECTION c d\nSELECTION e f\r\nSELECTION g h");
    Load("lines.mnu");
    EXPECT_EQ(Menu.entryCount, 3);
    EXPECT_EQ(Label(1), "a");
    EXPECT_EQ(Target(1), "");
    // The lone LF leaves "SELECTION c d" and "SELECTION e f" as one line. LF does not end a plain
    // token either, so the target runs on to the next blank, and the remaining "e f" is ignored.
    // That makes three entries, not four.
    EXPECT_EQ(Label(2), "c");
    EXPECT_EQ(Target(2), "d\nSELECTION");
    EXPECT_EQ(Label(3), "g");
    EXPECT_EQ(Target(3), "h");
}

TEST_F(MenuFileTest, ALongFileNameIsUsedUpToIts79thCharacter) {
    const std::string name(79, 'n');
    disk.WriteLines(name, "HEADLINE found\n");
    // The name given has 84 characters, and String80 alone would still keep the 80th, a "-", and
    // look for a file that is not there. The file is found because the name is cut one character
    // earlier.
    Load(name + "-more");
    EXPECT_EQ(Menu.headline.Str(), "found");
}

TEST_F(MenuFileTest, AMissingFileEndsTheProgramWithError2) {
    RunResult result = pc.Run([&] { Load("missing.mnu"); });
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.exitCode, 2);
    // rfind with start 0 can match at the very beginning alone, so this is a prefix test; the
    // address after "at" is left open.
    EXPECT_EQ(result.report.rfind("Runtime error 002 at ", 0), 0u) << result.report;
    disk.MakeFolder("folder.mnu");
    result = pc.Run([&] { Load("folder.mnu"); });
    // A folder under the menu's name gives access denied, 5, and not file not found, 2.
    EXPECT_EQ(result.exitCode, 5);
}

// The sample disk: every menu reachable from the main menu and the printer menu
// reads, its box fits the screen, and every file an entry names is there.
TEST(MenuSampleDisk, EveryMenuFitsAndEveryTargetExists) {
    const std::string folder = std::string(BREVINOR_SOURCE_DIR) + "/disk";
    HeadlessPc pc({.currentDirectory = folder});
    std::vector<std::string> toRead = {"brevinor.mnu", "brevinor.lpt"}, read;
    while (!toRead.empty()) {
        const std::string name = toRead.back();
        toRead.pop_back();
        // Menus may name each other or be named twice; without this check such a circle would keep
        // the loop running for ever.
        if (std::find(read.begin(), read.end(), name) != read.end()) continue;
        read.push_back(name);
        SCOPED_TRACE(name);
        int16_t column = 0, row = 0;
        RunResult run = pc.Run([&] { LoadMenu(String80(name), column, row); });
        // ASSERT ends the test here because after a halted load the checks below would judge
        // incomplete tables.
        ASSERT_FALSE(run.halted) << run.report;
        EXPECT_GT(Menu.entryCount, 0);
        EXPECT_GE(column, 1);
        EXPECT_GE(row, 1);
        EXPECT_LE(column + Menu.width + 4, 80);
        // With the smallest row, 1, this allows at most 19 entries, so a menu that fills all 20
        // slots cannot pass. In the same way column 1 allows a width of up to 75.
        EXPECT_LE(row + Menu.entryCount + 5, 25);
        for (int16_t i = 1; i <= Menu.entryCount; ++i) {
            const std::string target = MenuEntryAt(i).target.Str();
            // An empty target is valid, as it just leaves the menu. Checked as a file it would
            // name the folder itself and fail.
            if (target.empty()) continue;
            EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + target)) << target;
            // A leading "!" marks a text for the viewer, which has to exist but is not parsed as a
            // menu. Other targets are queued and loaded after this loop, since a load in the
            // middle would replace the entries being walked.
            if (target[0] != '!') toRead.push_back(target);
        }
    }
    EXPECT_GE(read.size(), 2u);
}

}  // namespace
