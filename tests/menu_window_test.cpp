// The menu window on the headless PC: the box, its shadow, the colours, the
// status line and the cursor, drawn from a real menu file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/text_console.h"
#include "menu/menu_file.h"
#include "menu/menu_window.h"
#include "pc/video.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"

namespace {

// '.' the screen beneath, 'b' brown on grey (border), 'k' black on grey
// (headline, selected entry, status), 'r' grey on red (other entries),
// 's' shadow, 'R' red on grey (bracketed status text), 'x' the scribble.
const std::map<uint8_t, char> kLegend = {{0x1F, '.'}, {0x76, 'b'}, {0x70, 'k'}, {0x47, 'r'},
                                         {0x10, 's'}, {0x74, 'R'}, {0x07, 'x'}};

// Every cell of the current video page set to one character and attribute.
void FillScreen(uint8_t c, uint8_t attribute) {
    uint8_t* memory = pc::TextVideoMemory();
    for (int cell = 0; cell < 2000; ++cell) {
        memory[cell * 2] = c;
        memory[cell * 2 + 1] = attribute;
    }
}

struct MenuWindowTest : ::testing::Test {
    DiskFolder disk;
    HeadlessPc pc;
    int16_t x = 0, y = 0;

    explicit MenuWindowTest(unsigned char videoMode = 3)
        : pc({.videoMode = videoMode, .currentDirectory = disk.Path()}) {
        StartConsole();
        FillScreen(250, 0x1F);  // middle dots, white on blue
    }
    void Draw(const std::string& lines, int16_t selected) {
        disk.WriteLines("test.mnu", lines);
        LoadMenu("test.mnu", x, y);
        DrawMenuFrame(x, y);
        DrawMenuEntries(x, y, selected);
    }
};

const char kThreeEntries[] =
    "HEADLINE \"Main menu\"\n"
    "SELECTION First a.mnu\n"
    "SELECTION \"Twenty characters ok\" !b.txt\n"
    "SELECTION Third\n"
    "POSITION 10 5\n";

TEST_F(MenuWindowTest, DrawsTheBoxOfWidth20CellByCell) {
    Draw(kThreeEntries, 2);
    EXPECT_EQ(pc.Text(4, 9, 13, 34), (Rows{
                                         "··························",
                                         "·╔════════════════════╗···",
                                         "·║Main menu           ║▓▓·",
                                         "·╠════════════════════╣▓▓·",
                                         "·║First               ║▓▓·",
                                         "·║Twenty characters ok║▓▓·",
                                         "·║Third               ║▓▓·",
                                         "·╚════════════════════╝▓▓·",
                                         "··▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓·",
                                         "··························",
                                     }));
    EXPECT_EQ(pc.Colours(4, 9, 13, 34, kLegend), (Rows{
                                                     "..........................",
                                                     ".bbbbbbbbbbbbbbbbbbbbbb...",
                                                     ".bkkkkkkkkkkkkkkkkkkkkbss.",
                                                     ".bbbbbbbbbbbbbbbbbbbbbbss.",
                                                     ".brrrrrrrrrrrrrrrrrrrrbss.",
                                                     ".bkkkkkkkkkkkkkkkkkkkkbss.",
                                                     ".brrrrrrrrrrrrrrrrrrrrbss.",
                                                     ".bbbbbbbbbbbbbbbbbbbbbbss.",
                                                     "..sssssssssssssssssssssss.",
                                                     "..........................",
                                                 }));
    // A menu without a status still clears row 25 to black on grey.
    EXPECT_EQ(pc.Colours(25, 1, 25, 80, kLegend), Rows{std::string(80, 'k')});
    EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{std::string(80, ' ')});
    EXPECT_EQ(pc.CursorColumn(), 11);
    EXPECT_EQ(pc.CursorRow(), 9);
    // The shadow window is left current: the box, two columns of shadow, and the
    // row below the bottom shadow.
    EXPECT_EQ(Window.left, 10);
    EXPECT_EQ(Window.top, 5);
    EXPECT_EQ(Window.right, 33);
    EXPECT_EQ(Window.bottom, 13);
}

