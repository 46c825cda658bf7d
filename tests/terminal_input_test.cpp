// The decoder of terminal input: bytes of xterm, tmux, screen, rxvt and the
// Linux console in, BIOS keys out, with time passing only through Waited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "terminal/terminal_keys.h"

namespace {

using pc::BiosKey;
namespace scan = pc::scan;

// A plain key: the code is the character itself. The flag counts as much as the number, so P(72)
// is the letter H while X(72) is the Up key.
BiosKey P(uint8_t code) { return {false, code}; }
BiosKey X(uint8_t scanCode) { return {true, scanCode}; }

// Takes keys until Next has none to give. That can mean the input is used up or that bytes are
// still held for more to come, so callers that want everything let the wait pass first.
std::vector<BiosKey> Drain(pc::KeyDecoder& decoder) {
    std::vector<BiosKey> keys;
    while (std::optional<BiosKey> key = decoder.Next()) keys.push_back(*key);
    return keys;
}

// Everything fed at once, then the wait that settles whatever is held.
std::vector<BiosKey> Decode(const std::string& bytes) {
    // A new decoder for each call, so a sequence left open by one case cannot swallow the first
    // bytes of the next.
    pc::KeyDecoder decoder;
    decoder.Feed(bytes);
    // Must come before Drain: a final Esc, as in "x\x1b", is held until the whole wait has passed,
    // and without this call only the x would come out.
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    return Drain(decoder);
}

// The same bytes arriving one at a time, with no time passing in between.
std::vector<BiosKey> DecodeByteByByte(const std::string& bytes) {
    pc::KeyDecoder decoder;
    // Each string is built with a length of 1, so the NUL case is fed as one byte and not as an
    // empty string.
    for (char c : bytes) decoder.Feed(std::string(1, c));
    // Time passes only once, after the last byte. A full wait inside the loop would settle the Esc
    // of "\x1b[A" as a key of its own before the "[" came.
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    return Drain(decoder);
}

// Turns a key list into text that a failed comparison can show: {P('a'), X(84)} becomes "97 0+84
// ". The space after each number keeps the keys 1 and 2 apart from the key 12, and an empty list
// is the empty string.
std::string Describe(const std::vector<BiosKey>& keys) {
    std::string text;
    for (const BiosKey& key : keys)
        text += (key.extended ? "0+" : "") + std::to_string(key.code) + " ";
    return text;
}

// One row of input and the keys it must give, in order. An empty key list is a real expectation
// too: the bytes must vanish without a trace.
struct InputCase {
    const char* name;
    // A std::string rather than a pointer, because one case holds a NUL. Some literals in the
    // table are split, as in "\x1b" "1", because a hex escape takes every hex digit that follows
    // it: written together, the 1 would become part of the escape.
    std::string bytes;
    std::vector<BiosKey> keys;
};

// clang-format off
const InputCase kInputCases[] = {
    // Plain keys.
    {"a letter is its byte", "a", {P('a')}},
    {"Enter sends CR", "\r", {P(13)}},
    {"LF (Ctrl-J) is Enter too", "\n", {P(13)}},
    {"DEL is Backspace", "\x7f", {P(8)}},
    {"BS is Backspace", "\b", {P(8)}},
    {"Tab", "\t", {P(9)}},
    {"Ctrl-A stays 1", "\x01", {P(1)}},
    {"Ctrl-\\ is 28, as on the PC", "\x1c", {P(28)}},
    {"NUL is the BIOS's Ctrl-@, 0 and 3", std::string(1, '\0'), {X(3)}},
    {"UTF-8 e acute is code page 437 130", "\xc3\xa9", {P(130)}},
    {"a typed double line is 205", "\xe2\x95\x90", {P(205)}},
    {"a typed smiley is 1", "\xe2\x98\xba", {P(1)}},
    {"a character code page 437 lacks is dropped", "\xe2\x82\xac" "a", {P('a')}},
    {"a byte that is not UTF-8 counts as Latin-1", "\xe9" "a", {P(130), P('a')}},
    // xterm, CSI and SS3 forms.
    {"CSI Up", "\x1b[A", {X(scan::Up)}},
    {"CSI Down", "\x1b[B", {X(scan::Down)}},
    {"CSI Right", "\x1b[C", {X(scan::Right)}},
    {"CSI Left", "\x1b[D", {X(scan::Left)}},
    {"SS3 Up", "\x1bOA", {X(scan::Up)}},
    {"SS3 Down", "\x1bOB", {X(scan::Down)}},
    {"SS3 Right", "\x1bOC", {X(scan::Right)}},
    {"SS3 Left", "\x1bOD", {X(scan::Left)}},
    {"CSI Home", "\x1b[H", {X(scan::Home)}},
    {"CSI End", "\x1b[F", {X(scan::End)}},
    {"SS3 Home", "\x1bOH", {X(scan::Home)}},
    {"SS3 End", "\x1bOF", {X(scan::End)}},
    {"Home as 1 ~ (tmux, screen)", "\x1b[1~", {X(scan::Home)}},
    {"Ins", "\x1b[2~", {X(scan::Ins)}},
    {"Del", "\x1b[3~", {X(scan::Del)}},
    {"End as 4 ~ (tmux, screen)", "\x1b[4~", {X(scan::End)}},
    {"PgUp", "\x1b[5~", {X(scan::PgUp)}},
    {"PgDn", "\x1b[6~", {X(scan::PgDn)}},
    {"Home as 7 ~ (rxvt)", "\x1b[7~", {X(scan::Home)}},
    {"End as 8 ~ (rxvt)", "\x1b[8~", {X(scan::End)}},
    {"SS3 F1", "\x1bOP", {X(scan::F1)}},
    {"SS3 F2", "\x1bOQ", {X(scan::F2)}},
    {"SS3 F3", "\x1bOR", {X(scan::F3)}},
    {"SS3 F4", "\x1bOS", {X(scan::F4)}},
    {"F1 as 11 ~", "\x1b[11~", {X(scan::F1)}},
    {"F2 as 12 ~", "\x1b[12~", {X(scan::F2)}},
    {"F3 as 13 ~", "\x1b[13~", {X(scan::F3)}},
    {"F4 as 14 ~", "\x1b[14~", {X(scan::F4)}},
    {"F5", "\x1b[15~", {X(scan::F5)}},
    {"F6", "\x1b[17~", {X(scan::F6)}},
    {"F7", "\x1b[18~", {X(scan::F7)}},
    {"F8", "\x1b[19~", {X(scan::F8)}},
    {"F9", "\x1b[20~", {X(scan::F9)}},
    {"F10", "\x1b[21~", {X(scan::F10)}},
    {"F11", "\x1b[23~", {X(scan::F11)}},
    {"F12", "\x1b[24~", {X(scan::F12)}},
    {"Shift-Tab", "\x1b[Z", {X(scan::ShiftTab)}},
    // The Linux console.
    {"Linux F1", "\x1b[[A", {X(scan::F1)}},
    {"Linux F2", "\x1b[[B", {X(scan::F2)}},
    {"Linux F3", "\x1b[[C", {X(scan::F3)}},
    {"Linux F4", "\x1b[[D", {X(scan::F4)}},
    {"Linux F5", "\x1b[[E", {X(scan::F5)}},
    // A modified key among others (every modified key: the tables below).
    {"Shift-F1 between keys", "a\x1b[1;2Pb", {P('a'), X(84), P('b')}},
    // The keypad in application mode gives the characters on its keys.
    {"keypad Enter", "\x1bOM", {P(13)}},
    {"keypad 0", "\x1bOp", {P('0')}},
    {"keypad plus", "\x1bOk", {P('+')}},
    // Alt.
    {"Alt+X", "\x1bx", {X(45)}},
    {"Alt+Shift+X is Alt+X", "\x1bX", {X(45)}},
    {"Alt+1", "\x1b" "1", {X(120)}},
    // Several keys in one read.
    {"sequences in a row", "\x1b[A\x1b[Bx", {X(scan::Up), X(scan::Down), P('x')}},
    {"Esc Esc is two Escs", "\x1b\x1b", {P(27), P(27)}},
    {"Esc before a sequence", "\x1b\x1b[A", {P(27), X(scan::Up)}},
    {"Esc and Enter together", "\x1b\r", {P(27), P(13)}},
    {"a lone Esc at the end", "x\x1b", {P('x'), P(27)}},
    {"Alt+O alone at the end", "\x1bO", {X(24)}},
    // Unknown sequences go whole.
    {"an unknown tilde number", "\x1b[99~x", {P('x')}},
    {"a device attributes reply", "\x1b[?1;2cx", {P('x')}},
    {"a cursor position report", "\x1b[24;80Rx", {P('x')}},
    {"bracketed paste start", "\x1b[200~x", {P('x')}},
    {"a CSI with an intermediate byte", "\x1b[1 qx", {P('x')}},
    {"an unknown SS3 final", "\x1bO~x", {P('x')}},
    {"an unknown Linux final", "\x1b[[Zx", {P('x')}},
    {"keypad 5 has no PC key here", "\x1b[Ex", {P('x')}},
    {"Alt with a punctuation mark", "\x1b.x", {P('x')}},
    {"Alt with a non-ASCII character", "\x1b\xc3\xa9x", {P('x')}},
    {"a control character cuts a sequence", "\x1b[1\r", {P(13)}},
    {"an unfinished CSI at the end", "\x1b[1;5", {}},
};
// clang-format on

TEST(KeyDecoder, DecodesTerminalBytesToBiosKeys) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.keys));
    }
}

