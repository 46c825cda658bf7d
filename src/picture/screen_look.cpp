/*
 * Turns an attribute byte into the colours, underline and blink to draw, and splits the cursor
 * word into row and column.
 */
#include "picture/screen_look.h"

namespace picture {

using pc::kBlack;
using pc::kLightGrey;
using pc::kWhite;

PictureLook LookOfCell(uint8_t attribute, bool monochrome) {
    PictureLook look;
    look.blink = (attribute & 0x80) != 0;
    if (!monochrome) {
        // 0x9E gives foreground 14, background 1 and blink.
        look.foreground = attribute & 0x0F;
        look.background = (attribute >> 4) & 0x07;
        return look;
    }
    // As the adapter shows it: intense, reverse, underline, nothing.
    pc::MonochromeLook mono = pc::MonochromeLookOf(attribute);
    look.foreground = mono.intense ? kWhite : kLightGrey;
    look.background = kBlack;
    if (mono.reverse) {
        look.foreground = kBlack;
        look.background = kLightGrey;
    }
    // Comes after reverse, so the glyph vanishes into whichever background was chosen.
    if (mono.invisible) look.foreground = look.background;
    look.underline = mono.underline;
    return look;
}

bool CursorCell(const pc::ScreenPicture& picture, int& row, int& column) {
    // 0x0C28 is row 12, column 40; both are written even when the result is false.
    row = picture.cursorDx >> 8;
    column = picture.cursorDx & 0xFF;
    return row < pc::kScreenRows && column < pc::kScreenColumns;
}

}  // namespace picture
