#pragma once
// The small screen operations the screens share: the snapshot of the whole text
// screen, the hardware cursor, the cursor placed by screen coordinates, one
// character put at the cursor, the warning beep and one cell of a menu box's
// shadow.
#include <cstdint>

// 4096 16-bit elements: element i holds byte i of display page 0 (character at
// even i, attribute at odd i), so 2000 cells and the 96 bytes after them.
struct ScreenSnapshot {
    int16_t bytes[4096];
};
static_assert(sizeof(ScreenSnapshot) == 8192);

// Row (0-based) in the high byte, column (0-based) in the low byte, as the BIOS
// takes and gives it in DX.
using CursorWord = uint16_t;

// Whether the BIOS video mode is 7; read afresh at every use.
bool MonochromeDisplay();

// Takes an 8192-byte block from the heap for a snapshot.
ScreenSnapshot* TakeSnapshotBlock();

// Copies page 0 of video memory into the snapshot. The cursor and the window
// are left as they are.
void SaveScreen(ScreenSnapshot& snapshot);
// Clears the current window, then copies the snapshot back over the whole
// page; the cursor is left at the top-left of the current window.
void RestoreScreen(const ScreenSnapshot& snapshot);
void GetCursor(CursorWord& cursor);
void SetCursor(CursorWord cursor);
// 1-based screen coordinates, not relative to the window; the row is clamped
// into 1 to 25, the column is not.
void PlaceCursor(int16_t column, int16_t row);
// Puts c in CurrentAttribute into the cell at the cursor through the BIOS,
// beside the console: the cursor stays, so even the bottom-right cell of the
// screen is written without a scroll; a control code shows its glyph.
void PutCharAtCursor(uint8_t c);
void Beep();
// Writes a dark shade, black on blue, at the cursor; CurrentAttribute comes back.
void ShadowCell();
