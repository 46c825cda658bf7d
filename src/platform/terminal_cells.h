#pragma once
// How the terminal backend shows a cell of video memory: the look of an
// attribute byte on a colour or a monochrome display, the terminal's own line
// drawing for code page 437 where the locale cannot show the glyph, and which
// cells changed since the terminal was last handed them. Nothing here knows
// ncurses, so all of it is tested on its own.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace pc {

// PC colour -> ANSI colour; PC colours 8 to 15 are the bright ANSI colours in
// the same order (ANSI 8 to 15).
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colours a terminal offers this backend.
enum class TerminalColours : uint8_t { None = 0, Eight = 8, Sixteen = 16 };

// The look of one cell in terminal terms.
struct CellLook {
    int foreground = -1, background = -1;  // ANSI colours; -1: the terminal's own
    bool bold = false, blink = false, reverse = false, underline = false;
    bool blank = false;  // the character does not show: draw a blank instead
    bool operator==(const CellLook&) const = default;
};

// The look of an attribute byte (bits 0-3 foreground, 4-6 background, 7 blink).
// In colour the PC colours become ANSI colours, bright foregrounds bold where
// the terminal has only eight; a foreground on its own background shows
// nothing. On a monochrome display, and on a terminal without colours, the
// attribute is read as a monochrome adapter reads it: intense for foregrounds
// 8 to 15, reverse video for foreground 0 (or 8) on background 7, underline
// for foreground 1 (or 9) on background 0, nothing at all for foreground 0 (or
// 8) on background 0, otherwise normal; blink in both.
CellLook LookOfAttribute(uint8_t attribute, bool monochrome, TerminalColours colours);

// The colour pair of a coloured look: background x colours + foreground, so
// pair 0 is black on black. Meaningful only for looks with colours.
int ColourPairOf(const CellLook& look, TerminalColours colours);

// The letter of the terminal's alternate character set (the VT100 line
// drawing: 'q' horizontal, 'x' vertical, 'l' top-left corner, ...) that stands
// in for a code page 437 character where the locale cannot show its glyph; 0
// for characters with no stand-in.
char LineDrawingLetterOf(uint8_t c);

// A run of cells on one row whose contents changed, 0-based.
struct CellRun {
    int row, column, length;
    bool operator==(const CellRun&) const = default;
};

// What the terminal was last handed, cell by cell, to hand it only what changed.
class ShownCells {
public:
    // The terminal shows something else now (a notice, a cleared screen): the
    // next changes are every cell.
    void Forget() { known_ = false; }
    // The runs of the 80 x 25 cells of `memory` (character, attribute, row by
    // row) that differ from what was last handed over, row by row, left to
    // right; afterwards they count as handed over. A change of display (colour
    // to monochrome) changes every cell.
    std::vector<CellRun> TakeChanges(const uint8_t* memory, bool monochrome);

private:
    std::array<uint8_t, kScreenColumns * kScreenRows * 2> cells_{};
    bool known_ = false;
    bool monochrome_ = false;
};

}  // namespace pc
