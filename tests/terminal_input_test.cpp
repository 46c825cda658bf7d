// The decoder of terminal input: bytes of xterm, tmux, screen, rxvt and the
// Linux console in, BIOS keys out, with time passing only through Waited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal_keys.h"

namespace {

using pc::BiosKey;
namespace scan = pc::scan;

BiosKey P(uint8_t code) { return {false, code}; }
BiosKey X(uint8_t scanCode) { return {true, scanCode}; }

std::vector<BiosKey> Drain(pc::KeyDecoder& decoder) {
    std::vector<BiosKey> keys;
    while (std::optional<BiosKey> key = decoder.Next()) keys.push_back(*key);
    return keys;
}

// Everything fed at once, then the wait that settles whatever is held.
std::vector<BiosKey> Decode(const std::string& bytes) {
    pc::KeyDecoder decoder;
    decoder.Feed(bytes);
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    return Drain(decoder);
}

// The same bytes arriving one at a time, with no time passing in between.
std::vector<BiosKey> DecodeByteByByte(const std::string& bytes) {
    pc::KeyDecoder decoder;
    for (char c : bytes) decoder.Feed(std::string(1, c));
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    return Drain(decoder);
}

std::string Describe(const std::vector<BiosKey>& keys) {
    std::string text;
    for (const BiosKey& key : keys)
        text += (key.extended ? "0+" : "") + std::to_string(key.code) + " ";
    return text;
}

struct InputCase {
    const char* name;
    std::string bytes;
    std::vector<BiosKey> keys;
};

const InputCase kInputCases[] = {
    // Plain keys.
    {"a letter is its byte", "a", {P('a')}},
    {"Enter sends CR", "\r", {P(13)}},
    {"LF (Ctrl-J) is Enter too", "\n", {P(13)}},
    {"DEL is Backspace", "\x7f", {P(8)}},
    {"BS is Backspace", "\b", {P(8)}},
    {"Tab", "\t", {P(9)}},
    {"Ctrl-A stays 1", "\x01", {P(1)}},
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
    // Modifiers are ignored.
    {"Ctrl-Up is Up", "\x1b[1;5A", {X(scan::Up)}},
    {"Shift-Home is Home", "\x1b[1;2H", {X(scan::Home)}},
    {"Ctrl-PgUp is PgUp", "\x1b[5;5~", {X(scan::PgUp)}},
    {"Ctrl-F1 is F1", "\x1b[1;5P", {X(scan::F1)}},
    {"Shift-F5 is F5", "\x1b[15;2~", {X(scan::F5)}},
    {"an older xterm's Ctrl-F1 in SS3 is F1", "\x1bO5P", {X(scan::F1)}},
    {"rxvt's Ctrl-Ins is Ins", "\x1b[2^", {X(scan::Ins)}},
    {"rxvt's Shift-Home is Home", "\x1b[7$", {X(scan::Home)}},
    {"rxvt's Shift-Up is Up", "\x1b[a", {X(scan::Up)}},
    {"rxvt's Ctrl-Down is Down", "\x1bOb", {X(scan::Down)}},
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

TEST(KeyDecoder, DecodesTerminalBytesToBiosKeys) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.keys));
    }
}

TEST(KeyDecoder, GivesTheSameKeysWhenBytesComeOneAtATime) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(DecodeByteByByte(c.bytes)), Describe(c.keys));
    }
}

TEST(KeyDecoder, AltWithEachLetterGivesItsKeysScanCode) {
    // The PC keyboard's letter rows and the scan code of each row's first key.
    const struct {
        const char* letters;
        uint8_t firstScanCode;
    } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    for (const auto& row : rows) {
        for (int i = 0; row.letters[i]; ++i) {
            SCOPED_TRACE(row.letters[i]);
            EXPECT_EQ(Decode(std::string("\x1b") + row.letters[i]),
                      std::vector<BiosKey>{X(static_cast<uint8_t>(row.firstScanCode + i))});
        }
    }
}

TEST(KeyDecoder, LoneEscSettlesOnlyAfterTheWait) {
    pc::KeyDecoder decoder;
    EXPECT_EQ(decoder.MillisecondsToSettle(), -1);
    decoder.Feed("\x1b");
    EXPECT_FALSE(decoder.Next());
    EXPECT_EQ(decoder.MillisecondsToSettle(), pc::kEscapeWaitMilliseconds);
    decoder.Waited(pc::kEscapeWaitMilliseconds - 1);
    EXPECT_FALSE(decoder.Next());
    EXPECT_EQ(decoder.MillisecondsToSettle(), 1);
    decoder.Waited(1);
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{P(27)});
    EXPECT_EQ(decoder.MillisecondsToSettle(), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithTimeBetweenIsOneKey) {
    pc::KeyDecoder decoder;
    decoder.Feed("\x1b");
    decoder.Waited(pc::kEscapeWaitMilliseconds - 10);
    decoder.Feed("[");
    // Fresh bytes start the wait anew.
    decoder.Waited(pc::kEscapeWaitMilliseconds - 10);
    decoder.Feed("1;5");
    EXPECT_FALSE(decoder.Next());
    decoder.Feed("A");
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{X(scan::Up)});
    EXPECT_EQ(decoder.MillisecondsToSettle(), -1);
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedWholeAfterTheWait) {
    pc::KeyDecoder decoder;
    decoder.Feed("\x1b[2");
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    EXPECT_FALSE(decoder.Next());
    // What comes late is a key of its own, not the end of the old sequence.
    decoder.Feed("~");
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{P('~')});
}

TEST(KeyDecoder, CutUtf8SettlesAsLatin1) {
    pc::KeyDecoder decoder;
    decoder.Feed("\xe9");  // begins a three-byte character in UTF-8
    EXPECT_FALSE(decoder.Next());
    decoder.Waited(pc::kEscapeWaitMilliseconds);
    EXPECT_EQ(Drain(decoder), std::vector<BiosKey>{P(130)});
}

TEST(KeyDecoder, NeverGivesAPlainZeroByte) {
    // A plain 0 would be read as the start of an extended key.
    for (int byte = 0; byte < 256; ++byte) {
        for (const BiosKey& key : Decode(std::string(1, static_cast<char>(byte))))
            EXPECT_TRUE(key.extended || key.code != 0) << "byte " << byte;
    }
}

}  // namespace
