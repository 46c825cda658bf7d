// How the terminal backend shows cells: PC colours as ANSI colours, the
// monochrome adapter's reading of an attribute, line drawing where the locale
// has no glyph, and which cells are handed to the terminal after a change.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "terminal/shown_cells.h"
#include "terminal/terminal_cells.h"

namespace {

using pc::CellLook;
using pc::LookOfAttribute;
using pc::TerminalColours;

// Takes the 16 PC colours through both palette sizes. The two numberings have the bits for red and
// blue exchanged: blue 1 becomes 4, red 4 becomes 1 and cyan 3 becomes 6, while green 2 and
// magenta 5 stay. The bright half lies 8 higher with sixteen colours; with eight it falls back to
// the dark colour in bold, so light blue 9 is either 12 or a bold 4.
TEST(TerminalColour, PcColoursBecomeAnsiColours) {
    const struct {
        const char* name;
        int pcColour, ansi16, ansi8;
        bool bold8;
    } colours[] = {
        {"black", 0, 0, 0, false},        {"blue", 1, 4, 4, false},
        {"green", 2, 2, 2, false},        {"cyan", 3, 6, 6, false},
        {"red", 4, 1, 1, false},          {"magenta", 5, 5, 5, false},
        {"brown", 6, 3, 3, false},        {"light grey", 7, 7, 7, false},
        {"dark grey", 8, 8, 0, true},     {"light blue", 9, 12, 4, true},
        {"light green", 10, 10, 2, true}, {"light cyan", 11, 14, 6, true},
        {"light red", 12, 9, 1, true},    {"light magenta", 13, 13, 5, true},
        {"yellow", 14, 11, 3, true},      {"white", 15, 15, 7, true},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.name);
        // On a background other than itself, so that it shows.
        int background = c.pcColour == 0 ? 1 : 0;
        // The foreground fills the low four bits and the background starts at bit 4: black on blue
        // is 0x10, yellow on black 0x0E.
        uint8_t attribute = static_cast<uint8_t>(c.pcColour | background << 4);
        CellLook sixteen = LookOfAttribute(attribute, false, TerminalColours::Sixteen);
        EXPECT_EQ(sixteen.foreground, c.ansi16);
        EXPECT_FALSE(sixteen.bold);
        CellLook eight = LookOfAttribute(attribute, false, TerminalColours::Eight);
        EXPECT_EQ(eight.foreground, c.ansi8);
        EXPECT_EQ(eight.bold, c.bold8);
        // Colours 8 to 15 cannot be a background, because bit 7 of the attribute means blink.
        // Below 8 the ansi8 and ansi16 columns agree, so either could be compared here.
        if (c.pcColour < 8) {
            // The background takes the same colours from bits 4 to 6.
            int foreground = c.pcColour ? 0 : 7;
            CellLook behind = LookOfAttribute(static_cast<uint8_t>(c.pcColour << 4 | foreground),
                                              false, TerminalColours::Sixteen);
            EXPECT_EQ(behind.background, c.ansi8);
        }
    }
}

// Compares whole looks. The values in braces are foreground, background, bold, blink, reverse,
// underline and finally the mark for a cell whose glyph does not show; those left out keep their
// defaults. For 0x9F, bit 7 gives blink, the 1 in bits 4 to 6 gives background 4 and the low F
// gives foreground 15.
TEST(TerminalColour, ColourAttributeCases) {
    const struct {
        const char* name;
        uint8_t attribute;
        CellLook look;
    } cases[] = {
        {"white on blue, the title screen", 0x1F, {15, 4}},
        {"bit 7 is blink, not background", 0x9F, {15, 4, false, true}},
        {"blink over grey", 0xF0, {0, 7, false, true}},
        {"a colour on itself shows nothing", 0x11, {7, 4, false, false, false, false, true}},
        {"grey on grey shows nothing, in black", 0x77, {0, 7, false, false, false, false, true}},
        {"bright on its own dark colour shows", 0x19, {12, 4}},
        {"shadow cell: black on blue", 0x10, {0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where both colours are the same, the look has to carry a different foreground besides
        // the mark: 0x11 gives 7 on 4, and 0x77, already grey, gives 0 on 7.
        EXPECT_EQ(LookOfAttribute(c.attribute, false, TerminalColours::Sixteen), c.look);
    }
}

// Goes through all 256 attributes for each palette. Two colour combinations with one pair number
// would show one of them in the other's colours, and a number beyond the limit would be no pair of
// the terminal. The enum value serves as the number of colours, which makes the limit 64 for
// Eight.
TEST(TerminalColour, EveryColourLookHasItsOwnPairWithinTheTerminalsPairs) {
    for (TerminalColours colours : {TerminalColours::Eight, TerminalColours::Sixteen}) {
        SCOPED_TRACE(static_cast<int>(colours));
        std::set<std::pair<int, int>> seen;
        std::set<int> pairs;
        for (int attribute = 0; attribute < 256; ++attribute) {
            CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), false, colours);
            int pair = pc::ColourPairOf(look, colours);
            EXPECT_GE(pair, 0);
            EXPECT_LT(pair, 8 * static_cast<int>(colours));  // 64 pairs do for eight colours
            // Only a combination not met before has to bring a new pair number. Attributes that
            // differ in blink alone, such as 0x1F and 0x9F, share their colours and may share the
            // pair.
            if (seen.insert({look.foreground, look.background}).second) {
                EXPECT_TRUE(pairs.insert(pair).second) << "pair " << pair << " shared";
            }
        }
    }
}

