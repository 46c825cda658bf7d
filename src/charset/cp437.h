#pragma once
// Code page 437 and Unicode: the glyph of every byte the PC shows, and the byte
// of a typed character.
#include <cstdint>
#include <string>

namespace pc {

// The Unicode glyph of a code page 437 byte as the PC screen shows it: codes 1 to
// 31 and 127 are the PC's pictures (smileys, arrows, triangles), 0 is a blank.
char32_t Cp437ToUnicode(uint8_t c);
// The byte for a Unicode character, or -1 where code page 437 has none.
int UnicodeToCp437(char32_t u);
// UTF-8 of a run of code page 437 bytes, each as its glyph.
std::string Cp437ToUtf8(const uint8_t* bytes, int count);
std::string Utf8Of(char32_t u);

}  // namespace pc
