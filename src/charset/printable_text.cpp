#include "charset/printable_text.h"

#include <cstdio>

namespace pc {

namespace {

// Characters that a terminal acts on, or that turn the text after them around
// and so disguise it: C0 controls, DEL, C1 controls, the bidirectional
// embeddings and overrides, and the bidirectional isolates.
struct CharacterRange {
    char32_t first, last;
};
constexpr CharacterRange kEscapedCharacters[] = {
    {0x00, 0x1F}, {0x7F, 0x7F}, {0x80, 0x9F}, {0x202A, 0x202E}, {0x2066, 0x2069},
};

bool IsEscaped(char32_t character) {
    for (const CharacterRange& range : kEscapedCharacters)
        if (character >= range.first && character <= range.last) return true;
    return false;
}

// The length of the well-formed UTF-8 character that the text starts with, and
// the character; 0 when it starts with none (an overlong form, a surrogate, a
// byte out of place).
size_t Utf8CharacterAt(std::string_view text, char32_t& character) {
    auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || text.size() < length) return 0;
    character = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        character = character << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < kLeast[length] || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF))
        return 0;
    return length;
}

// "\x1B" for each byte.
void AppendEscaped(std::string& printable, std::string_view bytes) {
    for (char c : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
        printable += escape;
    }
}

// The text as Printable shows it; with strayBytesToo, a byte that starts no
// UTF-8 character is escaped as well.
std::string Shown(std::string_view text, bool highBytesToo, bool strayBytesToo) {
    std::string printable;
    while (!text.empty()) {
        char32_t character = 0;
        size_t length = Utf8CharacterAt(text, character);
        // A byte that starts no UTF-8 character is shown by an 8-bit terminal
        // as itself, 0x9B as the control CSI.
        const bool stray = length == 0;
        if (stray) {
            length = 1;
            character = static_cast<unsigned char>(text[0]);
        }
        if (IsEscaped(character) || (highBytesToo && character > 127) || (strayBytesToo && stray))
            AppendEscaped(printable, text.substr(0, length));
        else
            printable += text.substr(0, length);
        text.remove_prefix(length);
    }
    return printable;
}

}  // namespace

std::string Printable(std::string_view text, bool highBytesToo) {
    return Shown(text, highBytesToo, false);
}

std::string PrintableUtf8(std::string_view text) { return Shown(text, false, true); }

}  // namespace pc
