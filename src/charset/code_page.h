#pragma once
// Characters: the code pages (437 built in, the others from iconv) and text
// made safe for a terminal.
//
// The code page is the PC's font: the glyph each byte is shown as, and the byte
// a typed character becomes. It changes nothing else: the bytes of menus and
// texts are stored, compared and printed as they are, whatever the code page.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

constexpr int kDefaultCodePage = 437;
// What a code page setting holds when its text is no number.
constexpr int kCodePageNoNumber = -1;

// The number of a code page setting: digits only. False where the text is
// something else (a sign, blanks, letters, a number too big for an int).
bool ParseCodePageNumber(std::string_view text, int& number);

// Makes the code page `number` the PC's font. 437 is the PC's own table; any
// other is built once from iconv ("CP<n>", else "IBM<n>"), where it must be a
// single-byte code page with ASCII's letters and digits. Codes 1 to 31 and 127
// keep the PC's glyphs and 0 is a blank in every code page; a byte the code
// page has no character for, or one that is not one column wide (a combining
// mark, a joiner, a mark of direction, a wide character), shows as U+FFFD.
// False, with the reason and the font left as it was, where iconv does not know
// the code page or it cannot be a PC's font. Asking for the code page already
// in use costs nothing.
bool LoadCodePage(int number, std::string& problem);

// Whether LoadCodePage(number) would succeed, with its reason where not; the
// font in use is left as it is.
bool CodePageCanBeHad(int number, std::string& problem);

// The number of the code page in use.
int CurrentCodePage();

// The Unicode glyph of a byte in the code page in use.
char32_t CodePageToUnicode(uint8_t c);
// The byte of a typed Unicode character in the code page in use, or -1 where
// it has none. ASCII characters are their own bytes; U+FFFD has no byte.
int UnicodeToCodePage(char32_t u);

// UTF-8 of code page bytes as the screen shows them, each its glyph in the
// code page in use, and a blank for any control character the glyph would be
// (C0, DEL, C1), so that the text holds none. The bytes are taken `step`
// apart: 2 reads the characters of a row of video memory.
std::string ShownText(const uint8_t* bytes, int count, int step = 1);
std::string ShownText(std::string_view bytes);
// The same, without the blanks at either end.
std::string TrimmedShownText(const uint8_t* bytes, int count, int step = 1);
std::string TrimmedShownText(std::string_view bytes);

}  // namespace pc
