// The browser's keys as the PC's: KeyboardEvent names and typed characters,
// with the modifiers held, to the BIOS keys the program reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser/browser_keys.h"
#include "charset/code_page.h"

namespace {

using pc::BiosKey;
using pc::KeyModifiers;

// An ordinary key: the flag is false and the byte is the character's code, as 13 for Enter.
BiosKey P(uint8_t code) { return {false, code}; }
// An extended key: the flag is true and the byte is a scan code, as 72 for the up arrow.
BiosKey X(uint8_t scanCode) { return {true, scanCode}; }

// The three flags stand for Shift, Ctrl and Alt, in that order.
constexpr KeyModifiers kNone{}, kShift{true, false, false}, kCtrl{false, true, false},
    kAlt{false, false, true}, kCtrlAlt{false, true, true};

// One row of the named-key table. An expected value of nullopt means that the key gives the
// program nothing at all.
struct NamedCase {
    const char* name;
    const char* key;
    KeyModifiers held;
    std::optional<BiosKey> expected;
};
// The rows pin down how a modifier picks the code. F1 is 59 alone, 84 with Shift, 94 with Ctrl and
// 104 with Alt, and Alt wins when Ctrl is held too. Shift leaves ArrowUp at 72 but turns Tab from
// the plain 9 into the extended 15.
const NamedCase kNamedCases[] = {
    {"the arrows", "ArrowUp", kNone, X(72)},
    {"down", "ArrowDown", kNone, X(80)},
    {"left", "ArrowLeft", kNone, X(75)},
    {"right", "ArrowRight", kNone, X(77)},
    {"PgUp", "PageUp", kNone, X(73)},
    {"PgDn", "PageDown", kNone, X(81)},
    {"Home", "Home", kNone, X(71)},
    {"End", "End", kNone, X(79)},
    {"Ins", "Insert", kNone, X(82)},
    {"Del", "Delete", kNone, X(83)},
    {"F1", "F1", kNone, X(59)},
    {"F10", "F10", kNone, X(68)},
    {"F11", "F11", kNone, X(133)},
    {"F12", "F12", kNone, X(134)},
    {"Shift-F1", "F1", kShift, X(84)},
    {"Ctrl-F1", "F1", kCtrl, X(94)},
    {"Alt-F1", "F1", kAlt, X(104)},
    {"Ctrl+Alt-F1 is Alt-F1", "F1", kCtrlAlt, X(104)},
    {"Shift with an arrow is the arrow", "ArrowUp", kShift, X(72)},
    {"Ctrl-PgDn", "PageDown", kCtrl, X(118)},
    {"Alt-End", "End", kAlt, X(159)},
    {"Enter", "Enter", kNone, P(13)},
    {"Esc", "Escape", kNone, P(27)},
    {"Backspace", "Backspace", kNone, P(8)},
    {"Tab", "Tab", kNone, P(9)},
    {"Shift-Tab", "Tab", kShift, X(15)},
    {"a modifier alone", "Shift", kShift, std::nullopt},
    {"a key the PC lacks", "AudioVolumeUp", kNone, std::nullopt},
};

TEST(BrowserKeys, NamedKeysGiveTheBiosKeysWithTheirModifiers) {
    for (const NamedCase& c : kNamedCases) {
        // Puts the row's name into a failure's message, as the check below has the same source
        // position for the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::BiosKeyOfNamedKey(c.key, c.held), c.expected);
    }
}

struct CharacterCase {
    const char* name;
    char32_t character;
    KeyModifiers held;
    std::optional<BiosKey> expected;
};
// Ctrl gives a letter's place in the alphabet whatever its case, so c is 3 and Z is 26, and Ctrl-[
// is 27, the same byte as Esc. Alt gives extended keys instead, so x is scan code 45.
const CharacterCase kCharacterCases[] = {
    {"a letter", U'a', kNone, P('a')},
    {"a capital", U'Q', kShift, P('Q')},
    {"a digit", U'7', kNone, P('7')},
    {"a character of code page 437", U'é', kNone, P(0x82)},
    {"a box-drawing character", U'═', kNone, P(0xCD)},
    {"one code page 437 lacks", U'€', kNone, std::nullopt},
    {"Ctrl with a letter", U'c', kCtrl, P(3)},
    {"Ctrl with a capital", U'Z', kCtrl, P(26)},
    {"Ctrl-[", U'[', kCtrl, P(27)},
    {"Ctrl-\\", U'\\', kCtrl, P(28)},
    {"Ctrl-Space", U' ', kCtrl, X(3)},
    {"Ctrl with a key that has no control code", U';', kCtrl, std::nullopt},
    {"Alt with a letter", U'x', kAlt, X(45)},
    {"Alt with a capital", U'A', kAlt, X(30)},
    {"Alt with a digit", U'1', kAlt, X(120)},
    {"Alt with =", U'=', kAlt, X(131)},
    {"Alt with a key the BIOS has no code for", U';', kAlt, std::nullopt},
};

TEST(BrowserKeys, CharactersGiveTheirBytesAndTheirControlAndAltKeys) {
    std::string problem;
    // The expected bytes, such as 0x82 for é, are those of code page 437, so it is loaded before
    // the first row. If that fails, the ASSERT ends the test with the loader's message.
    ASSERT_TRUE(pc::LoadCodePage(437, problem)) << problem;
    for (const CharacterCase& c : kCharacterCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::BiosKeyOfCharacter(c.character, c.held), c.expected);
    }
}

}  // namespace
