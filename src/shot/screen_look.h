#pragma once
// How a picture of the PC screen looks in every format brevinor-shot writes:
// the VGA palette, the colours of an attribute byte on a colour or monochrome
// display, and the cursor. One reading of the attribute for all the renderers.
#include <cstdint>

#include "pc/headless_backend.h"

namespace shot {

// The VGA's 16 text colours, 0xRRGGBB, in PC colour order.
constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The look of a cell: PC colours (indexes into kVgaPalette) of the glyph and
// its background, an underline (a monochrome display's foreground 1) and blink.
struct ShotLook {
    uint8_t foreground = 7, background = 0;
    bool underline = false, blink = false;
    bool operator==(const ShotLook&) const = default;
};

// The look of an attribute byte: in colour bits 0-3 foreground, 4-6 background,
// 7 blink; on a monochrome display (mode 7) as the adapter reads it, in light
// grey, white (intense) and black.
ShotLook LookOfCell(uint8_t attribute, bool monochrome);

// What a renderer draws besides the cells.
struct ShotOptions {
    bool cursor = true;  // the PC's underline cursor where the program left it
};

// The 0-based row and column of the cursor, or false where it is off the screen.
bool CursorCell(const pc::ScreenPicture& picture, int& row, int& column);

inline uint8_t CharacterAt(const pc::ScreenPicture& picture, int row, int column) {
    return picture.cells[(row * 80 + column) * 2];
}
inline uint8_t AttributeAt(const pc::ScreenPicture& picture, int row, int column) {
    return picture.cells[(row * 80 + column) * 2 + 1];
}
inline bool IsMonochrome(const pc::ScreenPicture& picture) { return picture.mode == 7; }

}  // namespace shot
