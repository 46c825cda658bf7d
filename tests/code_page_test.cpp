// The code page as the PC's font: the glyphs of the DOS code pages built from
// iconv, the PC's own pictures kept for the control codes, typed characters
// mapped back to bytes, the code pages that are refused, and the letter case
// that names ignore.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "charset/ascii_case.h"
#include "charset/code_page.h"
#include "charset/cp437.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "support/headless_pc.h"
#include "terminal/terminal_keys.h"

namespace {

const int kDosCodePages[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869};

// Loads a code page for the life of the object; 437 comes back afterwards.
class ScopedCodePage {
public:
    explicit ScopedCodePage(int number) {
        std::string problem;
        EXPECT_TRUE(pc::LoadCodePage(number, problem)) << number << ": " << problem;
    }
    ~ScopedCodePage() {
        std::string problem;
        pc::LoadCodePage(pc::kDefaultCodePage, problem);
    }
};

TEST(CodePage, BytesShowTheGlyphsOfTheirCodePage) {
    // clang-format off
    const struct {
        int codePage;
        uint8_t c;
        char32_t glyph;
    } cases[] = {
        {437, 0xE1, U'ß'}, {437, 0xB5, U'╡'}, {737, 0x80, U'Α'}, {737, 0xE0, U'ω'},
        {775, 0x80, U'Ć'}, {850, 0x9B, U'ø'}, {850, 0xB5, U'Á'}, {850, 0xC9, U'╔'},
        {852, 0xA5, U'ą'}, {855, 0x80, U'ђ'}, {857, 0x8D, U'ı'}, {860, 0x84, U'ã'},
        {861, 0x8B, U'Ð'}, {862, 0x80, U'א'}, {863, 0x84, U'Â'}, {865, 0x9B, U'ø'},
        {866, 0x80, U'А'}, {866, 0xE0, U'р'}, {866, 0xB3, U'│'}, {869, 0xA4, U'Α'},
        // The no-break space, the first character past the C1 controls.
        {850, 0xFF, U'\u00A0'}, {866, 0xFF, U'\u00A0'},
        // Bytes the code page has no character for.
        {857, 0xD5, U'\uFFFD'}, {869, 0x80, U'\uFFFD'},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " byte " << int(c.c));
        ScopedCodePage codePage(c.codePage);
        EXPECT_EQ(pc::CurrentCodePage(), c.codePage);
        EXPECT_EQ(pc::CodePageToUnicode(c.c), c.glyph);
    }
}

TEST(CodePage, EveryCodePageKeepsThePcPicturesAndAscii) {
    for (int number : kDosCodePages) {
        SCOPED_TRACE(number);
        ScopedCodePage codePage(number);
        for (int c = 0; c < 0x80; ++c) {
            char32_t expected = c < 0x20 || c == 0x7F ? pc::Cp437ToUnicode(c) : char32_t(c);
            EXPECT_EQ(pc::CodePageToUnicode(c), expected) << c;
        }
        EXPECT_EQ(pc::CodePageToUnicode(0x1E), U'▲');  // the viewer's scroll bar
        EXPECT_EQ(pc::CodePageToUnicode(0x1F), U'▼');
    }
}

TEST(CodePage, TypedGlyphsMapBackToTheirBytes) {
    for (int number : kDosCodePages) {
        SCOPED_TRACE(number);
        ScopedCodePage codePage(number);
        for (int c = 1; c < 256; ++c) {
            char32_t glyph = pc::CodePageToUnicode(c);
            if (glyph == U'\uFFFD') continue;
            int typed = pc::UnicodeToCodePage(glyph);
            ASSERT_GT(typed, 0) << c;
            EXPECT_EQ(pc::CodePageToUnicode(typed), glyph) << c;
            // A picture of a control code that the code page also has among
            // its characters types as the character.
            if (c >= 0x80) {
                EXPECT_EQ(typed, c);
            }
        }
        EXPECT_EQ(pc::UnicodeToCodePage(U'\uFFFD'), -1);
    }
}

TEST(CodePage, TypedCharactersBecomeBytesOfTheCodePageInUse) {
    const struct {
        int codePage;
        const char* typed;
        std::optional<uint8_t> byte;  // none: dropped
    } cases[] = {
        {866, "Ж", 0x86},         {437, "Ж", std::nullopt}, {850, "Á", 0xB5},
        {437, "Á", std::nullopt}, {866, "╡", 0xB5},         {850, "╡", std::nullopt},
        {866, "☺", 0x01},         {866, "a", 'a'},          {857, "\uFFFD", std::nullopt},
        {437, "¶", 0x14},         {850, "¶", 0xF4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.typed);
        ScopedCodePage codePage(c.codePage);
        pc::KeyDecoder decoder;
        decoder.Feed(c.typed);
        std::optional<pc::BiosKey> key = decoder.Next();
        EXPECT_EQ(key, c.byte ? std::optional(pc::BiosKey{false, *c.byte}) : std::nullopt);
    }
}

