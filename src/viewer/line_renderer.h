#pragma once
// Writes one line of a document to its output channel, turning the six markup
// characters into colour changes on the console instead of writing them.
#include <cstdint>

#include "viewer/document_store.h"

// The markup characters and what each one sets.
constexpr uint8_t kBlinkOn = '<';       // NormalColor, blinking
constexpr uint8_t kBlinkOff = '>';      // NormalColor
constexpr uint8_t kHighlightOn = '{';   // HighlightColor
constexpr uint8_t kHighlightOff = '}';  // NormalColor
constexpr uint8_t kInverseOn = '[';     // black on light grey
constexpr uint8_t kInverseOff = ']';    // NormalColor on blue

// Whether a character is one of the six markup characters: the renderer turns
// it into colour changes and writes nothing for it.
constexpr bool IsMarkup(uint8_t c) {
    return c == kBlinkOn || c == kBlinkOff || c == kHighlightOn || c == kHighlightOff ||
           c == kInverseOn || c == kInverseOff;
}

// The characters the console sounds or moves its cursor by without filling a
// cell: 7, 8, 10 and 13.
constexpr bool MovesCursorOnly(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// Writes line n, without a line end, at the channel's current position, one
// channel write per character that is not markup; the line starts in NormalColor
// on the background as it is, and CurrentAttribute is left as its last markup set
// it. A line number outside 1 to the line count writes nothing and changes no
// colour.
//
// With a last column, a line on the console is cut at that screen column: a
// character that would land to the right of it is not written (its markup still
// sets the colours), so the line never moves the cursor on to the next row. The
// cursor movers 7, 8, 10 and 13 are written wherever the cursor stands. Printing
// passes no last column and gets every character.
void RenderLine(Document& document, int16_t n, int16_t lastColumn = 0);
