// The text viewer on the headless PC with real text files: the opening screen,
// the key table, the scroll bar, long lines, and what the viewer leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "console/text_colours.h"
#include "console/text_console.h"
#include "pc/dos_files.h"
#include "pc/heap.h"
#include "pc/video.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"
#include "viewer/viewer_screen.h"

namespace {

// 'w' white on blue (the text), 'W' blinking white on blue, 'y' yellow on blue,
// 'k' black on grey, 'g' white on grey, 'r' red on grey (key names), 'b' blue on
// grey (the scroll bar), '.' the screen beneath.
const std::map<uint8_t, char> kLegend = {{0x1F, 'w'}, {0x9F, 'W'}, {0x1E, 'y'}, {0x70, 'k'},
                                         {0x7F, 'g'}, {0x74, 'r'}, {0x71, 'b'}, {0x07, '.'}};

constexpr uint8_t kThumb = 4, kUpTriangle = 30, kDownTriangle = 31, kTrack = 177;

const char kPrinterMenu[] =
    "HEADLINE \"Print the text on\"\n"
    "SELECTION \"LPT1, then a form feed\"\n"
    "SELECTION \"LPT2, then a form feed\"\n"
    "SELECTION \"LPT3, then a form feed\"\n"
    "SELECTION \"----------------------\"\n"
    "SELECTION \"LPT1\"\n"
    "SELECTION \"LPT2\"\n"
    "SELECTION \"LPT3\"\n"
    "POSITION 25 5\n";

// The text of a document of `lines` lines, the two end lines included: lines
// "line 1", "line 2", ... Each carries a BEL (7) at its end when `bells`: the
// console sounds it without taking a cell, so every line the viewer draws
// counts one beep, and the beeps between two key waits are the key's own beep
// and the lines drawn.
std::string DocumentText(int lines, bool bells = false) {
    std::string text;
    for (int i = 1; i <= lines - 2; ++i)
        text += "line " + std::to_string(i) + (bells ? "\a" : "") + "\r\n";
    return text;
}

std::string Pad(std::string text, size_t width, char fill = ' ') {
    text.resize(width, fill);
    return text;
}

// Starts the console and the colours as the program does, then runs the viewer.
void StartAndView(const char* name) {
    StartConsole();
    VideoMemoryOutput = true;
    NormalColor = 15;
    HighlightColor = 14;
    if (pc::VideoMode() == pc::kMonochromeTextMode) {
        NormalColor = 7;
        HighlightColor = 15;
    }
    ViewText(name);
}

struct ViewerTest : ::testing::Test {
    DiskFolder disk;

