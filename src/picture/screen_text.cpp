/*
 * Walks the screen row by row, turning each cell's byte into UTF-8 through the code page, either
 * bare or with SGR sequences between runs of equal look. Trailing blanks are kept, so each row
 * yields all its columns and a newline.
 */
#include "picture/screen_text.h"

#include "charset/code_page.h"
#include "charset/cp437.h"
#include "pc/colours.h"
#include "pc/video.h"

namespace picture {

namespace {

std::string GlyphText(const pc::ScreenPicture& picture, int row, int column) {
    return pc::Utf8Of(pc::CodePageToUnicode(CharacterAt(picture, row, column)));
}

// The leading 0 clears earlier underline and blink, so a sequence never depends on the one before.
// Foreground 12 takes table entry 4 on base 90; a background loses its bit 3.
std::string SgrOf(const PictureLook& look) {
    int foreground = pc::kAnsiColour[look.foreground & 7];
    int background = pc::kAnsiColour[look.background & 7];
    std::string sgr = "\x1b[0;" + std::to_string((look.foreground >= 8 ? 90 : 30) + foreground) +
                      ";" + std::to_string(40 + background);
    if (look.underline) sgr += ";4";
    if (look.blink) sgr += ";5";
    return sgr + "m";
}

}  // namespace

std::string RenderText(const pc::ScreenPicture& picture) {
    std::string text;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column)
            text += GlyphText(picture, row, column);
        text += '\n';
    }
    return text;
}

std::string RenderAnsi(const pc::ScreenPicture& picture) {
    std::string text;
    bool monochrome = IsMonochrome(picture);
    for (int row = 0; row < pc::kScreenRows; ++row) {
        PictureLook shown;
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            PictureLook look = LookOfCell(AttributeAt(picture, row, column), monochrome);
            // Column 0 always sends its look, because the previous row ended in a reset and shown
            // starts afresh.
            if (column == 0 || !(look == shown)) text += SgrOf(look);
            shown = look;
            text += GlyphText(picture, row, column);
        }
        text += "\x1b[0m\n";
    }
    return text;
}

}  // namespace picture