// The expected keys are those of the whole-feed test, so where a read happens to end must not
// change the result. "\x1bOA" passes through "\x1bO", which alone would be Alt+O; the decoder has
// to hold it until the A makes it Up.
TEST(KeyDecoder, GivesTheSameKeysWhenBytesComeOneAtATime) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(DecodeByteByByte(c.bytes)), Describe(c.keys));
    }
}

// xterm's modified keys (tmux and screen send the same): the modifier
// parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl), and each gives the BIOS's code.
struct XtermModifiedKey {
    // Used only to name the case in a failure; ExpectExtendedKey gets it as "Shift-F1", "Ctrl-F1"
    // or "Alt-F1".
    const char* key;
    const char* shift;
    uint8_t shiftCode;
    const char* ctrl;
    uint8_t ctrlCode;
    const char* alt;
    uint8_t altCode;
};
// The columns run Shift, Ctrl, Alt, so their modifier parameters are 2, 5 and 3. Keys that end in
// a letter have 1 as first parameter, the others their own number: in "\x1b[1;5A" the 5 is 1 + 4,
// Ctrl, and A is Up, giving 141; in "\x1b[15;2~" the 15 is F5 and the 2 is Shift, giving 88. The
// F3 row ends in R like the cursor position report "\x1b[24;80R", which must be dropped, so the
// final letter alone does not decide.
const XtermModifiedKey kXtermModifiedKeys[] = {
    // key    Shift                   Ctrl                    Alt
    {"F1", "\x1b[1;2P", 84, "\x1b[1;5P", 94, "\x1b[1;3P", 104},
    {"F2", "\x1b[1;2Q", 85, "\x1b[1;5Q", 95, "\x1b[1;3Q", 105},
    {"F3", "\x1b[1;2R", 86, "\x1b[1;5R", 96, "\x1b[1;3R", 106},
    {"F4", "\x1b[1;2S", 87, "\x1b[1;5S", 97, "\x1b[1;3S", 107},
    {"F5", "\x1b[15;2~", 88, "\x1b[15;5~", 98, "\x1b[15;3~", 108},
    {"F6", "\x1b[17;2~", 89, "\x1b[17;5~", 99, "\x1b[17;3~", 109},
    {"F7", "\x1b[18;2~", 90, "\x1b[18;5~", 100, "\x1b[18;3~", 110},
    {"F8", "\x1b[19;2~", 91, "\x1b[19;5~", 101, "\x1b[19;3~", 111},
    {"F9", "\x1b[20;2~", 92, "\x1b[20;5~", 102, "\x1b[20;3~", 112},
    {"F10", "\x1b[21;2~", 93, "\x1b[21;5~", 103, "\x1b[21;3~", 113},
    {"F11", "\x1b[23;2~", 135, "\x1b[23;5~", 137, "\x1b[23;3~", 139},
    {"F12", "\x1b[24;2~", 136, "\x1b[24;5~", 138, "\x1b[24;3~", 140},
    // Shift with a cursor key, Ins or Del is the plain key, as on the PC.
    {"Home", "\x1b[1;2H", 71, "\x1b[1;5H", 119, "\x1b[1;3H", 151},
    {"Up", "\x1b[1;2A", 72, "\x1b[1;5A", 141, "\x1b[1;3A", 152},
    {"PgUp", "\x1b[5;2~", 73, "\x1b[5;5~", 132, "\x1b[5;3~", 153},
    {"Left", "\x1b[1;2D", 75, "\x1b[1;5D", 115, "\x1b[1;3D", 155},
    {"Right", "\x1b[1;2C", 77, "\x1b[1;5C", 116, "\x1b[1;3C", 157},
    {"End", "\x1b[1;2F", 79, "\x1b[1;5F", 117, "\x1b[1;3F", 159},
    {"Down", "\x1b[1;2B", 80, "\x1b[1;5B", 145, "\x1b[1;3B", 160},
    {"PgDn", "\x1b[6;2~", 81, "\x1b[6;5~", 118, "\x1b[6;3~", 161},
    {"Ins", "\x1b[2;2~", 82, "\x1b[2;5~", 146, "\x1b[2;3~", 162},
    {"Del", "\x1b[3;2~", 83, "\x1b[3;5~", 147, "\x1b[3;3~", 163},
};

