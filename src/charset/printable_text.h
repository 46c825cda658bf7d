#pragma once
// Text from outside (a disk's names and lines, the command line) made safe to
// write to a terminal.
#include <string>
#include <string_view>

namespace pc {

// The text with what a terminal would act on, or what would disguise the text
// after it, shown as \xNN byte by byte: C0 controls, DEL, C1 controls (a raw
// byte or in UTF-8), the bidirectional overrides and isolates (U+202A-U+202E,
// U+2066-U+2069); with highBytesToo, every byte above 127 as well. Other UTF-8
// characters stay as they are.
std::string Printable(std::string_view text, bool highBytesToo);

// The same as Printable(text, false), but for a byte that starts no well-formed
// UTF-8 character (a name in a code page, "\xFF\xFE"), shown as \xNN too:
// the result is always well-formed UTF-8, for a page or a UTF-8 terminal.
std::string PrintableUtf8(std::string_view text);

}  // namespace pc
