#include "charset/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "charset/cp437.h"

namespace pc {

namespace {

using GlyphTable = std::array<char32_t, 256>;

// What a byte shows where its code page has no character for it, or none that
// fills one cell.
constexpr char32_t kNoCharacter = 0xFFFD;

struct CodePage {
    int number;
    GlyphTable glyphs;
};

// Codes 0 to 31 and 127 are the PC's own in every code page: the pictures of
// the character generator (the viewer's scroll bar triangles are 30 and 31).
bool KeepsPcGlyph(int c) { return c < 0x20 || c == 0x7F; }

GlyphTable Cp437Glyphs() {
    GlyphTable glyphs{};
    for (int c = 0; c < 256; ++c) glyphs[c] = Cp437ToUnicode(static_cast<uint8_t>(c));
    return glyphs;
}

CodePage& Current() {
    static CodePage current{kDefaultCodePage, Cp437Glyphs()};
    return current;
}

// iconv from a code page to UTF-32, opened by the names glibc gives the DOS
// code pages, closed when done.
class CodePageConverter {
public:
    explicit CodePageConverter(int number) {
        for (const char* prefix : {"CP", "IBM"}) {
            std::string name = prefix + std::to_string(number);
            converter_ = iconv_open("UTF-32LE", name.c_str());
            if (Open()) return;
        }
    }
    ~CodePageConverter() {
        if (Open()) iconv_close(converter_);
    }
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    bool Open() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

    // What one byte on its own becomes.
    enum class Outcome { Character, NoCharacter, Incomplete };
    Outcome Convert(uint8_t c, char32_t& u) {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char input[1] = {static_cast<char>(c)};
        unsigned char output[16];
        char* in = input;
        char* out = reinterpret_cast<char*>(output);
        size_t inLeft = sizeof input, outLeft = sizeof output;
        if (iconv(converter_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
            return errno == EINVAL ? Outcome::Incomplete : Outcome::NoCharacter;
        if (sizeof output - outLeft != 4) return Outcome::NoCharacter;  // none, or several
        u = output[0] | output[1] << 8 | output[2] << 16 | static_cast<char32_t>(output[3]) << 24;
        return Outcome::Character;
    }

private:
    iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
};

// C0 and C1 controls and DEL show nothing: a byte that iconv makes one of has
// no glyph in the code page.
bool IsControlCharacter(char32_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

struct CharacterRange {
    char32_t first, last;
};

// The characters a terminal shows in no column (combining marks, joiners, the
// marks of direction) or in two (the wide ones of East Asia), of the blocks
// that single-byte code pages draw on: the combining accents (1258, 1129), the
// Hebrew points (1255), the Arabic vowel marks (1256, 864, 1046), the Thai and
// Lao vowel and tone marks (874, 1133) and the format characters (1255, 1256).
constexpr CharacterRange kNotOneColumn[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x061C, 0x061C}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},
    {0x0EC8, 0x0ECD}, {0x1100, 0x115F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x202A, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x206F}, {0x20D0, 0x20FF}, {0x2E80, 0x303E},
    {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFE00, 0xFE0F}, {0xFE10, 0xFE19}, {0xFE20, 0xFE2F}, {0xFE30, 0xFE6F},
    {0xFEFF, 0xFEFF}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
};

// A cell is one column: a character shown in none or in two would shift the
// rest of its row on a terminal and in a picture's text.
bool IsOneColumnWide(char32_t u) {
    for (const CharacterRange& range : kNotOneColumn)
        if (u >= range.first && u <= range.last) return false;
    return true;
}

// The menu keywords, the program's own texts and every name on a disk are
// ASCII: a code page that moves ASCII's letters and digits (EBCDIC) is no
// PC's font.
bool KeepsAsciiLettersAndDigits(const GlyphTable& glyphs) {
    auto kept = [&](char32_t first, char32_t last) {
        for (char32_t u = first; u <= last; ++u)
            if (glyphs[u] != u) return false;
        return true;
    };
    return kept('0', '9') && kept('A', 'Z') && kept('a', 'z');
}

std::string Named(int number) { return "code page " + std::to_string(number); }

bool BuildCodePage(int number, GlyphTable& glyphs, std::string& problem) {
    CodePageConverter converter(number);
    if (!converter.Open()) {
        problem = Named(number) + " is not known (iconv has neither CP" + std::to_string(number) +
                  " nor IBM" + std::to_string(number) + ")";
        return false;
    }
    for (int c = 0; c < 256; ++c) {
        if (KeepsPcGlyph(c)) {
            glyphs[c] = Cp437ToUnicode(static_cast<uint8_t>(c));
            continue;
        }
        char32_t u = kNoCharacter;
        switch (converter.Convert(static_cast<uint8_t>(c), u)) {
        case CodePageConverter::Outcome::Incomplete:
            problem = Named(number) + " has characters of several bytes; the PC shows one a byte";
            return false;
        case CodePageConverter::Outcome::NoCharacter: u = kNoCharacter; break;
        case CodePageConverter::Outcome::Character: break;
        }
        glyphs[c] = IsControlCharacter(u) || !IsOneColumnWide(u) ? kNoCharacter : u;
    }
    if (!KeepsAsciiLettersAndDigits(glyphs)) {
        problem = Named(number) + " does not keep ASCII's letters and digits; it is no PC's font";
        return false;
    }
    return true;
}

}  // namespace

bool ParseCodePageNumber(std::string_view text, int& number) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end;
}

bool LoadCodePage(int number, std::string& problem) {
    CodePage& current = Current();
    if (number == current.number) return true;
    if (number < 0) {
        problem = "BREVINOR_CODEPAGE is no code page number (such as 437 or 866)";
        return false;
    }
    GlyphTable glyphs = Cp437Glyphs();
    if (number != kDefaultCodePage && !BuildCodePage(number, glyphs, problem)) return false;
    current = {number, glyphs};
    return true;
}

bool CodePageCanBeHad(int number, std::string& problem) {
    if (number == kDefaultCodePage || number == Current().number) return true;
    if (number < 0) {
        problem = "no code page number (such as 437 or 866)";
        return false;
    }
    GlyphTable glyphs = Cp437Glyphs();
    return BuildCodePage(number, glyphs, problem);
}

int CurrentCodePage() { return Current().number; }

char32_t CodePageToUnicode(uint8_t c) { return Current().glyphs[c]; }

int UnicodeToCodePage(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
    if (u == kNoCharacter) return -1;
    // A glyph that is both a picture of a control code and a character of the
    // code page (¶ and § in 850) is typed as the character.
    const GlyphTable& glyphs = Current().glyphs;
    for (int c = 0x80; c < 256; ++c)
        if (glyphs[c] == u) return c;
    for (int c = 1; c < 0x80; ++c)
        if (glyphs[c] == u) return c;
    return -1;
}

std::string ShownText(const uint8_t* bytes, int count, int step) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char32_t glyph = CodePageToUnicode(bytes[i * step]);
        text += glyph < U' ' || (glyph >= 0x7F && glyph < 0xA0) ? " " : Utf8Of(glyph);
    }
    return text;
}

std::string ShownText(std::string_view bytes) {
    return ShownText(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size()));
}

std::string TrimmedShownText(const uint8_t* bytes, int count, int step) {
    std::string text = ShownText(bytes, count, step);
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string TrimmedShownText(std::string_view bytes) {
    return TrimmedShownText(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()));
}

}  // namespace pc