TEST(CodePage, CodePagesThatCannotBeThePcsFontAreRefused) {
    const struct {
        const char* name;
        int number;
        const char* problemHas;
    } cases[] = {
        {"one iconv does not know", 12345, "code page 12345 is not known"},
        {"no number at all", pc::kCodePageNoNumber, "BREVINOR_CODEPAGE"},
        {"a multi-byte code page", 932, "several bytes"},
        {"EBCDIC", 500, "ASCII"},
    };
    ScopedCodePage russian(866);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(pc::LoadCodePage(c.number, problem));
        EXPECT_NE(problem.find(c.problemHas), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
        // The font in use stays.
        EXPECT_EQ(pc::CurrentCodePage(), 866);
        EXPECT_EQ(pc::CodePageToUnicode(0x80), U'А');
    }
}

TEST(CodePage, SettingsAreDigitsOnly) {
    const struct {
        const char* text;
        bool number;
        int value;
    } cases[] = {
        {"866", true, 866},  {"0850", true, 850}, {"12345", true, 12345},    {"", false, 0},
        {"cp866", false, 0}, {"866 ", false, 0},  {" 866", false, 0},        {"-866", false, 0},
        {"+866", false, 0},  {"8.5", false, 0},   {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int value = 0;
        EXPECT_EQ(pc::ParseCodePageNumber(c.text, value), c.number);
        if (c.number) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// The machine's code page is part of its settings: a headless PC shows 437
// whatever an earlier machine used.
TEST(CodePage, EachMachineShowsTheCodePageOfItsSettings) {
    {
        HeadlessPc pc({.codePage = 866});
        pc::TextVideoMemory()[0] = 0x80;
        EXPECT_EQ(pc.Text(1, 1, 1, 1), Rows{"А"});
    }
    HeadlessPc pc;
    pc::TextVideoMemory()[0] = 0x80;
    EXPECT_EQ(pc.Text(1, 1, 1, 1), Rows{"Ç"});
    EXPECT_THROW(pc::ResetMachine({.codePage = 12345}), std::invalid_argument);
    EXPECT_EQ(pc::CurrentCodePage(), 437);
}

// Text as the screen shows it, for a page's title or a disk's name in a list:
// the glyphs of the code page in use, the PC's pictures for the low codes, a
// blank for 0, and bytes taken from every other cell of video memory.
TEST(CodePage, BytesBecomeTheTextTheScreenShows) {
    const struct {
        const char* name;
        int codePage;
        std::string bytes;
        int step;
        std::string shown, trimmed;
    } cases[] = {
        {"ASCII", 437, "Hello", 1, "Hello", "Hello"},
        {"box lines and accents", 437, "\xC9\xCD\xBB \x82", 1, "╔═╗ é", "╔═╗ é"},
        {"the PC's pictures", 437, "\x01\x0D\x1B\x7F", 1, "☺♪←⌂", "☺♪←⌂"},
        {"another code page", 866, "\x80\xE0", 1, "Ар", "Ар"},
        {"blanks and zero bytes at the ends", 437, std::string("\0 a b \0", 7), 1, "  a b  ",
         "a b"},
        {"blanks alone", 437, "   ", 1, "   ", ""},
        {"the characters of video cells", 437,
         std::string(" \x1F"
                     "A\x1F"
                     "\xDB\x1F"
                     " \x1F",
                     8),
         2, " A█ ", "A█"},
        {"nothing", 437, "", 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCodePage codePage(c.codePage);
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        int count = static_cast<int>(c.bytes.size()) / c.step;
        EXPECT_EQ(pc::ShownText(bytes, count, c.step), c.shown);
        EXPECT_EQ(pc::TrimmedShownText(bytes, count, c.step), c.trimmed);
        if (c.step == 1) {
            EXPECT_EQ(pc::ShownText(c.bytes), c.shown);
            EXPECT_EQ(pc::TrimmedShownText(c.bytes), c.trimmed);
        }
    }
}

// Only ASCII's letters have a case: a byte above 127 is a letter of one code
// page and a box line of another, and stays as it is in all.
TEST(AsciiCase, LowersAsciiLettersAlone) {
    const struct {
        const char* name;
        std::string text, lower;
    } cases[] = {
        {"a DOS name", "BREVINOR.MNU", "brevinor.mnu"},
        {"mixed, digits and marks", "!Brevnor.1ST", "!brevnor.1st"},
        {"the bytes beside A and Z", "@[`{", "@[`{"},
        {"code page 437's capitals", "\x80\x8E\x90\x99", "\x80\x8E\x90\x99"},
        {"Latin-1's capitals", "\xC0\xC9\xDE", "\xC0\xC9\xDE"},
        {"a zero byte", std::string("A\0B", 3), std::string("a\0b", 3)},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::AsciiLowerCase(c.text), c.lower);
    }
}

}  // namespace
