/*
 * Finds a character's 16 glyph rows by binary search in the built-in table, with a hollow box to
 * fall back on.
 */
#include "picture/screen_font.h"

#include <algorithm>

namespace picture {

const uint8_t* FindGlyph(char32_t character) {
    const ScreenFontCharacter* end = kScreenFontCharacters + kScreenFontCharacterCount;
    const ScreenFontCharacter* found = std::lower_bound(
        kScreenFontCharacters, end, character,
        [](const ScreenFontCharacter& entry, char32_t c) { return entry.character < c; });
    // lower_bound stops at the first entry not below the character, so a missing one lands on a
    // later entry or on end, which must not be read.
    if (found == end || found->character != character) return nullptr;
    return kScreenFontGlyphs[found->glyph];
}

const uint8_t* GlyphOf(char32_t character) {
    static constexpr uint8_t kHollowBox[16] = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                               0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};
    const uint8_t* glyph = FindGlyph(character);
    return glyph ? glyph : kHollowBox;
}

}  // namespace picture
