#pragma once
// The keyboard as the BIOS delivers it: a queue of key bytes, where a plain key
// is its code page 437 byte and an extended key is 0 followed by its scan code;
// and the Ctrl-Break flag, raised at once (from a signal handler too).
#include <csignal>
#include <cstdint>

namespace pc {

// BIOS scan codes of the extended keys the program knows.
namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                  F10 = 68, F11 = 133, F12 = 134;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Ins = 82, Del = 83, ShiftTab = 15;
// Ctrl-@ (and Ctrl-2, Ctrl-Space) as the BIOS gives it: 0 and 3.
constexpr uint8_t CtrlAt = 3;
}  // namespace scan

constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9;
// The byte an extended key begins with; its scan code follows.
constexpr uint8_t kExtendedKey = 0;

extern volatile std::sig_atomic_t breakPending;

void PushKeyByte(uint8_t key);
void PushExtendedKey(uint8_t scanCode);
bool KeyWaiting();
// Takes the next waiting key byte; the queue must not be empty.
uint8_t TakeKeyByte();
void DropWaitingKeys();

}  // namespace pc
