/*
 * Renders a picture of the PC's screen in two forms for the page: RGBA pixels by way of a raster
 * of colour numbers, and HTML text by gathering neighbouring cells of one look into spans. Neither
 * keeps state between calls.
 */
#include "browser/browser_screen.h"

#include "charset/code_page.h"
#include "charset/cp437.h"
#include "picture/screen_markup.h"
#include "picture/screen_raster.h"

namespace pc {

// The caller's buffer must hold four bytes for each raster pixel; its size is not checked here.
void DrawScreenPixels(const ScreenPicture& picture, bool blinkingShown, bool cursorShown,
                      uint8_t* rgba) {
    picture::PictureOptions options;
    options.cursor = cursorShown;
    picture::ScreenRaster raster = picture::DrawScreen(picture, options, blinkingShown);
    for (uint8_t colour : raster.pixels) {
        uint32_t rgb = kVgaPalette[colour & 15];
        *rgba++ = static_cast<uint8_t>(rgb >> 16);
        *rgba++ = static_cast<uint8_t>(rgb >> 8);
        *rgba++ = static_cast<uint8_t>(rgb);
        *rgba++ = 255;
    }
}

namespace {

// Foreground 7 on background 0, underlined, gives "f7 b0 u".
std::string ClassesOf(picture::PictureLook look) {
    std::string classes =
        "f" + std::to_string(look.foreground) + " b" + std::to_string(look.background);
    if (look.underline) classes += " u";
    if (look.blink) classes += " brevinor-blink";
    return classes;
}

}  // namespace

std::string ScreenMarkup(const ScreenPicture& picture) {
    bool monochrome = picture::IsMonochrome(picture);
    std::string markup;
    for (int row = 0; row < kScreenRows; ++row) {
        if (row > 0) markup += '\n';
        int column = 0;
        while (column < kScreenColumns) {
            // The look comes from the cell at column itself, so the inner loop takes at least that
            // cell and the outer loop moves on. A run ends with its row at the latest.
            picture::PictureLook look =
                picture::LookOfCell(picture::AttributeAt(picture, row, column), monochrome);
            std::string run;
            for (; column < kScreenColumns &&
                   picture::LookOfCell(picture::AttributeAt(picture, row, column), monochrome) ==
                       look;
                 ++column)
                run += Utf8Of(CodePageToUnicode(picture::CharacterAt(picture, row, column)));
            markup +=
                "<span class=\"" + ClassesOf(look) + "\">" + picture::HtmlEscaped(run) + "</span>";
        }
    }
    return markup;
}

}  // namespace pc
