#pragma once
// The browser's keys as the PC's: a KeyboardEvent's key (its name, or the
// character it types) and the modifiers held become the BIOS key, by the PC
// keyboard's own rules (pc/bios_keys.h). Knows nothing of the page.
#include <optional>
#include <string_view>

#include "pc/bios_keys.h"

namespace pc {

// The BIOS key of a named browser key (KeyboardEvent.key of more than one
// character): the arrows, PgUp, PgDn, Home, End, Ins, Del and F1 to F12 with
// their modifiers; Enter, Esc, Backspace and Tab; Shift-Tab 0 and 15. None for
// a key the PC has no code for (a modifier alone, CapsLock, ...).
std::optional<BiosKey> BiosKeyOfNamedKey(std::string_view name, KeyModifiers held);

// The BIOS key of a character typed: its byte in the code page in use; with
// Ctrl, a letter or @ [ \ ] ^ _ as its control byte (Ctrl-Space and Ctrl-2 as
// 0 and 3); with Alt, a letter, digit, "-" or "=" as 0 and its code. None for
// a character the code page lacks, or a Ctrl or Alt key the PC has no code for.
std::optional<BiosKey> BiosKeyOfCharacter(char32_t character, KeyModifiers held);

}  // namespace pc