TEST_F(MenuWindowTest, ABoxWithoutHeadlineHasABlankHeadlineRow) {
    Draw("SELECTION abc\nSELECTION de\n", 1);
    EXPECT_EQ(pc.Text(1, 1, 8, 8), (Rows{
                                       "╔═══╗···",
                                       "║   ║▓▓·",
                                       "╠═══╣▓▓·",
                                       "║abc║▓▓·",
                                       "║de ║▓▓·",
                                       "╚═══╝▓▓·",
                                       "·▓▓▓▓▓▓·",
                                       "········",
                                   }));
    EXPECT_EQ(pc.Colours(1, 1, 8, 8, kLegend), (Rows{
                                                   "bbbbb...",
                                                   "bkkkbss.",
                                                   "bbbbbss.",
                                                   "bkkkbss.",
                                                   "brrrbss.",
                                                   "bbbbbss.",
                                                   ".ssssss.",
                                                   "........",
                                               }));
}

TEST_F(MenuWindowTest, ABoxWithoutEntriesHasTheSeparatorOverTheBottomBorder) {
    Draw("HEADLINE Empty\nPOSITION 3 3\n", 1);
    EXPECT_EQ(pc.Text(2, 2, 8, 12), (Rows{
                                        "···········",
                                        "·╔═════╗···",
                                        "·║Empty║▓▓·",
                                        "·╠═════╣▓▓·",
                                        "·╚═════╝▓▓·",
                                        "··▓▓▓▓▓▓▓▓·",
                                        "···········",
                                    }));
    EXPECT_EQ(pc.Colours(2, 2, 8, 12, kLegend), (Rows{
                                                    "...........",
                                                    ".bbbbbbb...",
                                                    ".bkkkkkbss.",
                                                    ".bbbbbbbss.",
                                                    ".bbbbbbbss.",
                                                    "..ssssssss.",
                                                    "...........",
                                                }));
}

TEST_F(MenuWindowTest, LaterCallsRedrawOnlyTheEntryRowsAndTheBottomShadow) {
    Draw(kThreeEntries, 1);
    FillScreen('x', 0x07);
    DrawMenuEntries(x, y, 3);  // from the shadow window the first call left
    EXPECT_EQ(pc.Text(4, 9, 13, 34), (Rows{
                                         "xxxxxxxxxxxxxxxxxxxxxxxxxx",
                                         "xxxxxxxxxxxxxxxxxxxxxxxxxx",
                                         "xxxxxxxxxxxxxxxxxxxxxxxxxx",
                                         "xxxxxxxxxxxxxxxxxxxxxxxxxx",
                                         "x║First               ║▓▓x",
                                         "x║Twenty characters ok║▓▓x",
                                         "x║Third               ║▓▓x",
                                         "xxxxxxxxxxxxxxxxxxxxxxxxxx",
                                         "xx▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓x",
                                         "xxxxxxxxxxxxxxxxxxxxxxxxxx",
                                     }));
    EXPECT_EQ(pc.Colours(8, 10, 10, 33, kLegend), (Rows{
                                                      "brrrrrrrrrrrrrrrrrrrrbss",
                                                      "brrrrrrrrrrrrrrrrrrrrbss",
                                                      "bkkkkkkkkkkkkkkkkkkkkbss",
                                                  }));
    EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{std::string(80, 'x')});
    EXPECT_EQ(pc.CursorColumn(), 11);
    EXPECT_EQ(pc.CursorRow(), 10);
}

struct StatusCase {
    const char* name;
    const char* status;
    std::string text;    // columns 1 to 24 of row 25
    std::string colour;  // on a colour display
    std::string mono;    // on a monochrome display
};
const StatusCase kStatusCases[] = {
    {"bracketed words", "Press [Enter] or [Esc]", "Press Enter or Esc      ",
     "kkkkkkRRRRRkkkkRRRkkkkkk", "kkkkkkkkkkkkkkkkkkkkkkkk"},
    {"an unclosed bracket runs to the end of the text", "ab [open to the end",
     "ab open to the end      ", "kkkRRRRRRRRRRRRRRRkkkkkk", "kkkkkkkkkkkkkkkkkkkkkkkk"},
    {"brackets in odd places", "a]b[c[[d]]e[]f", "abcdef                  ",
     "kkRRkkkkkkkkkkkkkkkkkkkk", "kkkkkkkkkkkkkkkkkkkkkkkk"},
};

