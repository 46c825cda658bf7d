#pragma once
// Pictures of the PC's screen, drawn from its cells alone (PNG, SVG, HTML, ANSI
// and UTF-8 text), for brevinor-shot and the web export.
//
// How a picture looks in every format: the VGA palette, the colours of an
// attribute byte on a colour or monochrome display, and the cursor. One
// reading of the attribute for all the renderers.
#include <cstdint>

#include "pc/colours.h"
#include "pc/headless_backend.h"
#include "pc/video.h"

namespace picture {

using pc::kVgaPalette;  // the VGA's 16 text colours, 0xRRGGBB, in PC colour order

// The look of a cell: PC colours (indexes into kVgaPalette) of the glyph and
// its background, an underline (a monochrome display's foreground 1) and blink.
struct PictureLook {
    uint8_t foreground = 7, background = 0;
    bool underline = false, blink = false;
    bool operator==(const PictureLook&) const = default;
};

// The look of an attribute byte: in colour bits 0-3 foreground, 4-6 background,
// 7 blink; on a monochrome display (mode 7) as the adapter reads it, in light
// grey, white (intense) and black.
PictureLook LookOfCell(uint8_t attribute, bool monochrome);

// What a renderer draws besides the cells.
struct PictureOptions {
    bool cursor = true;  // the PC's underline cursor where the program left it
};

// The 0-based row and column of the cursor, or false where it is off the screen.
bool CursorCell(const pc::ScreenPicture& picture, int& row, int& column);

inline uint8_t CharacterAt(const pc::ScreenPicture& picture, int row, int column) {
    return picture.cells[(row * pc::kScreenColumns + column) * 2];
}
inline uint8_t AttributeAt(const pc::ScreenPicture& picture, int row, int column) {
    return picture.cells[(row * pc::kScreenColumns + column) * 2 + 1];
}
inline bool IsMonochrome(const pc::ScreenPicture& picture) {
    return picture.mode == pc::kMonochromeTextMode;
}

}  // namespace picture
