// Text from outside made safe for a terminal or a page: what is escaped as
// \xNN and what stays as it is, for a terminal and for well-formed UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "charset/printable_text.h"

namespace {

TEST(PrintableText, EscapesWhatATerminalActsOnAndStrayBytesForUtf8) {
    const struct {
        const char* name;
        std::string text, printable, utf8;
    } cases[] = {
        {"plain ASCII", "disk/one.zip", "disk/one.zip", "disk/one.zip"},
        {"UTF-8 letters stay", "Caf\xC3\xA9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"controls", "a\tb\nc\x1B[2J\x7F", "a\\x09b\\x0Ac\\x1B[2J\\x7F",
         "a\\x09b\\x0Ac\\x1B[2J\\x7F"},
        {"a C1 control in UTF-8", "x\xC2\x9By", "x\\xC2\\x9By", "x\\xC2\\x9By"},
        {"a raw CSI byte", "x\x9By", "x\\x9By", "x\\x9By"},
        {"a right-to-left override",
         "a\xE2\x80\xAE"
         "b",
         "a\\xE2\\x80\\xAEb", "a\\xE2\\x80\\xAEb"},
        {"bytes FF FE: kept for an 8-bit terminal, escaped for UTF-8", "n\xFF\xFE.txt",
         "n\xFF\xFE.txt", "n\\xFF\\xFE.txt"},
        {"a name in code page 437, its byte a C1 control's", "caf\x82", "caf\\x82", "caf\\x82"},
        {"a name in Latin-1", "caf\xE9", "caf\xE9", "caf\\xE9"},
        {"a character cut short", "ab\xC3", "ab\xC3", "ab\\xC3"},
        {"an overlong slash", "\xC0\xAF", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\xED\xA0\\x80", "\\xED\\xA0\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::Printable(c.text, false), c.printable);
        EXPECT_EQ(pc::PrintableUtf8(c.text), c.utf8);
    }
}

}  // namespace
