#pragma once
// A picture of the PC screen as a VGA shows it: 80 x 25 cells of 8 x 16 pixels
// (640 x 400), the VGA palette, the 8 x 16 font, blinking cells in their
// visible phase and the underline cursor; written as a PNG with libpng.
#include <array>
#include <cstdint>
#include <string>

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

// Draws the cells through the code page in use (each byte's glyph).
ScreenRaster DrawScreen(const pc::ScreenPicture& picture, const PictureOptions& options);

// The PNG file of a raster: 4-bit palette colour, the VGA palette, nothing that
// varies from run to run. False, with libpng's reason, where libpng fails.
bool EncodePng(const ScreenRaster& raster, std::string& png, std::string& problem);

// The PNG file of a raster at half its width and height (320 x 200), each pixel
// the mean colour of four: 8-bit RGB, for a small picture of a screen.
bool EncodeHalfSizePng(const ScreenRaster& raster, std::string& png, std::string& problem);

}  // namespace picture
