#pragma once
// What the page shows of the PC's screen: the pixels of its canvas, and the
// text of the screen as runs of the export's colour classes.
#include <cstdint>
#include <string>

#include "pc/headless_backend.h"

namespace pc {

// The screen as 640 x 400 RGBA pixels, as brevinor-shot draws it: blinking
// cells in the phase given, the cursor where cursorShown holds.
void DrawScreenPixels(const ScreenPicture& picture, bool blinkingShown, bool cursorShown,
                      uint8_t* rgba);

// The inside of <pre id="brevinor-screen">: 25 lines of 80 characters (each
// byte as its glyph in the code page in use) separated by line ends, each run
// of one look a <span> of classes fN and bN (the PC colours), "u" underlined
// and brevinor-blink blinking.
std::string ScreenMarkup(const ScreenPicture& picture);

}  // namespace pc
