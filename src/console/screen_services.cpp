/*
 * Reads and writes the text page and the cursor directly or through the console; a snapshot omits
 * the cursor, so keeping it takes GetCursor before RestoreScreen and SetCursor after.
 */
#include "console/screen_services.h"

#include "console/text_console.h"
#include "pc/heap.h"
#include "pc/video.h"

bool MonochromeDisplay() { return pc::VideoMode() == pc::kMonochromeTextMode; }

ScreenSnapshot* TakeSnapshotBlock() {
    return reinterpret_cast<ScreenSnapshot*>(pc::TakeBlock(sizeof(ScreenSnapshot)));
}

void SaveScreen(ScreenSnapshot& snapshot) {
    const uint8_t* memory = pc::TextVideoMemory();
    for (int i = 0; i <= 4095; ++i) snapshot.bytes[i] = memory[i];
}

void RestoreScreen(const ScreenSnapshot& snapshot) {
    // Must come before the copy, since it blanks the window's cells and homes the cursor.
    ClearWindow();
    uint8_t* memory = pc::TextVideoMemory();
    for (int i = 0; i <= 4095; ++i) memory[i] = static_cast<uint8_t>(snapshot.bytes[i]);
}

void GetCursor(CursorWord& cursor) { cursor = pc::ReadCursorPosition(); }

void SetCursor(CursorWord cursor) { pc::SetCursorPosition(cursor); }

void PlaceCursor(int16_t column, int16_t row) {
    // Row 30 becomes 25 and is sent as 24; column 0 wraps to 255.
    int r = row;
    if (r < 1) r = 1;
    if (r > 25) r = 25;
    // DL takes the low byte of column - 1, as the BIOS service would.
    pc::SetCursorPosition(static_cast<uint16_t>(((r - 1) << 8) | ((column - 1) & 0xFF)));
}

void PutCharAtCursor(uint8_t c) { pc::WriteCharacterAndAttribute(c, CurrentAttribute); }

void Beep() { WriteChar(ConsoleOutput, 7); }

void ShadowCell() {
    uint8_t remembered = CurrentAttribute;
    SetBackground(1);
    SetForeground(0);
    // Goes out in attribute 0x10 and advances the cursor, scrolling at the window's last cell.
    WriteChar(ConsoleOutput, 178);
    CurrentAttribute = remembered;
}