struct MenuWindowMonochromeTest : MenuWindowTest {
    MenuWindowMonochromeTest() : MenuWindowTest(7) {}
};

TEST_F(MenuWindowTest, StatusBracketsAreRedOnAColourDisplay) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        Draw(std::string("STATUS \"") + c.status + "\"\nSELECTION a\nPOSITION 30 5\n", 1);
        EXPECT_EQ(pc.Text(25, 1, 25, 24), Rows{c.text});
        EXPECT_EQ(pc.Colours(25, 1, 25, 24, kLegend), Rows{c.colour});
        EXPECT_EQ(pc.Colours(25, 25, 25, 80, kLegend), Rows{std::string(56, 'k')});
    }
}

TEST_F(MenuWindowMonochromeTest, StatusBracketsAreBlackOnAMonochromeDisplay) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        Draw(std::string("STATUS \"") + c.status + "\"\nSELECTION a\nPOSITION 30 5\n", 1);
        EXPECT_EQ(pc.Text(25, 1, 25, 24), Rows{c.text});
        EXPECT_EQ(pc.Colours(25, 1, 25, 24, kLegend), Rows{c.mono});
    }
    // The box keeps its colours on a monochrome display too.
    EXPECT_EQ(pc.Colours(5, 30, 5, 32, kLegend), Rows{"bbb"});
}

// A status of many characters: "1234567890" repeated and cut to the count.
std::string Digits(int count) {
    std::string digits;
    while (static_cast<int>(digits.size()) < count) digits += "1234567890";
    return digits.substr(0, count);
}

// Statuses that reach the last column of row 25. A menu file gives at most 80
// characters of status, brackets included, but the tables hold 255, so the
// fixture puts the status straight into them.
struct FullRowCase {
    const char* name;
    std::string status;
    std::string text;    // row 25
    std::string colour;  // on a colour display
    std::string mono;    // on a monochrome display
};
const std::string kBlackRow(80, 'k');
const FullRowCase kFullRowCases[] = {
    {"80 characters fill the row", Digits(80), Digits(80), kBlackRow, kBlackRow},
    {"a bracketed word ends in the last column", Digits(75) + "[Enter]", Digits(75) + "Enter",
     std::string(75, 'k') + "RRRRR", kBlackRow},
    {"the word closes before the last column", Digits(74) + "[Enter]x", Digits(74) + "Enterx",
     std::string(74, 'k') + "RRRRRk", kBlackRow},
    {"brackets after the 80th change nothing", Digits(80) + "[]", Digits(80), kBlackRow, kBlackRow},
    {"characters beyond the 80th are not shown", Digits(85), Digits(80), kBlackRow, kBlackRow},
    {"79 characters leave the last column blank", Digits(79), Digits(79) + " ", kBlackRow,
     kBlackRow},
};

struct StatusRowTest : MenuWindowTest {
    explicit StatusRowTest(unsigned char videoMode = 3) : MenuWindowTest(videoMode) {}
    void DrawWithStatus(const std::string& status) {
        FillScreen(250, 0x1F);
        disk.WriteLines("test.mnu", "SELECTION a\nPOSITION 30 5\n");
        LoadMenu("test.mnu", x, y);
        Menu.status.Assign(status);
        DrawMenuFrame(x, y);
        DrawMenuEntries(x, y, 1);
    }
    // Nothing above row 25 moved: the screen did not scroll.
    void ExpectTheScreenInPlace() {
        std::string dots;
        for (int i = 0; i < 80; ++i) dots += "·";
        EXPECT_EQ(pc.Text(1, 1, 1, 80), Rows{dots});
        EXPECT_EQ(pc.Colours(1, 1, 4, 80, kLegend), Rows(4, std::string(80, '.')));
        EXPECT_EQ(pc.Text(5, 30, 5, 32), Rows{"╔═╗"});
        EXPECT_EQ(pc.Text(24, 1, 24, 80), Rows{dots});
    }
};
struct StatusRowMonochromeTest : StatusRowTest {
    StatusRowMonochromeTest() : StatusRowTest(7) {}
};