// On the monochrome adapter an attribute selects a style, not colours: 0x01 underlines, 0x70
// reverses, 0x00 shows nothing, and the other mixtures read as normal text. Bit 3 adds intensity
// and bit 7 blink, so 0x1F is intense normal text and 0xF0 blinking reverse. The palette argument
// must make no difference, which is why Sixteen is passed and -1 is still expected.
TEST(TerminalColour, MonochromeReadsAttributesAsTheAdapterDoes) {
    const struct {
        const char* name;
        uint8_t attribute;
        CellLook look;  // colours stay the terminal's own
    } cases[] = {
        {"normal", 0x07, {-1, -1}},
        {"intense", 0x0F, {-1, -1, true}},
        {"reverse video", 0x70, {-1, -1, false, false, true}},
        {"intense reverse", 0x78, {-1, -1, true, false, true}},
        {"underline", 0x01, {-1, -1, false, false, false, true}},
        {"intense underline", 0x09, {-1, -1, true, false, false, true}},
        {"nothing shows", 0x00, {-1, -1, false, false, false, false, true}},
        {"nothing shows, intense or not", 0x08, {-1, -1, false, false, false, false, true}},
        {"blinking normal", 0x87, {-1, -1, false, true}},
        {"blinking reverse", 0xF0, {-1, -1, false, true, true}},
        {"white on blue is intense", 0x1F, {-1, -1, true}},
        {"foreground 1 underlines only on background 0", 0x11, {-1, -1}},
        {"foreground 1 on background 7 is normal", 0x71, {-1, -1}},
        {"grey on grey is normal", 0x77, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LookOfAttribute(c.attribute, true, TerminalColours::Sixteen), c.look);
        // A terminal without colours reads a colour screen the same way.
        EXPECT_EQ(LookOfAttribute(c.attribute, false, TerminalColours::None), c.look);
    }
}

TEST(TerminalColour, LineDrawingStandsInForBoxesAndShades) {
    const struct {
        const char* name;
        char32_t glyph;
        char letter;
    } cases[] = {
        {"single horizontal", U'─', 'q'},   {"single vertical", U'│', 'x'},
        {"double horizontal", U'═', 'q'},   {"double vertical", U'║', 'x'},
        {"double top-left", U'╔', 'l'},     {"double top-right", U'╗', 'k'},
        {"double bottom-left", U'╚', 'm'},  {"double bottom-right", U'╝', 'j'},
        {"double tee right", U'╠', 't'},    {"double tee left", U'╣', 'u'},
        {"mixed tee left", U'╡', 'u'},      {"single top-left", U'┌', 'l'},
        {"single bottom-right", U'┘', 'j'}, {"single tee up", U'┴', 'v'},
        {"single tee down", U'┬', 'w'},     {"single cross", U'┼', 'n'},
        {"light shade", U'░', 'h'},         {"medium shade", U'▒', 'a'},
        {"dark shade", U'▓', 'a'},          {"full block", U'█', '0'},
        {"up triangle", U'▲', '-'},         {"down triangle", U'▼', '.'},
        {"a letter has none", U'A', 0},     {"e acute has none", U'é', 0},
        {"a smiley has none", U'☺', 0},     {"A acute has none", U'Á', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::LineDrawingLetterOf(c.glyph), c.letter);
    }
}

// ---- Which cells go to the terminal ----

