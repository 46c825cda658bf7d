#pragma once
// The text viewer: one text file full-screen, 24 lines in a 79-column window, a
// scroll bar in column 80 and a key-help line on row 25.
#include <cstdint>

#include "pc/fixed_string.h"

// The text window: columns 1 to 79, rows 1 to 24; the scroll bar is column 80.
constexpr int16_t kTextColumns = 79, kTextRows = 24;

// Returns when the user leaves with Esc, after the screen and cursor found have
// been put back, the heap blocks given back and the output channel closed.
void ViewText(const String80& fileName);
