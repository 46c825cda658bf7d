#include "pc/bios_keys.h"

namespace pc {

namespace {

struct CharacterKey {
    char character;
    uint8_t scanCode;
};

// What the BIOS gives for a key with Shift, Ctrl or Alt held. Shift with a
// cursor key, Ins or Del gives the plain key. With more than one held, Alt
// goes before Ctrl and Ctrl before Shift, as the BIOS looks at them.
struct ModifiedKey {
    uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedKey kModifiedKeys[] = {
    // plain      Shift        Ctrl  Alt
    {scan::F1, 84, 94, 104},
    {scan::F2, 85, 95, 105},
    {scan::F3, 86, 96, 106},
    {scan::F4, 87, 97, 107},
    {scan::F5, 88, 98, 108},
    {scan::F6, 89, 99, 109},
    {scan::F7, 90, 100, 110},
    {scan::F8, 91, 101, 111},
    {scan::F9, 92, 102, 112},
    {scan::F10, 93, 103, 113},
    {scan::F11, 135, 137, 139},
    {scan::F12, 136, 138, 140},
    {scan::Home, scan::Home, 119, 151},
    {scan::Up, scan::Up, 141, 152},
    {scan::PgUp, scan::PgUp, 132, 153},
    {scan::Left, scan::Left, 115, 155},
    {scan::Right, scan::Right, 116, 157},
    {scan::End, scan::End, 117, 159},
    {scan::Down, scan::Down, 145, 160},
    {scan::PgDn, scan::PgDn, 118, 161},
    {scan::Ins, scan::Ins, 146, 162},
    {scan::Del, scan::Del, 147, 163},
};

// BIOS scan codes of the letter keys A to Z: Alt with a letter gives 0 and these.
constexpr uint8_t kLetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

// Alt with the keys of the top row.
constexpr CharacterKey kAltTopRow[] = {
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125},
    {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
};

}  // namespace

BiosKey ExtendedWithModifiers(uint8_t scanCode, KeyModifiers held) {
    for (const ModifiedKey& key : kModifiedKeys) {
        if (key.plain != scanCode) continue;
        if (held.alt) return {true, key.alt};
        if (held.ctrl) return {true, key.ctrl};
        if (held.shift) return {true, key.shift};
        break;
    }
    return {true, scanCode};
}

std::optional<BiosKey> AltKeyOf(char32_t u) {
    if (u >= 'a' && u <= 'z') return BiosKey{true, kLetterScanCodes[u - 'a']};
    if (u >= 'A' && u <= 'Z') return BiosKey{true, kLetterScanCodes[u - 'A']};
    for (const CharacterKey& key : kAltTopRow)
        if (static_cast<char32_t>(key.character) == u) return BiosKey{true, key.scanCode};
    return std::nullopt;
}

}  // namespace pc