using Screen = std::array<uint8_t, 4000>;

Screen ScreenOfLines(int firstLine) {
    Screen screen{};
    for (int row = 0; row < 25; ++row) {
        std::string text = "line " + std::to_string(firstLine + row);
        for (int column = 0; column < 80; ++column) {
            bool inText = column < static_cast<int>(text.size());
            screen[(row * 80 + column) * 2] = inText ? text[column] : ' ';
            screen[(row * 80 + column) * 2 + 1] = 0x1F;
        }
    }
    return screen;
}

// The runs of one update, as a value to compare.
std::vector<pc::CellRun> Changes(pc::ShownCells& shown, const Screen& screen, bool monochrome) {
    // A span does not own its runs, so they are copied before another call on the same object
    // could reuse their storage. Taking the changes also makes this screen the known one, which is
    // why some tests call this and drop the result.
    std::span<const pc::CellRun> runs = shown.TakeChanges(screen.data(), monochrome);
    return {runs.begin(), runs.end()};
}

int CellsIn(const std::vector<pc::CellRun>& runs) {
    int cells = 0;
    for (const pc::CellRun& run : runs) cells += run.length;
    return cells;
}

// A new ShownCells knows nothing about the terminal, so blanks count as changes too: 25 runs that
// add up to 25 times 80 cells. The same screen handed over again must give no run.
TEST(ShownCells, FirstUpdateHandsOverEveryCellThenNothingUnchanged) {
    pc::ShownCells shown;
    Screen screen = ScreenOfLines(1);
    std::vector<pc::CellRun> first = Changes(shown, screen, false);
    EXPECT_EQ(first.size(), 25u);
    EXPECT_EQ(CellsIn(first), 2000);
    EXPECT_TRUE(Changes(shown, screen, false).empty());
}

TEST(ShownCells, OneChangedCellIsOneRunOfOne) {
    pc::ShownCells shown;
    Screen screen = ScreenOfLines(1);
    Changes(shown, screen, false);
    // Rows and columns count from 0 here: row 7, column 30 is cell 590, with its attribute in byte
    // 1181. The cell holds a blank, and its new background still has to reach the terminal.
    screen[(7 * 80 + 30) * 2 + 1] = 0x70;  // the attribute alone changes
    EXPECT_EQ(Changes(shown, screen, false), (std::vector<pc::CellRun>{{7, 30, 1}}));
}

TEST(ShownCells, ScrollHandsOverOnlyTheCellsThatDiffer) {
    pc::ShownCells shown;
    Screen before = ScreenOfLines(1);
    Changes(shown, before, false);
    Screen after = ScreenOfLines(2);  // every line moved up one
    std::vector<pc::CellRun> runs = Changes(shown, after, false);
    // Marks each cell that a run covers, to be compared with the cells that really differ. A cell
    // left out would stay stale on the terminal, and one too many would be needless output.
    std::array<bool, 2000> handed{};
    for (const pc::CellRun& run : runs)
        for (int i = 0; i < run.length; ++i) handed[run.row * 80 + run.column + i] = true;
    int changed = 0;
    for (int cell = 0; cell < 2000; ++cell) {
        bool differs =
            before[cell * 2] != after[cell * 2] || before[cell * 2 + 1] != after[cell * 2 + 1];
        changed += differs;
        EXPECT_EQ(handed[cell], differs) << "row " << cell / 80 << " column " << cell % 80;
    }
    EXPECT_LT(changed, 100);  // "line 9" -> "line 10" and the like, not whole rows
}

// The bytes are the same in all calls, so the full handovers have other causes. Switching to
// monochrome changes how an attribute looks though its value stays, and Forget drops what was
// known of the terminal. The last call shows that one handover settles the state again.
TEST(ShownCells, ForgettingOrChangingDisplayHandsOverEverything) {
    pc::ShownCells shown;
    Screen screen = ScreenOfLines(1);
    Changes(shown, screen, false);
    EXPECT_EQ(CellsIn(Changes(shown, screen, true)), 2000);
    shown.Forget();
    EXPECT_EQ(CellsIn(Changes(shown, screen, true)), 2000);
    EXPECT_EQ(CellsIn(Changes(shown, screen, true)), 0);
}

// ---- Rows that moved: the band the terminal is told to scroll ----