// One sequence and the extended key it gives.
struct ModifiedKeyCase {
    const char* name;
    // A plain pointer is enough here, since no sequence in this table contains a NUL.
    const char* bytes;
    // The code without its flag; ExpectExtendedKey wraps it in X, so a plain key with the same
    // number fails.
    uint8_t scanCode;
};

// Forms where several modifiers meet or the terminal has its own spelling. Modifier 8 is 1 + 7, so
// Shift, Alt and Ctrl are all down and Alt decides; 9 adds the bit 8, which counts as Alt; 17 adds
// only 16, which changes nothing, so F1 stays 59. In rxvt's forms the number may already include
// Shift: 25 is Shift-F3, so "\x1b[25^" has Ctrl and Shift and gives Ctrl-F3, 96. For 23 the final
// byte makes the difference: 133 with ~, 135 with $, 137 with ^ or @.
const ModifiedKeyCase kOtherModifiedKeys[] = {
    // More modifiers than the BIOS has codes for: Alt before Ctrl before Shift.
    {"Ctrl+Alt-F1 is Alt-F1", "\x1b[1;7P", 104},
    {"Ctrl+Shift-Up is Ctrl-Up", "\x1b[1;6A", 141},
    {"Alt+Shift-End is Alt-End", "\x1b[1;4F", 159},
    {"Ctrl+Alt+Shift-Del is Alt-Del", "\x1b[3;8~", 163},
    {"Meta-F1 is Alt-F1", "\x1b[1;9P", 104},
    {"Super-F1 is F1: the PC has no Super", "\x1b[1;17P", 59},
    {"modifier 1 is none", "\x1b[1;1A", 72},
    {"a sub-parameter after the modifier", "\x1b[1;5:1A", 141},
    // Older xterms put the modifier in SS3.
    {"SS3 Shift-F1", "\x1bO2P", 84},
    {"SS3 Ctrl-F4", "\x1bO5S", 97},
    {"SS3 Alt-Up", "\x1bO3A", 152},
    {"SS3 1 ; Ctrl-Right", "\x1bO1;5C", 116},
    // rxvt's arrows: ESC [ with Shift, ESC O with Ctrl.
    {"rxvt Shift-Up", "\x1b[a", 72},
    {"rxvt Shift-Down", "\x1b[b", 80},
    {"rxvt Shift-Right", "\x1b[c", 77},
    {"rxvt Shift-Left", "\x1b[d", 75},
    {"rxvt Ctrl-Up", "\x1bOa", 141},
    {"rxvt Ctrl-Down", "\x1bOb", 145},
    {"rxvt Ctrl-Right", "\x1bOc", 116},
    {"rxvt Ctrl-Left", "\x1bOd", 115},
    // rxvt's numbered keys: $ Shift, ^ Ctrl, @ Ctrl+Shift.
    {"rxvt Shift-Home", "\x1b[7$", 71},
    {"rxvt Shift-End", "\x1b[8$", 79},
    {"rxvt Shift-PgUp", "\x1b[5$", 73},
    {"rxvt Shift-PgDn", "\x1b[6$", 81},
    {"rxvt Shift-Ins", "\x1b[2$", 82},
    {"rxvt Shift-Del", "\x1b[3$", 83},
    {"rxvt Ctrl-Home", "\x1b[7^", 119},
    {"rxvt Ctrl-Find is Ctrl-Home", "\x1b[1^", 119},
    {"rxvt Ctrl-End", "\x1b[8^", 117},
    {"rxvt Ctrl-PgUp", "\x1b[5^", 132},
    {"rxvt Ctrl-PgDn", "\x1b[6^", 118},
    {"rxvt Ctrl-Ins", "\x1b[2^", 146},
    {"rxvt Ctrl-Del", "\x1b[3^", 147},
    {"rxvt Ctrl+Shift-Home is Ctrl-Home", "\x1b[7@", 119},
    {"rxvt Ctrl+Shift-Del is Ctrl-Del", "\x1b[3@", 147},
    // rxvt's (and the Linux console's) Shift-F-keys are F11 to F20.
    {"rxvt Shift-F1 comes as F11", "\x1b[23~", 133},
    {"rxvt Shift-F2 comes as F12", "\x1b[24~", 134},
    {"rxvt Shift-F3", "\x1b[25~", 86},
    {"rxvt Shift-F4", "\x1b[26~", 87},
    {"rxvt Shift-F5", "\x1b[28~", 88},
    {"rxvt Shift-F6", "\x1b[29~", 89},
    {"rxvt Shift-F7", "\x1b[31~", 90},
    {"rxvt Shift-F8", "\x1b[32~", 91},
    {"rxvt Shift-F9", "\x1b[33~", 92},
    {"rxvt Shift-F10", "\x1b[34~", 93},
    {"rxvt Shift-F11", "\x1b[23$", 135},
    {"rxvt Shift-F12", "\x1b[24$", 136},
    {"rxvt Ctrl-F1", "\x1b[11^", 94},
    {"rxvt Ctrl-F2", "\x1b[12^", 95},
    {"rxvt Ctrl-F3", "\x1b[13^", 96},
    {"rxvt Ctrl-F4", "\x1b[14^", 97},
    {"rxvt Ctrl-F5", "\x1b[15^", 98},
    {"rxvt Ctrl-F6", "\x1b[17^", 99},
    {"rxvt Ctrl-F7", "\x1b[18^", 100},
    {"rxvt Ctrl-F8", "\x1b[19^", 101},
    {"rxvt Ctrl-F9", "\x1b[20^", 102},
    {"rxvt Ctrl-F10", "\x1b[21^", 103},
    {"rxvt Ctrl-F11", "\x1b[23^", 137},
    {"rxvt Ctrl-F12", "\x1b[24^", 138},
    {"rxvt Ctrl+Shift-F3 is Ctrl-F3", "\x1b[25^", 96},
    {"rxvt Ctrl+Shift-F10 is Ctrl-F10", "\x1b[34^", 103},
    {"rxvt Ctrl+Shift-F11 is Ctrl-F11", "\x1b[23@", 137},
    {"rxvt Ctrl+Shift-F12 is Ctrl-F12", "\x1b[24@", 138},
};

