#pragma once
// A picture of the PC screen as text: UTF-8 (each byte as its glyph in the code
// page in use, 25 lines of 80 characters), or the same with ANSI colours for a
// terminal of 16 colours.
#include <string>

#include "picture/screen_look.h"

namespace picture {

std::string RenderText(const pc::ScreenPicture& picture);
// SGR colours per run of cells (bright colours as 90-97 and 100-107 are not
// used for backgrounds: the PC has none), underline and blink as the look says;
// every line ends with its colours reset.
std::string RenderAnsi(const pc::ScreenPicture& picture);

}  // namespace picture
