#pragma once
// The decoder of terminal input: the bytes a terminal sends for its keys become
// the keys of the PC keyboard, as the BIOS delivers them. It knows no terminal
// and no clock: bytes come in through Feed, time through Waited, keys go out
// through Next, so every case can be tested without a terminal or a sleep.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "pc/bios_keys.h"

namespace pc {

// How long the rest of a started sequence may take to come. When it has not
// come by then, what is held settles: a lone Esc becomes the Esc key, "Esc O"
// becomes Alt+O, any other unfinished sequence is dropped.
constexpr int kEscapeWaitMilliseconds = 40;

// Terminal bytes to BIOS keys:
//   printable characters, UTF-8 decoded (a byte that is not UTF-8 counts as
//   Latin-1), become their byte in the code page in use (UnicodeToCodePage);
//   characters the code page lacks are dropped. CR and LF are Enter (13),
//   DEL and BS are Backspace (8), NUL is the BIOS's Ctrl-@ (extended 3);
//   other control characters stay as they are (Ctrl-\ is 28, as on the PC).
//   CSI and SS3 sequences of xterm, tmux, screen, rxvt and the Linux console
//   become extended keys, with the scan codes the BIOS gives for Shift, Ctrl
//   and Alt: Shift-F1 is 84, Ctrl-Up 141, Alt-End 159. Shift with a cursor
//   key, Ins or Del is the plain key, as on the PC. Where more modifiers are
//   held than the BIOS has codes for, Alt goes before Ctrl and Ctrl before
//   Shift, as the BIOS looks at them: Ctrl+Alt-F1 is Alt-F1, Ctrl+Shift-Up is
//   Ctrl-Up; Meta counts as Alt, and the modifiers the PC lacks (Super,
//   Hyper) are left out. rxvt's and the Linux console's F13 to F20 are
//   Shift-F3 to Shift-F10 (their Shift-F1 and Shift-F2 are F11 and F12, and
//   stay those). Esc with a letter, a digit, "-" or "=" is Alt with that key;
//   Esc with a control character, or with a sequence, is Esc and then that
//   key. A sequence the decoder does not know is dropped whole: none of its
//   bytes ever comes out as a key.
class KeyDecoder {
public:
    // Bytes as read from the terminal; a sequence may be split across calls.
    void Feed(std::string_view bytes);
    // Time has passed since the last bytes came, with none coming.
    void Waited(int milliseconds);
    // The next decoded key, oldest first.
    std::optional<BiosKey> Next();
    // How long the caller may wait for more bytes before calling Waited so that
    // held bytes settle; -1 while nothing is held.
    int MillisecondsToSettle() const;

private:
    void Decode(bool settling);

    std::string held_;  // bytes of a sequence or character not complete yet
    int waited_ = 0;    // milliseconds since the last bytes came
    std::deque<BiosKey> keys_;
};

}  // namespace pc
