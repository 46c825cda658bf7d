#pragma once
// The menu window: a double-line box with a drop shadow right and below, over
// whatever lies on the screen, and the menu's status line on row 25. X and Y are
// the screen column and row of the box's top-left corner.
#include <cstdint>

// Pads the labels and the headline to the width, draws the status line and the
// parts of the box drawn once a pass: the borders, the headline and the
// separator, with the shadow right of them. Leaves the box window current.
void DrawMenuFrame(int16_t x, int16_t y);

// Draws the entry rows with entry S selected and the bottom shadow, and parks
// the cursor on the selected label. Leaves the shadow window current; the next
// call lands on the same cells from either window.
void DrawMenuEntries(int16_t x, int16_t y, int16_t s);
