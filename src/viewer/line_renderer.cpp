#include "viewer/line_renderer.h"

#include "console/screen_services.h"
#include "console/text_colours.h"

namespace {

constexpr int kBlinkBit = 128;

// Makes the console calls of a markup character; false for any other character.
bool ApplyMarkup(uint8_t c) {
    switch (c) {
    case kBlinkOn: SetForeground(NormalColor + kBlinkBit); return true;
    case kBlinkOff: SetForeground(NormalColor); return true;
    case kHighlightOn: SetForeground(HighlightColor); return true;
    case kHighlightOff: SetForeground(NormalColor); return true;
    case kInverseOn:
        SetForeground(kBlack);
        SetBackground(kLightGrey);
        return true;
    case kInverseOff:
        SetForeground(NormalColor);
        SetBackground(kBlue);
        return true;
    default: return false;
    }
}

// Whether the next cell written on the console would lie right of the column.
bool PastColumn(int16_t lastColumn) {
    CursorWord cursor = 0;
    GetCursor(cursor);
    return (cursor & 0xFF) + 1 > lastColumn;
}

}  // namespace

void RenderLine(Document& document, int16_t n, int16_t lastColumn) {
    if (n < 1 || n > document.lineCount) return;
    bool cut = lastColumn > 0 && document.output.binding == ChannelBinding::Console;
    // Only the foreground goes back to normal here: a "[" left open on the line
    // above keeps its grey background until a "]" comes.
    SetForeground(NormalColor);
    int16_t end = LineStart(document, n + 1);
    if (end > kBufferBytes) end = kBufferBytes;
    for (int16_t p = LineStart(document, n); p < end; ++p) {
        uint8_t c = document.buffer[p];
        if (ApplyMarkup(c)) continue;
        if (cut && !MovesCursorOnly(c) && PastColumn(lastColumn)) continue;
        WriteChar(document.output, c);
    }
}