// A screen of numbered lines on rows 0 to 23 and a fixed last row, with column
// 79 as a scroll bar whose marks are given: the viewer's screen in small.
Screen ViewerLike(int firstLine, std::set<int> marked = {}) {
    Screen screen{};
    for (int row = 0; row < 25; ++row) {
        // Lines unlike their neighbours, as the lines of a text are.
        int line = firstLine + row;
        std::string text = row < 24
                               ? "line " + std::to_string(line) + " " +
                                     std::string(40 + line % 30, static_cast<char>('a' + line % 26))
                               : "key help";
        for (int column = 0; column < 80; ++column) {
            bool inText = column < static_cast<int>(text.size());
            uint8_t c = inText ? static_cast<uint8_t>(text[column]) : ' ';
            uint8_t attribute = row < 24 ? 0x1F : 0x70;
            // The marks are given apart from the lines, so the bar does not move along with the
            // text. After a scroll it leaves a few cells within the band that must still be
            // written.
            if (column == 79 && row < 24) {
                c = marked.count(row) ? 4 : 177;
                attribute = 0x71;
            }
            screen[(row * 80 + column) * 2] = c;
            screen[(row * 80 + column) * 2 + 1] = attribute;
        }
    }
    return screen;
}

// What the terminal shows after the band has been scrolled as ncurses scrolls
// a window, the rows that come in blank, and the runs written over it.
Screen Shown(Screen before, const std::optional<pc::RowShift>& shift,
             const std::vector<pc::CellRun>& runs, const Screen& after) {
    if (shift) {
        int count = std::abs(shift->lines);
        // Rows are read from the old screen and written to a copy; moving them in place would, in
        // one of the two directions, overwrite rows that are still to be read.
        Screen moved = before;
        for (int row = shift->top; row <= shift->bottom; ++row) {
            // A positive count moves the text up. With the band 0 to 23 and one line, row 0 takes
            // old row 1, while row 23 would need row 24, which is outside the band, and so comes
            // in blank. The test screens never contain 0xFF, so a blank cell that no run covers
            // makes the comparison fail.
            int from = row + shift->lines;
            for (int column = 0; column < 80; ++column)
                for (int byte = 0; byte < 2; ++byte)
                    moved[(row * 80 + column) * 2 + byte] =
                        from >= shift->top && from <= shift->bottom
                            ? before[(from * 80 + column) * 2 + byte]
                            : 0xFF;  // blank in the terminal's own colours
        }
        EXPECT_GT(count, 0);
        before = moved;
    }
    for (const pc::CellRun& run : runs)
        for (int i = 0; i < run.length; ++i)
            for (int byte = 0; byte < 2; ++byte) {
                // A run gives only a place and a length; the bytes themselves come from the new
                // screen.
                int at = (run.row * 80 + run.column + i) * 2 + byte;
                before[at] = after[at];
            }
    return before;
}

