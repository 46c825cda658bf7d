#pragma once
// The PC keyboard's own rules, for every backend that turns a host's keys into
// the PC's: the codes of keys held with Shift, Ctrl or Alt, and of Alt with a
// letter or a key of the top row.
#include <cstdint>
#include <optional>

#include "pc/keyboard.h"

namespace pc {

// One key: a plain key's byte in the code page in use, or an extended key's
// scan code (the BIOS hands that over as 0 and then the scan code).
struct BiosKey {
    bool extended = false;
    uint8_t code = 0;
    bool operator==(const BiosKey&) const = default;
};

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The BIOS key of an extended key with the modifiers held: Shift-F1 is 84,
// Ctrl-Up 141, Alt-End 159. Shift with a cursor key, Ins or Del is the plain
// key, as on the PC; with more than one held, Alt goes before Ctrl and Ctrl
// before Shift, as the BIOS looks at them. A key the BIOS has no modified codes
// for stays itself.
BiosKey ExtendedWithModifiers(uint8_t scanCode, KeyModifiers held);

// Alt with a letter (either case), a digit, "-" or "=": 0 and the key's code;
// none for any other character.
std::optional<BiosKey> AltKeyOf(char32_t character);

}  // namespace pc
