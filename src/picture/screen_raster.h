#pragma once
// The PC screen as a VGA shows it: 80 x 25 cells of 8 x 16 pixels (640 x 400),
// the VGA palette, the 8 x 16 font, blink and the underline cursor, each pixel a
// PC colour: what a PNG is written from and the browser's canvas shows.
#include <array>
#include <cstdint>

#include "picture/screen_look.h"

namespace picture {

constexpr int kCellWidth = 8, kCellHeight = 16;
constexpr int kPictureWidth = pc::kScreenColumns * kCellWidth,
              kPictureHeight = pc::kScreenRows * kCellHeight;
// The scan lines of a cell the cursor covers (the VGA's 0Dh to 0Eh), and the one
// a monochrome underline takes.
constexpr int kCursorTop = 13, kCursorBottom = 14, kUnderlineLine = 15;

// Every pixel as a PC colour (an index into kVgaPalette), row by row.
struct ScreenRaster {
    std::array<uint8_t, kPictureWidth * kPictureHeight> pixels{};
    uint8_t At(int x, int y) const { return pixels[y * kPictureWidth + x]; }
};

// Draws the cells through the code page in use (each byte's glyph). Blinking
// cells show their glyphs where blinkingShown holds, else their background
// alone, as the VGA's two phases of blink do.
ScreenRaster DrawScreen(const pc::ScreenPicture& picture, const PictureOptions& options,
                        bool blinkingShown = true);

}  // namespace picture