// Plays through one screen update in its order: FindShift looks for a moved band, Shift records
// it, and TakeChanges hands over what still differs. The expected shift is top row, bottom row and
// lines moved, positive for up. The replayed terminal must then equal the new screen, and a
// further update must find nothing, which shows that the object's own record agrees. The marks in
// the bar mean that a band has to be found even when one of its rows is not an exact copy.
TEST(ShownCells, BandsThatMovedAreFoundAndOnlyTheRestIsHandedOver) {
    const struct {
        const char* name;
        Screen before, after;
        std::optional<pc::RowShift> shift;
        int mostCellsHanded;
    } cases[] = {
        {"the viewer's Down: rows 0-23 up one, a new bottom row, the thumb moves",
         ViewerLike(1, {0}), ViewerLike(2, {1}), pc::RowShift{0, 23, 1}, 80 + 3},
        {"the viewer's Up: rows 0-23 down one, a new top row", ViewerLike(2, {1}),
         ViewerLike(1, {0}), pc::RowShift{0, 23, -1}, 80 + 3},
        {"Home from four lines down: down four", ViewerLike(5, {2}), ViewerLike(1, {0}),
         pc::RowShift{0, 23, -4}, 4 * 80 + 3},
        {"three lines up", ViewerLike(10), ViewerLike(13), pc::RowShift{0, 23, 3}, 3 * 80},
        {"a page further on: nothing moved", ViewerLike(1), ViewerLike(25), std::nullopt, 2000},
        {"nothing changed at all", ViewerLike(7), ViewerLike(7), std::nullopt, 0},
        {"only the scroll bar changed", ViewerLike(7, {3}), ViewerLike(7, {4}), std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::ShownCells shown;
        Changes(shown, c.before, false);
        std::optional<pc::RowShift> shift = shown.FindShift(c.after.data(), false);
        EXPECT_EQ(shift, c.shift);
        // Without this the next call would compare with the rows as they were before the scroll,
        // not with what the terminal now shows.
        if (shift) shown.Shift(*shift);
        std::vector<pc::CellRun> runs = Changes(shown, c.after, false);
        // For the viewer's Down 81 cells are needed: the 80 of the new bottom row, blanks
        // included, and the bar's mark in row 1. The limit of 83 leaves two to spare.
        EXPECT_LE(CellsIn(runs), c.mostCellsHanded);
        EXPECT_TRUE(Shown(c.before, shift, runs, c.after) == c.after)
            << "the terminal would not show the new screen";
        EXPECT_TRUE(Changes(shown, c.after, false).empty());
    }
}

// Looking for a move must leave the record of the shown screen alone, even when, as here, the
// screen looked at is never handed over.
TEST(ShownCells, RowsLookedAtForAMoveAreNotTakenForAnotherScreensRows) {
    // The hashes of the screen a move was looked for in go with that screen
    // only: handed over next, another screen keeps its own, and the move after
    // it is found from those.
    Screen looked = ViewerLike(2, {1}), handed = ViewerLike(5, {2}), next = ViewerLike(6, {2});
    pc::ShownCells shown;
    Changes(shown, ViewerLike(1, {0}), false);
    EXPECT_EQ(shown.FindShift(looked.data(), false), (pc::RowShift{0, 23, 1}));
    Changes(shown, handed, false);
    std::optional<pc::RowShift> shift = shown.FindShift(next.data(), false);
    EXPECT_EQ(shift, (pc::RowShift{0, 23, 1}));
    if (shift) shown.Shift(*shift);
    // The mark stays in row 2 while the band moves, so the bar needs writing in rows 1 and 2: with
    // the new bottom row that makes 82 cells.
    EXPECT_LE(CellsIn(Changes(shown, next, false)), 80 + 3);
}

// The two screens are one line apart, so a move would be found if the first were known. In each
// block that knowledge is absent, and scrolling a terminal with unknown content would only shift
// the wrong rows.
TEST(ShownCells, NoBandIsLookedForWithoutAKnownScreen) {
    Screen before = ViewerLike(1), after = ViewerLike(2);
    {
        SCOPED_TRACE("nothing handed over yet");
        pc::ShownCells shown;
        EXPECT_EQ(shown.FindShift(after.data(), false), std::nullopt);
    }
    {
        SCOPED_TRACE("forgotten");
        pc::ShownCells shown;
        Changes(shown, before, false);
        shown.Forget();
        EXPECT_EQ(shown.FindShift(after.data(), false), std::nullopt);
    }
    {
        SCOPED_TRACE("the display changed");
        pc::ShownCells shown;
        Changes(shown, before, false);
        // The earlier screen was handed over as colour; the bytes would match as a moved band, but
        // the cells on the terminal were drawn with other looks.
        EXPECT_EQ(shown.FindShift(after.data(), true), std::nullopt);
    }
}

// Fifteen of the 25 rows stay blank around the box, and a blank row equals any other blank row, so
// matches turn up at many distances without anything having moved.
TEST(ShownCells, ABoxDrawnOverBlankRowsIsNoMove) {
    // Many rows alike (a blank title screen) must not pass for moved rows.
    Screen blank{};
    for (int cell = 0; cell < 2000; ++cell) {
        blank[cell * 2] = ' ';
        blank[cell * 2 + 1] = 0x1F;
    }
    Screen boxed = blank;
    for (int row = 3; row <= 12; ++row)
        for (int column = 20; column < 44; ++column) {
            // Each row of the box gets a letter of its own, 'D' in row 3 to 'M' in row 12, so no
            // box row equals another or a blank one.
            boxed[(row * 80 + column) * 2] = static_cast<uint8_t>('A' + row);
            boxed[(row * 80 + column) * 2 + 1] = 0x74;
        }
    pc::ShownCells shown;
    Changes(shown, blank, false);
    EXPECT_EQ(shown.FindShift(boxed.data(), false), std::nullopt);
    // The way back is tried as well: when the box goes away, the rows under it become blank like
    // those around them, and that is no move either.
    Changes(shown, boxed, false);
    EXPECT_EQ(shown.FindShift(blank.data(), false), std::nullopt);
}

}  // namespace