    ViewerTest() { disk.WriteLines("brevinor.lpt", kPrinterMenu); }
    pc::MachineSettings Settings(unsigned char videoMode = 3) const {
        return {.videoMode = videoMode, .currentDirectory = disk.Path()};
    }
    // Views the text with the keys, then Esc.
    RunResult View(HeadlessPc& pc, std::vector<Key> keys, const char* name = "!text.txt") {
        keys.push_back(kEscKey);
        pc.Keys(keys);
        return pc.Run([&] { StartAndView(name); });
    }
};

// The number on row 1 of the text window ("line 17" -> 17); 0 for another row.
int TopOf(const pc::ScreenPicture& picture) {
    std::string row = PictureText(picture, 1, 1, 1, 79)[0];
    if (!row.starts_with("line ")) return 0;
    return std::stoi(row.substr(5));
}

uint8_t CellOf(const pc::ScreenPicture& picture, int column, int row) {
    return picture.cells[((row - 1) * 80 + column - 1) * 2];
}

// The rows of the scroll bar that hold the thumb.
std::vector<int> ThumbRows(const pc::ScreenPicture& picture) {
    std::vector<int> rows;
    for (int row = 1; row <= 25; ++row)
        if (CellOf(picture, 80, row) == kThumb) rows.push_back(row);
    return rows;
}

// Rows 1 to 24 of the text window as they show lines top to top + 23 of a
// document of n lines made by DocumentText.
Rows ExpectedRows(int top, int n) {
    Rows rows;
    for (int line = top; line < top + 24; ++line) {
        std::string text = line <= n - 2 ? "line " + std::to_string(line)
                           : line == n   ? ".End of Text."
                                         : "";
        rows.push_back(Pad(text, 79));
    }
    return rows;
}

Rows TextWindow(const pc::ScreenPicture& picture) { return PictureText(picture, 1, 1, 24, 79); }

// The whole picture as rows of colour letters by the legend; others are '?'.
Rows PictureColours(const pc::ScreenPicture& picture, const std::map<uint8_t, char>& legend) {
    Rows rows;
    for (int row = 1; row <= 25; ++row) {
        std::string line;
        for (int column = 1; column <= 80; ++column) {
            auto found = legend.find(picture.cells[((row - 1) * 80 + column - 1) * 2 + 1]);
            line += found == legend.end() ? '?' : found->second;
        }
        rows.push_back(line);
    }
    return rows;
}

const std::string kKeyHelp = "F1:Print; Esc:Exit; ▲,▼,PgUp,PgDn,Home,End:View text";

TEST_F(ViewerTest, OpensWithTheKeyHelpLineTheTextAndTheScrollBar) {
    disk.WriteLines("!text.txt",
                    "{Brevinor} shows this text first.\n"
                    "\n"
                    "Keys: [F1] prints.\n");
    HeadlessPc pc(Settings());
    ASSERT_FALSE(View(pc, {}).halted);
    const pc::ScreenPicture& shown = pc.Pictures().at(0);
    Rows text = PictureText(shown, 1, 1, 25, 80);
    EXPECT_EQ(text[0], Pad("Brevinor shows this text first.", 79) + "♦");
    EXPECT_EQ(text[1], Pad("", 79) + "▒");
    EXPECT_EQ(text[2], Pad("Keys: F1 prints.", 79) + "▒");
    EXPECT_EQ(text[3], Pad("", 79) + "▒");
    EXPECT_EQ(text[4], Pad(".End of Text.", 79) + "▒");
    for (int row = 6; row <= 24; ++row) EXPECT_EQ(text[row - 1], Pad("", 79) + "▒") << row;
    EXPECT_EQ(text[24], kKeyHelp + std::string(28, ' '));

    Rows colours = PictureColours(shown, kLegend);
    EXPECT_EQ(colours[0], Pad("yyyyyyyy", 79, 'w') + "b");
    EXPECT_EQ(colours[2], Pad("wwwwwwkkwwwwwwww", 79, 'w') + "b");
    EXPECT_EQ(colours[4], Pad("W" + std::string(11, 'w') + "W", 79, 'w') + "b");
    for (int row : {2, 4, 6, 24}) EXPECT_EQ(colours[row - 1], Pad("", 79, 'w') + "b") << row;
    EXPECT_EQ(colours[24], Pad("rr" + std::string(8, 'k') + "rrr" + std::string(7, 'k') +
                                   std::string(22, 'r') + std::string(10, 'k'),
                               80, 'k'));
    EXPECT_EQ(shown.cursorDx, 24 << 8);  // column 1 of row 25
}

TEST_F(ViewerTest, OnAMonochromeDisplayTheKeyHelpLineIsAllBlackOnGrey) {
    disk.WriteLines("!text.txt", "{lit} plain\n");
    HeadlessPc pc(Settings(7));
    ASSERT_FALSE(View(pc, {}).halted);
    Rows colours =
        PictureColours(pc.Pictures().at(0), {{0x17, 'n'}, {0x1F, 'h'}, {0x70, 'k'}, {0x71, 'b'}});
    EXPECT_EQ(colours[24], Pad("", 80, 'k'));
    EXPECT_EQ(colours[0], Pad("hhhnnnnnn", 79, 'n') + "b");
    EXPECT_EQ(PictureText(pc.Pictures().at(0), 25, 1, 25, 52)[0], kKeyHelp);
}

// What the viewer drew for one key: nothing, the one line that came into view,
// or the whole text window.
enum class Drawn { Nothing, OneLine, Window };

struct KeyCase {
    const char* name;
    int startTop;           // reached with PgDn and Down before the keys
    std::vector<Key> keys;  // the keys checked; F1 is followed by the printer menu's Esc
    int top;                // top afterwards
    bool beep;
    Drawn drawn;
};

// PgDn and Down from top 1 to the given top of the 100-line document.
std::vector<Key> KeysToTop(int top) {
    std::vector<Key> keys;
    for (int i = 0; i < (top - 1) / 24; ++i) keys.push_back(kPgDnKey);
    for (int i = 0; i < (top - 1) % 24; ++i) keys.push_back(kDownKey);
    return keys;
}

// Lines of the document of 100 lines, between first and last, that carry a BEL.
int Bells(int first, int last) {
    int count = 0;
    for (int line = first; line <= last; ++line) count += line >= 1 && line <= 98 ? 1 : 0;
    return count;
}

TEST_F(ViewerTest, TheKeyTableOnADocumentOf100Lines) {
    disk.Write("!text.txt", DocumentText(100, true));
    const KeyCase cases[] = {
        {"Home at top 1 neither beeps nor redraws", 1, {kHomeKey}, 1, false, Drawn::Nothing},
        {"Home from top 50", 50, {kHomeKey}, 1, false, Drawn::Window},
        {"PgUp at top 1 beeps and leaves the window", 1, {kPgUpKey}, 1, true, Drawn::Nothing},
        {"PgUp from top 20 goes to 1", 20, {kPgUpKey}, 1, false, Drawn::Window},
        {"PgUp from top 25 goes to 1", 25, {kPgUpKey}, 1, false, Drawn::Window},
        {"PgUp from top 50 goes to 26", 50, {kPgUpKey}, 26, false, Drawn::Window},
        {"Up at top 1 beeps", 1, {kUpKey}, 1, true, Drawn::Nothing},
        {"Up at top 5 draws only line 4", 5, {kUpKey}, 4, false, Drawn::OneLine},
        {"Down at top 1 draws only line 25", 1, {kDownKey}, 2, false, Drawn::OneLine},
        {"Down at top 76 draws the end line", 76, {kDownKey}, 77, false, Drawn::OneLine},
        {"Down at top 77 beeps and changes nothing", 77, {kDownKey}, 77, true, Drawn::Nothing},
        {"End from top 1 sets 77", 1, {kEndKey}, 77, false, Drawn::Window},
        {"End at top 77 redraws without a beep", 77, {kEndKey}, 77, false, Drawn::Window},
        {"PgDn from top 1 goes to 25", 1, {kPgDnKey}, 25, false, Drawn::Window},
        {"PgDn from top 50 goes to 74", 50, {kPgDnKey}, 74, false, Drawn::Window},
        {"PgDn from top 60 goes to 77, not 84", 60, {kPgDnKey}, 77, false, Drawn::Window},
        {"PgDn at top 77 beeps and leaves the window", 77, {kPgDnKey}, 77, true, Drawn::Nothing},
        {"F1 and Esc in the printer menu leave the window",
         30,
         {kF1Key, kEscKey},
         30,
         false,
         Drawn::Nothing},
        {"F2 beeps and redraws", 30, {kF2Key}, 30, true, Drawn::Window},
        {"a plain letter redraws without a beep", 30, {Key::Byte('x')}, 30, false, Drawn::Window},
        {"Enter is a plain key too", 30, {kEnterKey}, 30, false, Drawn::Window},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessPc pc(Settings());
        std::vector<Key> keys = KeysToTop(c.startTop);
        size_t checked = keys.size();
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        RunResult result = View(pc, keys);
        ASSERT_FALSE(result.halted) << result.report;
        const pc::ScreenPicture& before = pc.Pictures().at(checked);
        const pc::ScreenPicture& after = pc.Pictures().at(checked + c.keys.size());
        ASSERT_EQ(TopOf(before), c.startTop);
        EXPECT_EQ(TextWindow(after), ExpectedRows(c.top, 100));

        int drawnBells = 0;
        switch (c.drawn) {
        case Drawn::Nothing: EXPECT_EQ(TextWindow(after), TextWindow(before)); break;
        case Drawn::OneLine:
            // Only the line that came into view; the others moved with the
            // console's line insert or delete.
            drawnBells = c.top < c.startTop ? Bells(c.top, c.top) : Bells(c.top + 23, c.top + 23);
            break;
        case Drawn::Window: drawnBells = Bells(c.top, c.top + 23); break;
        }
        EXPECT_EQ(after.beepsBefore - before.beepsBefore, (c.beep ? 1 : 0) + drawnBells);
        EXPECT_EQ(after.cursorDx, 24 << 8);
    }
}

TEST_F(ViewerTest, UpAtTop5MovesTheRowsAndDrawsTheBarForTop4) {
    std::string text = DocumentText(100);
    disk.Write("!text.txt", "[grey\r\n" + text.substr(text.find("line 2")));
    HeadlessPc pc(Settings());
    std::vector<Key> keys = KeysToTop(5);
    keys.push_back(kUpKey);
    ASSERT_FALSE(View(pc, keys).halted);
    const pc::ScreenPicture& before = pc.Pictures().at(keys.size() - 1);
    const pc::ScreenPicture& after = pc.Pictures().at(keys.size());
    Rows beforeRows = TextWindow(before), afterRows = TextWindow(after);
    EXPECT_EQ(afterRows[0], Pad("line 4", 79));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(afterRows[row - 1], beforeRows[row - 2]) << row;
    // Line 4 is drawn alone, so it starts on blue although line 1 left "[" open;
    // the rows below keep the grey of the redraw that drew them.
    Rows colours = PictureColours(after, kLegend);
    EXPECT_EQ(colours[0].substr(0, 6), "wwwwww");
    EXPECT_EQ(colours[1].substr(0, 6), "gggggg");
    EXPECT_EQ(ThumbRows(after), std::vector<int>{2});  // (22 * 4) div 77 + 1
    EXPECT_EQ(CellOf(after, 80, 1), kUpTriangle);
    EXPECT_EQ(CellOf(after, 80, 24), kDownTriangle);
}

TEST_F(ViewerTest, ShortDocumentsNeverScroll) {
    struct ShortCase {
        int lines;
        const char* name;
    };
    for (ShortCase s : {ShortCase{24, "24 lines fill the window"},
                        {23, "23 lines leave row 24 blank"},
                        {22, "22 lines"},
                        {2, "an empty text"}}) {
        SCOPED_TRACE(s.name);
        disk.Write("!text.txt", DocumentText(s.lines, true));
        struct ShortKey {
            Key key;
            bool beep;
            bool redraw;
        };
        const ShortKey keys[] = {{kUpKey, true, false},   {kDownKey, true, false},
                                 {kPgUpKey, true, false}, {kPgDnKey, true, false},
                                 {kEndKey, true, true},   {kHomeKey, false, false}};
        HeadlessPc pc(Settings());
        std::vector<Key> script;
        for (const ShortKey& k : keys) script.push_back(k.key);
        ASSERT_FALSE(View(pc, script).halted);
        for (size_t i = 0; i < std::size(keys); ++i) {
            SCOPED_TRACE(i);
            const pc::ScreenPicture& before = pc.Pictures().at(i);
            const pc::ScreenPicture& after = pc.Pictures().at(i + 1);
            EXPECT_EQ(TextWindow(after), ExpectedRows(1, s.lines));
            int redrawBells = keys[i].redraw ? s.lines - 2 : 0;
            EXPECT_EQ(after.beepsBefore - before.beepsBefore, (keys[i].beep ? 1 : 0) + redrawBells);
            EXPECT_NE(CellOf(after, 80, 1), kUpTriangle);
            EXPECT_NE(CellOf(after, 80, 24), kDownTriangle);
        }
    }
}

TEST_F(ViewerTest, TheThumbFollowsTopByTheSixteenBitFormula) {
    struct ThumbCase {
        int lines;
        int top;
        int row;
    };
    const ThumbCase cases[] = {
        {100, 1, 1}, {100, 3, 1},  {100, 4, 2},  {100, 6, 2},     {100, 7, 3},      {100, 77, 23},
        {30, 1, 4},  {30, 2, 7},   {30, 7, 23},  {25, 2, 23},     {24, 1, 23},      {23, 1, 1},
        {22, 1, 1},  {1000, 1, 1}, {1000, 2, 1}, {1000, 977, 23}, {1023, 1000, 23},
    };
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines at top " + std::to_string(c.top));
        disk.Write("!text.txt", DocumentText(c.lines));
        HeadlessPc pc(Settings());
        // Down from the first page, or Up from the last, whichever is shorter.
        std::vector<Key> keys;
        int lastTop = std::max(1, c.lines - 23);
        if (c.top - 1 <= lastTop - c.top) {
            keys.assign(c.top - 1, kDownKey);
        } else {
            keys.push_back(kEndKey);
            keys.insert(keys.end(), lastTop - c.top, kUpKey);
        }
        ASSERT_FALSE(View(pc, keys).halted);
        const pc::ScreenPicture& seen = pc.Pictures().back();
        ASSERT_EQ(TextWindow(seen), ExpectedRows(c.top, c.lines));
        EXPECT_EQ(ThumbRows(seen), std::vector<int>{c.row});
        bool above = c.top != 1, below = c.top + 23 < c.lines;
        for (int row = 1; row <= 24; ++row) {
            uint8_t cell = CellOf(seen, 80, row);
            uint8_t expected = row == c.row         ? kThumb
                               : row == 1 && above  ? kUpTriangle
                               : row == 24 && below ? kDownTriangle
                                                    : kTrack;
            EXPECT_EQ(cell, expected) << "row " << row;
        }
        EXPECT_EQ(PictureColours(seen, kLegend)[c.row - 1][79], 'b');
    }
}

