/*
 * Turns an attribute byte into PC colours for a picture, borrowing the monochrome rules from
 * LookOfAttribute, and unpacks the cursor's cell.
 */
#include "shot/screen_look.h"

#include "pc/video.h"
#include "terminal/terminal_cells.h"

namespace shot {

namespace {
constexpr uint8_t kBlack = 0, kLightGrey = 7, kWhite = 15;
}

ShotLook LookOfCell(uint8_t attribute, bool monochrome) {
    ShotLook look;
    look.blink = (attribute & 0x80) != 0;
    if (!monochrome) {
        look.foreground = attribute & 0x0F;
        look.background = (attribute >> 4) & 0x07;
        return look;
    }
    // The monochrome rules are the terminal's: intense, reverse, underline, none.
    pc::CellLook mono = pc::LookOfAttribute(attribute, true, pc::TerminalColours::None);
    look.foreground = mono.bold ? kWhite : kLightGrey;
    look.background = kBlack;
    if (mono.reverse) {
        look.foreground = kBlack;
        look.background = kLightGrey;
    }
    // Comes last to override the colours above: attribute 0x00 starts as light grey on black and
    // ends black on black.
    if (mono.blank) look.foreground = look.background;
    look.underline = mono.underline;
    return look;
}

bool CursorCell(const pc::ScreenPicture& picture, int& row, int& column) {
    // Row in the high byte, column in the low: 0x0A05 is row 10, column 5. Both are set even when
    // the result is false.
    row = picture.cursorDx >> 8;
    column = picture.cursorDx & 0xFF;
    return row < pc::kScreenRows && column < pc::kScreenColumns;
}

}  // namespace shot
