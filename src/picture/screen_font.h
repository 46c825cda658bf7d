#pragma once
// The 8 x 16 bitmap font PNG pictures are drawn with: VGA glyphs from
// Debian's console fonts, read into the program when it is built.
#include <cstdint>

namespace picture {

struct ScreenFontCharacter {
    char32_t character;
    uint16_t glyph;
};

// Made at build time by scripts/psf_to_cpp.py; characters sorted.
extern const char* const kScreenFontName;
extern const int kScreenFontGlyphCount;
extern const uint8_t kScreenFontGlyphs[][16];
extern const int kScreenFontCharacterCount;
extern const ScreenFontCharacter kScreenFontCharacters[];

// The 16 rows of the glyph that draws a character, the leftmost pixel in bit 7;
// nullptr where the font has none.
const uint8_t* FindGlyph(char32_t character);
// The glyph of a character, or a hollow box where the font has none, so a
// character the font lacks is seen to be there.
const uint8_t* GlyphOf(char32_t character);

}  // namespace picture