TEST_F(ViewerTest, LinesOf79And80CharactersTakeOneRowEach) {
    std::string text;
    for (int i = 1; i <= 48; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", i);
        text += Pad(number, i % 2 ? 80 : 79, i % 2 ? 'e' : 'n') + "\r\n";
    }
    disk.Write("!text.txt", text);  // 50 lines
    HeadlessPc pc(Settings());
    ASSERT_FALSE(View(pc, {kDownKey, kDownKey, kUpKey, kEndKey, kUpKey, kPgUpKey}).halted);
    const int tops[] = {1, 2, 3, 2, 27, 26, 2};
    for (size_t i = 0; i < std::size(tops); ++i) {
        SCOPED_TRACE(i);
        const pc::ScreenPicture& seen = pc.Pictures().at(i);
        Rows rows = TextWindow(seen);
        for (int row = 1; row <= 24; ++row) {
            int line = tops[i] + row - 1;
            char number[16];
            std::snprintf(number, sizeof number, "%02d", line);
            std::string expected = line <= 48   ? Pad(number, 79, line % 2 ? 'e' : 'n')
                                   : line == 50 ? Pad(".End of Text.", 79)
                                                : Pad("", 79);
            EXPECT_EQ(rows[row - 1], expected) << "row " << row;
        }
        for (int row = 1; row <= 24; ++row) {
            uint8_t cell = CellOf(seen, 80, row);
            EXPECT_TRUE(cell == kTrack || cell == kThumb || cell == kUpTriangle ||
                        cell == kDownTriangle)
                << "row " << row << " column 80 holds " << int(cell);
        }
    }
}