// Each sequence fed whole and byte by byte gives its one extended key.
void ExpectExtendedKey(const std::string& name, const char* bytes, uint8_t scanCode) {
    // Both comparisons below are reached from many table rows, so a failure's own line says
    // nothing about which one; the trace adds the name.
    SCOPED_TRACE(name);
    // The whole list is compared, so a stray Esc before the key or a leftover character after it
    // fails as surely as a wrong code.
    EXPECT_EQ(Describe(Decode(bytes)), Describe({X(scanCode)}));
    EXPECT_EQ(Describe(DecodeByteByByte(bytes)), Describe({X(scanCode)}));
}

TEST(KeyDecoder, XtermModifiedKeysGiveTheBiosCodesOfShiftCtrlAndAlt) {
    for (const XtermModifiedKey& k : kXtermModifiedKeys) {
        // One operand has to be a std::string, because two character pointers cannot be added.
        ExpectExtendedKey(std::string("Shift-") + k.key, k.shift, k.shiftCode);
        ExpectExtendedKey(std::string("Ctrl-") + k.key, k.ctrl, k.ctrlCode);
        ExpectExtendedKey(std::string("Alt-") + k.key, k.alt, k.altCode);
    }
}

TEST(KeyDecoder, OtherModifiedFormsGiveTheBiosCodes) {
    for (const ModifiedKeyCase& c : kOtherModifiedKeys)
        ExpectExtendedKey(c.name, c.bytes, c.scanCode);
}

