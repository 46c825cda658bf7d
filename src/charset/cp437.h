#pragma once
// Code page 437 and Unicode: the glyph of every byte the PC shows.
#include <cstdint>
#include <string>

namespace pc {

// The Unicode glyph of a code page 437 byte as the PC screen shows it: codes 1 to
// 31 and 127 are the PC's pictures (smileys, arrows, triangles), 0 is a blank.
char32_t Cp437ToUnicode(uint8_t c);
// UTF-8 of one character.
std::string Utf8Of(char32_t u);

}  // namespace pc
