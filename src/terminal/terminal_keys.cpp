#include "terminal/terminal_keys.h"

#include <algorithm>

#include "charset/code_page.h"
#include "pc/bios_keys.h"
#include "pc/keyboard.h"

namespace pc {

namespace {

constexpr uint8_t kEscByte = 0x1B;

struct FinalKey {
    char final;
    uint8_t scanCode;
};

// The cursor keys and F1 to F4 by the last byte of their CSI or SS3 sequence.
// clang-format off
constexpr FinalKey kCursorFinals[] = {
    {'A', scan::Up},   {'B', scan::Down}, {'C', scan::Right}, {'D', scan::Left},
    {'H', scan::Home}, {'F', scan::End},  {'P', scan::F1},    {'Q', scan::F2},
    {'R', scan::F3},   {'S', scan::F4},
};
// clang-format on

// rxvt's arrows with Shift (ESC [ a) and with Ctrl (ESC O a).
// clang-format off
constexpr FinalKey kRxvtArrowFinals[] = {
    {'a', scan::Up}, {'b', scan::Down}, {'c', scan::Right}, {'d', scan::Left},
};
// clang-format on

// Modifier bits as xterm counts them: its modifier parameter is 1 + these.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// ESC [ n ~ by its number n, and the modifiers the number itself stands for:
// rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20 (Shift-F1
// and Shift-F2 come as F11 and F12, which no terminal tells apart). rxvt ends
// the same numbers with $, ^ or @ for Shift, Ctrl or both.
struct NumberedKey {
    int number;
    uint8_t scanCode;
    int modifiers;
};
// clang-format off
constexpr NumberedKey kTildeKeys[] = {
    {1, scan::Home, 0},  {2, scan::Ins, 0},  {3, scan::Del, 0},  {4, scan::End, 0},
    {5, scan::PgUp, 0},  {6, scan::PgDn, 0}, {7, scan::Home, 0}, {8, scan::End, 0},
    {11, scan::F1, 0},   {12, scan::F2, 0},  {13, scan::F3, 0},  {14, scan::F4, 0},
    {15, scan::F5, 0},   {17, scan::F6, 0},  {18, scan::F7, 0},  {19, scan::F8, 0},
    {20, scan::F9, 0},   {21, scan::F10, 0}, {23, scan::F11, 0}, {24, scan::F12, 0},
    // F13 to F20 of rxvt and the Linux console
    {25, scan::F3, kShift}, {26, scan::F4, kShift}, {28, scan::F5, kShift}, {29, scan::F6, kShift},
    {31, scan::F7, kShift}, {32, scan::F8, kShift}, {33, scan::F9, kShift}, {34, scan::F10, kShift},
};
// clang-format on

// rxvt's last bytes for the numbered keys with modifiers.
struct ModifierFinal {
    char final;
    int modifiers;
};
constexpr ModifierFinal kRxvtModifierFinals[] = {
    {'~', 0},
    {'$', kShift},
    {'^', kCtrl},
    {'@', kCtrl | kShift},
};

// The numeric keypad in application mode: ESC O and a letter, for the
// character printed on the key.
struct KeypadKey {
    char final;
    char character;
};
constexpr KeypadKey kKeypadFinals[] = {
    {'M', '\r'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'},  {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},  {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

BiosKey Plain(uint8_t code) { return {false, code}; }
BiosKey Extended(uint8_t scanCode) { return {true, scanCode}; }

// The BIOS key of an extended key with the modifiers held (xterm's bits).
BiosKey ModifiedExtended(uint8_t scanCode, int modifiers) {
    return ExtendedWithModifiers(scanCode, {(modifiers & kShift) != 0, (modifiers & kCtrl) != 0,
                                            (modifiers & (kAlt | kMeta)) != 0});
}

template <typename Table>
std::optional<BiosKey> ExtendedByFinal(const Table& table, char final, int modifiers) {
    for (const FinalKey& key : table)
        if (key.final == final) return ModifiedExtended(key.scanCode, modifiers);
    return std::nullopt;
}

std::optional<BiosKey> NumberedKeyOf(int number, int modifiers) {
    for (const NumberedKey& key : kTildeKeys)
        if (key.number == number) return ModifiedExtended(key.scanCode, key.modifiers | modifiers);
    return std::nullopt;
}

// What one step of decoding found at the start of the held bytes.
struct Step {
    bool complete = true;        // false: the bytes so far begin something longer
    size_t length = 0;           // bytes used up
    std::optional<BiosKey> key;  // none for a dropped sequence or character
};
Step NeedMore() { return {false, 0, std::nullopt}; }
Step Use(size_t length, std::optional<BiosKey> key = std::nullopt) { return {true, length, key}; }

bool IsControl(uint8_t c) { return c < 0x20 || c == 0x7F; }

std::optional<BiosKey> KeyOfAscii(uint8_t c) {
    switch (c) {
    case 0x00: return Extended(scan::CtrlAt);
    case '\r':
    case '\n': return Plain(kEnter);
    case 0x7F:
    case 0x08: return Plain(kBackspace);
    default: return Plain(c);
    }
}

std::optional<BiosKey> KeyOfCharacter(char32_t u) {
    if (u < 0x80) return KeyOfAscii(static_cast<uint8_t>(u));
    int code = UnicodeToCodePage(u);
    if (code < 0) return std::nullopt;
    return Plain(static_cast<uint8_t>(code));
}

struct Character {
    bool complete;
    size_t length;
    char32_t u;
};

// One UTF-8 character at `at`; a byte that cannot begin or continue one is a
// Latin-1 character of its own.
Character DecodeCharacter(std::string_view bytes, size_t at) {
    uint8_t lead = static_cast<uint8_t>(bytes[at]);
    int following = lead >= 0xC2 && lead <= 0xDF   ? 1
                    : lead >= 0xE0 && lead <= 0xEF ? 2
                    : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                   : 0;
    if (following == 0) return {true, 1, lead};
    char32_t u = lead & (0x3F >> following);
    for (int i = 1; i <= following; ++i) {
        if (at + i >= bytes.size()) return {false, 0, 0};
        uint8_t next = static_cast<uint8_t>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return {true, 1, lead};
        u = (u << 6) | (next & 0x3F);
    }
    return {true, static_cast<size_t>(following) + 1, u};
}

// The digits of one parameter up to the next ";" or ":" (a sub-parameter);
// 0 for none, held at 1000 so that no reply can overflow it.
int ParameterNumber(std::string_view parameters) {
    int number = 0;
    for (char c : parameters) {
        if (c < '0' || c > '9') break;
        number = std::min(number * 10 + (c - '0'), 1000);
    }
    return number;
}

// xterm's modifier parameter, 1 + the modifier bits; 0 or 1 for none.
int ModifierBits(int parameter) { return parameter > 1 ? (parameter - 1) & 0xFF : 0; }

// The parameters of a key's CSI sequence: "n" or "n;m", where n numbers the key
// and m gives its modifiers.
struct KeyParameters {
    bool cursorKey;  // n is missing or 1, as cursor keys and F1 to F4 send it
    int number;
    int modifiers;
};
KeyParameters ParseKeyParameters(std::string_view parameters) {
    size_t separator = parameters.find(';');
    std::string_view first = parameters.substr(0, parameters.find_first_of(";:"));
    int number = ParameterNumber(first);
    int modifiers = separator == std::string_view::npos
                        ? 0
                        : ModifierBits(ParameterNumber(parameters.substr(separator + 1)));
    return {first.empty() || number == 1, number, modifiers};
}

// The key of a complete CSI sequence: its parameter bytes, whether it had
// intermediate bytes, and its final byte.
std::optional<BiosKey> CsiKey(std::string_view parameters, bool intermediates, char final) {
    if (intermediates) return std::nullopt;
    if (!parameters.empty() && parameters[0] >= '<') return std::nullopt;  // private: < = > ?
    KeyParameters key = ParseKeyParameters(parameters);
    for (const ModifierFinal& numbered : kRxvtModifierFinals)
        if (numbered.final == final)
            return NumberedKeyOf(key.number, key.modifiers | numbered.modifiers);
    if (final == 'Z') return key.cursorKey ? std::optional(Extended(scan::ShiftTab)) : std::nullopt;
    if (parameters.empty())
        if (auto rxvtKey = ExtendedByFinal(kRxvtArrowFinals, final, kShift)) return rxvtKey;
    // Cursor keys carry at most 1 and a modifier ("ESC [ 1 ; 5 A"); other
    // numbers belong to replies such as a cursor position report.
    return key.cursorKey ? ExtendedByFinal(kCursorFinals, final, key.modifiers) : std::nullopt;
}

// ESC O, optional parameters and a final. Older xterms put the modifier
// parameter alone there ("ESC O 5 P"), others after a 1 ("ESC O 1 ; 5 P").
std::optional<BiosKey> Ss3Key(std::string_view parameters, char final) {
    size_t separator = parameters.rfind(';');
    int modifiers = ModifierBits(ParameterNumber(
        separator == std::string_view::npos ? parameters : parameters.substr(separator + 1)));
    if (auto key = ExtendedByFinal(kCursorFinals, final, modifiers)) return key;
    if (auto key = ExtendedByFinal(kRxvtArrowFinals, final, kCtrl | modifiers)) return key;
    for (const KeypadKey& key : kKeypadFinals)
        if (key.final == final) return KeyOfAscii(static_cast<uint8_t>(key.character));
    return std::nullopt;
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
Step ParseLinuxFunctionKey(std::string_view bytes) {
    if (bytes.size() < 4) return NeedMore();
    uint8_t final = static_cast<uint8_t>(bytes[3]);
    if (IsControl(final) || final >= 0x80) return Use(3);
    if (final >= 'A' && final <= 'E') return Use(4, Extended(scan::F1 + (final - 'A')));
    return Use(4);
}

// ESC [ parameters intermediates final. A control character or a non-ASCII
// byte inside ends the sequence unfinished: it is dropped, and that byte is
// decoded anew.
Step ParseCsi(std::string_view bytes) {
    if (bytes.size() < 3) return NeedMore();
    if (bytes[2] == '[') return ParseLinuxFunctionKey(bytes);
    size_t at = 2;
    while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
    std::string_view parameters = bytes.substr(2, at - 2);
    size_t intermediatesStart = at;
    // rxvt ends Shift with a '$', which is otherwise an intermediate byte.
    if (at < bytes.size() && bytes[at] == '$') return Use(at + 1, CsiKey(parameters, false, '$'));
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    if (at == bytes.size()) return NeedMore();
    uint8_t final = static_cast<uint8_t>(bytes[at]);
    if (final < 0x40 || final > 0x7E) return Use(at);
    return Use(at + 1, CsiKey(parameters, at > intermediatesStart, static_cast<char>(final)));
}

// ESC O, optional parameters and a final. "ESC O" followed by anything but a
// sequence's byte is Alt+O.
Step ParseSs3(std::string_view bytes) {
    if (bytes.size() < 3) return NeedMore();
    size_t at = 2;
    while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
    if (at == bytes.size()) return NeedMore();
    uint8_t final = static_cast<uint8_t>(bytes[at]);
    if (final < 0x20 || final > 0x7E) return at == 2 ? Use(2, AltKeyOf('O')) : Use(at);
    std::string_view parameters = bytes.substr(2, at - 2);
    return Use(at + 1, final >= 0x40 ? Ss3Key(parameters, static_cast<char>(final)) : std::nullopt);
}

Step ParseEscape(std::string_view bytes) {
    if (bytes.size() < 2) return NeedMore();
    uint8_t next = static_cast<uint8_t>(bytes[1]);
    if (next == '[') return ParseCsi(bytes);
    if (next == 'O') return ParseSs3(bytes);
    // A control character (a second Esc too) is no part of a sequence: the
    // Esc was a key of its own.
    if (IsControl(next)) return Use(1, Plain(kEsc));
    Character c = DecodeCharacter(bytes, 1);
    if (!c.complete) return NeedMore();
    return Use(1 + c.length, AltKeyOf(c.u));
}

Step ParseOne(std::string_view bytes) {
    uint8_t first = static_cast<uint8_t>(bytes[0]);
    if (first == kEscByte) return ParseEscape(bytes);
    Character c = DecodeCharacter(bytes, 0);
    if (!c.complete) return NeedMore();
    return Use(c.length, KeyOfCharacter(c.u));
}

// Held bytes that waited long enough: they are all there will be.
Step SettleOne(std::string_view bytes) {
    uint8_t first = static_cast<uint8_t>(bytes[0]);
    if (first != kEscByte) return Use(1, KeyOfCharacter(first));  // cut UTF-8: Latin-1
    if (bytes.size() == 1) return Use(1, Plain(kEsc));
    if (bytes.size() == 2 && bytes[1] == 'O') return Use(2, AltKeyOf('O'));
    return Use(bytes.size());
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
    if (bytes.empty()) return;
    held_.append(bytes);
    waited_ = 0;
    Decode(false);
}

void KeyDecoder::Waited(int milliseconds) {
    if (held_.empty()) return;
    waited_ += std::max(milliseconds, 0);
    if (waited_ < kEscapeWaitMilliseconds) return;
    waited_ = 0;
    Decode(true);
}

std::optional<BiosKey> KeyDecoder::Next() {
    if (keys_.empty()) return std::nullopt;
    BiosKey key = keys_.front();
    keys_.pop_front();
    return key;
}

int KeyDecoder::MillisecondsToSettle() const {
    if (held_.empty()) return -1;
    return std::max(kEscapeWaitMilliseconds - waited_, 0);
}

void KeyDecoder::Decode(bool settling) {
    while (!held_.empty()) {
        Step step = ParseOne(held_);
        if (!step.complete) {
            if (!settling) return;
            step = SettleOne(held_);
        }
        if (step.key) keys_.push_back(*step.key);
        held_.erase(0, step.length);
    }
}

}  // namespace pc