// Scan codes follow the place of a key and not the alphabet, so each row counts on from its first
// key. The rows are kept apart because the codes jump between them: p is 16 + 9 = 25, but a is 30.
TEST(KeyDecoder, AltWithEachLetterGivesItsKeysScanCode) {
    // The PC keyboard's letter rows and the scan code of each row's first key.
    const struct {
        // In keyboard order from the left; a letter's index here is its distance from
        // firstScanCode, so reordering the string breaks the sums.
        const char* letters;
        uint8_t firstScanCode;
    } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    for (const auto& row : rows) {
        // Stops at the string's terminating zero. For x, i is 1 and the code 44 + 1 = 45, the same
        // as for Alt+X in kInputCases.
        for (int i = 0; row.letters[i]; ++i) {
            SCOPED_TRACE(row.letters[i]);
            // Esc and letter are joined at run time, so letters such as a to f cannot run into the
            // hex escape. The sum is an int and needs the cast back to a byte.
            EXPECT_EQ(Decode(std::string("\x1b") + row.letters[i]),
                      std::vector<BiosKey>{X(static_cast<uint8_t>(row.firstScanCode + i))});
        }
    }
}

TEST(KeyDecoder, LoneEscSettlesOnlyAfterTheWait) {
    pc::KeyDecoder decoder;
    // With nothing held there is nothing to wait for, which is reported as -1 and not as 0.
    EXPECT_EQ(decoder.MillisecondsToSettle(), -1);
    decoder.Feed("\x1b");
    // The Esc may still be the start of a sequence, so it is not given out yet.
    EXPECT_FALSE(decoder.Next());
    EXPECT_EQ(decoder.MillisecondsToSettle(), pc::kEscapeWaitMilliseconds);
    // Waits add up: one millisecond short of the limit leaves 1 to go, and asking Next in between
    // does not start the count again.
    decoder.Waited(pc::kEscapeWaitMilliseconds - 1);
    EXPECT_FALSE(decoder.Next());
    EXPECT_EQ(decoder.MillisecondsToSettle(), 1);
    decoder.Waited(1);
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{P(27)});
    // Once the Esc has been given out the decoder is idle again.
    EXPECT_EQ(decoder.MillisecondsToSettle(), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithTimeBetweenIsOneKey) {
    pc::KeyDecoder decoder;
    decoder.Feed("\x1b");
    // Ten milliseconds short of the limit, so the Esc stays open for the bytes that follow.
    decoder.Waited(pc::kEscapeWaitMilliseconds - 10);
    decoder.Feed("[");
    // Fresh bytes start the wait anew.
    decoder.Waited(pc::kEscapeWaitMilliseconds - 10);
    decoder.Feed("1;5");
    EXPECT_FALSE(decoder.Next());
    // The final letter completes the sequence, and the key is ready at once with no further wait.
    decoder.Feed("A");
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{X(141)});  // Ctrl-Up
    EXPECT_EQ(decoder.MillisecondsToSettle(), -1);
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedWholeAfterTheWait) {
    pc::KeyDecoder decoder;
    decoder.Feed("\x1b[2");
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    // Unlike a lone Esc, which becomes a key when its time is up, the started sequence gives
    // nothing: neither Esc nor "[" nor "2" comes out.
    EXPECT_FALSE(decoder.Next());
    // What comes late is a key of its own, not the end of the old sequence.
    decoder.Feed("~");
    // Had the old bytes still been held, "\x1b[2~" would have come out as Ins.
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{P('~')});
}

TEST(KeyDecoder, CutUtf8SettlesAsLatin1) {
    pc::KeyDecoder decoder;
    decoder.Feed("\xe9");  // begins a three-byte character in UTF-8
    // Held back like an Esc, because two more bytes could still complete the character.
    EXPECT_FALSE(decoder.Next());
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    // No such bytes came, so the byte stands for itself: 0xE9 is e acute in Latin-1, and that
    // letter is 130 in code page 437.
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{P(130)});
}

TEST(KeyDecoder, NeverGivesAPlainZeroByte) {
    // A plain 0 would be read as the start of an extended key.
    for (int byte = 0; byte < 256; ++byte) {
        // Every byte value is tried alone, 0 included, which must come as the extended key 3. A
        // byte that gives no key at all passes, as the loop then has nothing to check.
        for (const BiosKey& key : Decode(std::string(1, static_cast<char>(byte))))
            EXPECT_TRUE(key.extended || key.code != 0) << "byte " << byte;
    }
}

}  // namespace
