#include "menu/menu_window.h"

#include "console/screen_services.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "menu/menu_file.h"

namespace {

// Code page 437 double-line box characters.
constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188,
                  kHorizontal = 205, kVertical = 186, kTeeRight = 204, kTeeLeft = 185;
constexpr uint8_t kOpenBracket = 91, kCloseBracket = 93, kBlank = 32;

// Row 25 shows this many characters of the status, the brackets not counted:
// the whole row, the last column included.
constexpr int kStatusShown = 80;

template <int Max>
void PadToWidth(FixedString<Max>& text, int width) {
    while (text.Length() < width && text.Length() < Max) text.Append(kBlank);
}

// A border line while it is built: its left end and the width in double lines,
// cut at 80 characters like every frame string.
String80 FrameString(uint8_t leftEnd, int width) {
    String80 frame;
    frame.Append(leftEnd);
    for (int i = 0; i < width; ++i) frame.Append(kHorizontal);
    return frame;
}

// One shown character of the status, the count-th. The last column of row 25
// is filled beside the console: a console write there would move the cursor
// below the screen and scroll the whole screen up.
void WriteStatusCharacter(uint8_t c, int count) {
    if (count < kStatusShown)
        WriteChar(ConsoleOutput, c);
    else
        PutCharAtCursor(c);
}

// Black on light grey; the text between "[" and "]" red on a colour display.
// The brackets themselves are never shown.
void DrawStatusLine() {
    SetWindow(1, 25, 80, 25);
    SetBackground(kWhite);
    SetForeground(kBlack);
    ClearWindow();
    SetWindow(1, 1, kScreenColumns, kScreenRows);
    MoveCursor(1, 25);
    int shown = 0;
    for (int i = 0; i < Menu.status.Length(); ++i) {
        uint8_t c = Menu.status[i];
        if (c == kOpenBracket) {
            if (!MonochromeDisplay()) SetForeground(kRed);
        } else if (c == kCloseBracket) {
            SetForeground(kBlack);
        } else {
            if (shown == kStatusShown) break;
            WriteStatusCharacter(c, ++shown);
        }
    }
}

void WriteRightBorderAndShadow(int width, int row) {
    MoveCursor(width + 2, row);
    WriteChar(ConsoleOutput, kVertical);
    ShadowCell();
    ShadowCell();
}

}  // namespace

// The rectangles are worked out in int: a box position near the 16-bit limits
// gives a rectangle off the screen, which the console ignores, and never one
// that wraps round onto it.
void DrawMenuFrame(int16_t x, int16_t y) {
    const int width = Menu.width, entryCount = Menu.entryCount;
    for (int16_t i = 1; i <= entryCount; ++i) PadToWidth(MenuEntryAt(i).label, width);
    PadToWidth(Menu.headline, width);

    DrawStatusLine();

    SetWindow(x, y, x + width + 1, y + entryCount + 3);  // fill window
    SetBackground(kRed);
    SetForeground(kLightGrey);
    ClearWindow();

    SetWindow(x, y, x + width + 3, y + entryCount + 3);  // box window
    SetBackground(kLightGrey);
    SetForeground(kBrown);
    MoveCursor(1, 1);
    String80 frame = FrameString(kTopLeft, width);
    frame.Append(kTopRight);
    WriteText(ConsoleOutput, frame);
    WriteLineEnd(ConsoleOutput);

    WriteChar(ConsoleOutput, kVertical);
    SetForeground(kBlack);
    WriteText(ConsoleOutput, Menu.headline);
    SetForeground(kBrown);
    WriteRightBorderAndShadow(width, 2);  // the cursor wraps to row 3

    frame = FrameString(kTeeRight, width);
    frame.Append(kTeeLeft);
    WriteText(ConsoleOutput, frame);
    ShadowCell();
    ShadowCell();

    // The bottom border is written in a window one column wider, so that its
    // second shadow cell is not the window's last and nothing scrolls.
    frame = FrameString(kBottomLeft, width);
    SetWindow(x, y, x + width + 4, y + entryCount + 3);  // corner window
    frame.Append(kBottomRight);
    MoveCursor(1, entryCount + 4);
    WriteText(ConsoleOutput, frame);
    ShadowCell();
    ShadowCell();

    SetWindow(x, y, x + width + 3, y + entryCount + 3);  // box window
}

void DrawMenuEntries(int16_t x, int16_t y, int16_t s) {
    const int width = Menu.width, entryCount = Menu.entryCount;
    for (int16_t i = 1; i <= entryCount; ++i) {
        MoveCursor(1, i + 3);
        SetForeground(kBrown);
        SetBackground(kLightGrey);
        WriteChar(ConsoleOutput, kVertical);
        if (i == s) {
            SetForeground(kBlack);
            SetBackground(kLightGrey);
        } else {
            SetForeground(kLightGrey);
            SetBackground(kRed);
        }
        WriteText(ConsoleOutput, MenuEntryAt(i).label);
        SetForeground(kBrown);
        SetBackground(kLightGrey);
        WriteRightBorderAndShadow(width, i + 3);  // the cursor wraps to the next row
    }

    // Two rows below the box in the shadow window: the bottom shadow fills the
    // first, and its last cell wraps the cursor onto the second, not off the window.
    SetWindow(x, y, x + width + 3, y + entryCount + 5);  // shadow window
    MoveCursor(2, entryCount + 5);
    SetForeground(kBlack);
    SetBackground(kBlue);
    for (int i = 0; i < width + 3; ++i) ShadowCell();

    MoveCursor(2, s + 3);  // the first character of the selected label
}