TEST_F(ViewerTest, EscPutsBackTheScreenAndTheCursorAndGivesBackTheHeap) {
    disk.Write("!text.txt", DocumentText(40));
    HeadlessPc pc(Settings());
    for (int i = 0; i < 4000; i += 2) {
        pc::TextVideoMemory()[i] = static_cast<uint8_t>('a' + i % 26);
        pc::TextVideoMemory()[i + 1] = static_cast<uint8_t>(i % 256);
    }
    std::vector<uint8_t> screen(pc::TextVideoMemory(), pc::TextVideoMemory() + 4096);
    pc::SetCursorPosition((6 << 8) | 32);  // column 33, row 7
    size_t heapUsed = pc::HeapBytesUsed();
    pc.Keys({kDownKey, kPgDnKey, kEscKey});
    RunResult result = pc.Run([] {
        StartAndView("!text.txt");
        // The viewer leaves its text window and its colours current.
        EXPECT_EQ(Window.left, 1);
        EXPECT_EQ(Window.top, 1);
        EXPECT_EQ(Window.right, 79);
        EXPECT_EQ(Window.bottom, 24);
        EXPECT_EQ(CurrentAttribute, 0x1F);
    });
    ASSERT_FALSE(result.halted) << result.report;
    EXPECT_EQ(pc.KeyWaits(), 3);
    EXPECT_EQ(std::vector<uint8_t>(pc::TextVideoMemory(), pc::TextVideoMemory() + 4096), screen);
    EXPECT_EQ(pc.CursorColumn(), 33);
    EXPECT_EQ(pc.CursorRow(), 7);
    EXPECT_EQ(pc::HeapBytesUsed(), heapUsed);
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

TEST_F(ViewerTest, AnExtendedKeyWithScanCode27BeepsAndLeaves) {
    disk.Write("!text.txt", DocumentText(40, true));
    HeadlessPc pc(Settings());
    pc.Keys({Key::Extended(27)});
    RunResult result = pc.Run([] { StartAndView("!text.txt"); });
    ASSERT_FALSE(result.halted) << result.report;
    EXPECT_EQ(pc.KeyWaits(), 1);
    EXPECT_EQ(pc.Beeps() - pc.Pictures().at(0).beepsBefore, 1);
    EXPECT_EQ(pc.Text(1, 1, 1, 6), Rows{"      "});  // the screen found is back
}

TEST_F(ViewerTest, AMissingTextHaltsWith2AfterTheKeyHelpLineIsDrawn) {
    HeadlessPc pc(Settings());
    RunResult result = pc.Run([] { StartAndView("!missing.txt"); });
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.report.starts_with("Runtime error 002 at ")) << result.report;
    EXPECT_EQ(pc.KeyWaits(), 0);
    EXPECT_EQ(pc.Text(25, 1, 25, 52), Rows{kKeyHelp});
    // The text window is cleared on blue; column 80 is still the screen found.
    EXPECT_EQ(pc.Text(1, 1, 24, 80), Rows(24, Pad("", 80)));
    Rows colours = pc.Colours(1, 1, 24, 80, {{0x10, 'B'}, {0x07, '.'}});
    EXPECT_EQ(colours, Rows(24, Pad("", 79, 'B') + "."));
}

TEST_F(ViewerTest, TheThreeBlocksNeedTheirSizesOfHeapBeforeAnythingIsDrawn) {
    disk.Write("!text.txt", DocumentText(30));
    // The heap takes whole granules of 8 bytes: the buffer's 24001 take 24008.
    const size_t needed = 8192 + 24008 + 2048;
    for (size_t heap : {needed, needed - 1, size_t(8192 + 24007), size_t(8191)}) {
        SCOPED_TRACE(heap);
        HeadlessPc pc({.heapBytes = heap, .currentDirectory = disk.Path()});
        pc.Keys({kEscKey});
        RunResult result = pc.Run([] { StartAndView("!text.txt"); });
        if (heap == needed) {
            EXPECT_FALSE(result.halted) << result.report;
        } else {
            EXPECT_EQ(result.exitCode, 203);
            EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{Pad("", 80)});  // nothing drawn
            EXPECT_EQ(pc.AttributeAt(1, 25), 0x07);
        }
    }
}

}  // namespace
