#pragma once
// The PC's sixteen colours: their numbers, the VGA's red, green and blue for
// each, the ANSI number a terminal knows each by, and how a monochrome adapter
// reads an attribute byte. Facts of the PC's display, named once for the
// screens, the terminal and the pictures.
#include <cstdint>

namespace pc {

// The colours by number, as SetForeground and SetBackground take them and as
// bits 0-3 (foreground) and 4-6 (background) of an attribute hold them. A
// background takes 0 to 7 only: light grey is the lightest.
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
              kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
              kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;

// The VGA's 16 text colours, 0xRRGGBB, in PC colour order.
constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// PC colour -> ANSI colour; PC colours 8 to 15 are the bright ANSI colours in
// the same order (ANSI 8 to 15).
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An attribute byte as a monochrome adapter shows it: intense for foregrounds
// 8 to 15, reverse video for foreground 0 (or 8) on background 7, underline
// for foreground 1 (or 9) on background 0, nothing at all for foreground 0 (or
// 8) on background 0, otherwise normal; blink (bit 7) in all of them.
struct MonochromeLook {
    bool invisible = false, intense = false, reverse = false, underline = false, blink = false;
};
constexpr MonochromeLook MonochromeLookOf(uint8_t attribute) {
    int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    MonochromeLook look;
    look.blink = (attribute & 0x80) != 0;
    if ((foreground & 7) == 0 && background == 0) {
        look.invisible = true;
        return look;
    }
    look.intense = foreground >= 8;
    look.reverse = (foreground & 7) == 0 && background == 7;
    look.underline = (foreground & 7) == 1 && background == 0;
    return look;
}

}  // namespace pc
