#pragma once
// How the terminal backend shows a cell of video memory: the look of an
// attribute byte on a colour or a monochrome display, and the terminal's own
// line drawing for a glyph the locale cannot show. Nothing here knows the
// terminal, so all of it is tested on its own.
#include <cstdint>

#include "pc/colours.h"

namespace pc {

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
// attribute is read as a monochrome adapter reads it (MonochromeLookOf), intense
// shown as bold; blink in both.
CellLook LookOfAttribute(uint8_t attribute, bool monochrome, TerminalColours colours);

// The colour pair of a coloured look: background x colours + foreground, so
// pair 0 is black on black. Meaningful only for looks with colours.
int ColourPairOf(const CellLook& look, TerminalColours colours);

// The letter of the terminal's alternate character set (the VT100 line
// drawing: 'q' horizontal, 'x' vertical, 'l' top-left corner, ...) that stands
// in for a glyph of the code page where the locale cannot show it; 0 for glyphs
// with no stand-in. By glyph, not byte: code pages put their boxes at
// different bytes (850 has letters where 437 has some of its mixed lines).
char LineDrawingLetterOf(char32_t glyph);

}  // namespace pc
