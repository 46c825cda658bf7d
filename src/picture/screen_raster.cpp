/*
 * Paints the cells into a raster of palette indices, then lays the cursor over them, so the cursor
 * has to come last. Whether the display is monochrome is settled once and shapes the look of each
 * cell. Pixel offsets are computed unchecked, so rows and columns must lie on the screen.
 */
#include "picture/screen_raster.h"

#include "charset/code_page.h"
#include "picture/screen_font.h"

namespace picture {

namespace {

void FillCellLine(ScreenRaster& raster, int row, int column, int line, uint8_t colour) {
    uint8_t* pixel =
        &raster.pixels[(row * kCellHeight + line) * kPictureWidth + column * kCellWidth];
    for (int x = 0; x < kCellWidth; ++x) pixel[x] = colour;
}

void DrawCell(ScreenRaster& raster, int row, int column, uint8_t character, PictureLook look,
              bool blinkingShown) {
    const uint8_t* glyph = GlyphOf(pc::CodePageToUnicode(character));
    bool glyphShown = blinkingShown || !look.blink;
    for (int line = 0; line < kCellHeight; ++line) {
        uint8_t* pixel =
            &raster.pixels[(row * kCellHeight + line) * kPictureWidth + column * kCellWidth];
        // Bit 7 is the leftmost pixel: a glyph byte of 0xC0 lights x = 0 and 1.
        for (int x = 0; x < kCellWidth; ++x)
            pixel[x] =
                glyphShown && (glyph[line] & (0x80 >> x)) ? look.foreground : look.background;
    }
    if (look.underline && glyphShown)
        FillCellLine(raster, row, column, kUnderlineLine, look.foreground);
}

}  // namespace

ScreenRaster DrawScreen(const pc::ScreenPicture& picture, const PictureOptions& options,
                        bool blinkingShown) {
    ScreenRaster raster;
    bool monochrome = IsMonochrome(picture);
    for (int row = 0; row < pc::kScreenRows; ++row)
        for (int column = 0; column < pc::kScreenColumns; ++column)
            DrawCell(raster, row, column, CharacterAt(picture, row, column),
                     LookOfCell(AttributeAt(picture, row, column), monochrome), blinkingShown);
    int row = 0, column = 0;
    if (options.cursor && CursorCell(picture, row, column)) {
        // The cursor takes the colour of the glyph under it, as on the VGA.
        uint8_t colour = LookOfCell(AttributeAt(picture, row, column), monochrome).foreground;
        for (int line = kCursorTop; line <= kCursorBottom; ++line)
            FillCellLine(raster, row, column, line, colour);
    }
    return raster;
}

}  // namespace picture
