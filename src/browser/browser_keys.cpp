/*
 * Turns one browser key press into a BIOS key by two routes: named keys are looked up in two
 * tables, typed characters go by the modifiers held and then by the code page. Both answer nullopt
 * for a key without a PC code.
 */
#include "browser/browser_keys.h"

#include "charset/code_page.h"

namespace pc {

namespace {

// The browser's names of the keys that are extended keys on the PC.
struct NamedKey {
    std::string_view name;
    // In the plain table this holds the key's byte itself, not a scan code.
    uint8_t scanCode;
};
// clang-format off
constexpr NamedKey kExtendedKeys[] = {
    {"ArrowUp", scan::Up},     {"ArrowDown", scan::Down}, {"ArrowLeft", scan::Left},
    {"ArrowRight", scan::Right}, {"PageUp", scan::PgUp},  {"PageDown", scan::PgDn},
    {"Home", scan::Home},      {"End", scan::End},        {"Insert", scan::Ins},
    {"Delete", scan::Del},
    {"F1", scan::F1}, {"F2", scan::F2}, {"F3", scan::F3}, {"F4", scan::F4},
    {"F5", scan::F5}, {"F6", scan::F6}, {"F7", scan::F7}, {"F8", scan::F8},
    {"F9", scan::F9}, {"F10", scan::F10}, {"F11", scan::F11}, {"F12", scan::F12},
};
// The browser's names of the keys that are plain bytes on the PC.
constexpr NamedKey kPlainKeys[] = {
    {"Enter", kEnter}, {"Escape", kEsc}, {"Backspace", kBackspace}, {"Tab", kTab},
};
// clang-format on

}  // namespace

std::optional<BiosKey> BiosKeyOfNamedKey(std::string_view name, KeyModifiers held) {
    for (const NamedKey& named : kExtendedKeys)
        if (named.name == name) return ExtendedWithModifiers(named.scanCode, held);
    // Tested before the plain table, whose Tab entry would answer with the shift lost.
    if (name == "Tab" && held.shift) return BiosKey{true, scan::ShiftTab};
    for (const NamedKey& named : kPlainKeys)
        if (named.name == name) return BiosKey{false, named.scanCode};
    return std::nullopt;
}

std::optional<BiosKey> BiosKeyOfCharacter(char32_t character, KeyModifiers held) {
    // Alt goes first: with Ctrl held as well, the Ctrl rules are not reached.
    if (held.alt) return AltKeyOf(character);
    if (held.ctrl) {
        // Folding the case makes Ctrl-c and Ctrl-C the same: 'C' - '@' = 3.
        char32_t upper = character >= 'a' && character <= 'z' ? character - 32 : character;
        if (upper >= '@' && upper <= '_') return BiosKey{false, static_cast<uint8_t>(upper - '@')};
        if (upper == ' ' || upper == '2') return BiosKey{true, scan::CtrlAt};
        return std::nullopt;
    }
    int code = UnicodeToCodePage(character);
    if (code < 0) return std::nullopt;
    return BiosKey{false, static_cast<uint8_t>(code)};
}

}  // namespace pc