TEST_F(StatusRowTest, ShowsAll80CharactersWithoutScrollingOnAColourDisplay) {
    for (const FullRowCase& c : kFullRowCases) {
        SCOPED_TRACE(c.name);
        DrawWithStatus(c.status);
        EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{c.text});
        EXPECT_EQ(pc.Colours(25, 1, 25, 80, kLegend), Rows{c.colour});
        ExpectTheScreenInPlace();
    }
}

TEST_F(StatusRowMonochromeTest, ShowsAll80CharactersWithoutScrollingOnAMonochromeDisplay) {
    for (const FullRowCase& c : kFullRowCases) {
        SCOPED_TRACE(c.name);
        DrawWithStatus(c.status);
        EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{c.text});
        EXPECT_EQ(pc.Colours(25, 1, 25, 80, kLegend), Rows{c.mono});
        ExpectTheScreenInPlace();
    }
}

TEST_F(MenuWindowTest, AStatusOf80CharactersFromTheMenuFileFillsRow25) {
    Draw("STATUS \"" + Digits(80) + "\"\nSELECTION a\nPOSITION 30 5\n", 1);
    EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{Digits(80)});
    EXPECT_EQ(pc.Colours(25, 1, 25, 80, kLegend), Rows{kBlackRow});
    EXPECT_EQ(pc.Text(5, 30, 5, 32), Rows{"╔═╗"});
}

}  // namespace

// A box one row too tall for the screen at its row, its columns inside it: every
// window of the box leaves the screen, so the console keeps the screen window of
// the status line, and the whole box is drawn in it, out of shape.
TEST_F(MenuWindowTest, ABoxOneRowPastTheScreenIsDrawnInTheScreenWindow) {
    Draw(
        "HEADLINE Menu\nSELECTION One\nSELECTION Two\nSELECTION Three\nSTATUS \"[Esc]\"\n"
        "POSITION 10 20\n",
        1);
    // Rows of 80 cells: the text given, then the filler to the right edge.
    auto row80 = [](std::string cells, char filler) {
        size_t glyphs = 0;
        for (unsigned char c : cells) glyphs += (c & 0xC0) != 0x80;
        return cells + std::string(80 - glyphs, filler);
    };
    // The fill clears the whole screen red, the status line with it; the
    // separator follows the headline on row 2, since the screen window does not
    // wrap after the shadow; the entry rows, the bottom border and its shadow
    // are on the rows the box window would have given them.
    Rows text = {row80("╔═════╗", ' '),   row80("║Menu ║▓▓╠═════╣▓▓", ' '), row80("", ' '),
                 row80("║One  ║▓▓", ' '), row80("║Two  ║▓▓", ' '),          row80("║Three║▓▓", ' '),
                 row80("╚═════╝▓▓", ' '), row80(" ▓▓▓▓▓▓▓▓", ' ')};
    Rows colours = {row80("bbbbbbb", 'r'),   row80("bkkkkkbssbbbbbbbss", 'r'),
                    row80("", 'r'),          row80("bkkkkkbss", 'r'),
                    row80("brrrrrbss", 'r'), row80("brrrrrbss", 'r'),
                    row80("bbbbbbbss", 'r'), row80("rssssssss", 'r')};
    while (text.size() < 25) text.push_back(row80("", ' '));
    while (colours.size() < 25) colours.push_back(row80("", 'r'));
    EXPECT_EQ(pc.Text(1, 1, 25, 80), text);
    EXPECT_EQ(pc.Colours(1, 1, 25, 80, kLegend), colours);
    EXPECT_EQ(pc.CursorColumn(), 2);  // on entry 1, as the screen window places it
    EXPECT_EQ(pc.CursorRow(), 4);
}
