// Code page 437: every row of the table as the PC's character chart draws it,
// and typed characters mapped back while it is the PC's font.
#include <gtest/gtest.h>

#include <string>

#include "charset/code_page.h"
#include "charset/cp437.h"

namespace {

TEST(CodePage437, EachRowShowsThePcGlyphs) {
    const struct {
        int first;
        const char* glyphs;  // 16 characters from `first`
    } rows[] = {
        {0x00, " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"},      {0x10, "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"}, {0x20, " !\"#$%&'()*+,-./"},
        {0x30, "0123456789:;<=>?"},      {0x40, "@ABCDEFGHIJKLMNO"}, {0x50, "PQRSTUVWXYZ[\\]^_"},
        {0x60, "`abcdefghijklmno"},      {0x70, "pqrstuvwxyz{|}~⌂"}, {0x80, "ÇüéâäàåçêëèïîìÄÅ"},
        {0x90, "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"},      {0xA0, "áíóúñÑªº¿⌐¬½¼¡«»"}, {0xB0, "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"},
        {0xC0, "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"},      {0xD0, "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"}, {0xE0, "αßΓπΣσµτΦΘΩδ∞φε∩"},
        {0xF0, "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        std::string glyphs;
        for (int i = 0; i < 16; ++i)
            glyphs += pc::Utf8Of(pc::Cp437ToUnicode(static_cast<uint8_t>(row.first + i)));
        EXPECT_EQ(glyphs, row.glyphs);
    }
}

TEST(CodePage437, TypedGlyphsMapBackToTheirBytes) {
    ASSERT_EQ(pc::CurrentCodePage(), 437);
    for (int c = 1; c < 256; ++c) EXPECT_EQ(pc::UnicodeToCodePage(pc::Cp437ToUnicode(c)), c) << c;
    EXPECT_EQ(pc::UnicodeToCodePage(U' '), 0x20);  // the blank of code 0 types as a space
    EXPECT_EQ(pc::UnicodeToCodePage(U'€'), -1);
    EXPECT_EQ(pc::UnicodeToCodePage(U'\u00c0'), -1);  // À is not in code page 437
}

}  // namespace
