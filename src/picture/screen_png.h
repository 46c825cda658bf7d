#pragma once
// A picture of the PC screen as a VGA shows it (screen_raster.h), blinking cells
// in their visible phase, written as a PNG with libpng.
#include <array>
#include <cstdint>
#include <string>

#include "picture/screen_raster.h"

namespace picture {

// The PNG file of a raster: 4-bit palette colour, the VGA palette, nothing that
// varies from run to run. False, with libpng's reason, where libpng fails.
bool EncodePng(const ScreenRaster& raster, std::string& png, std::string& problem);

// The PNG file of a raster at half its width and height (320 x 200), each pixel
// the mean colour of four: 8-bit RGB, for a small picture of a screen.
bool EncodeHalfSizePng(const ScreenRaster& raster, std::string& png, std::string& problem);

}  // namespace picture
