#pragma once
// What the terminal type says the terminal can do, asked of terminfo before
// anything is sent to the terminal.
#include <string>

namespace pc {

// Whether terminfo knows the type (TERM when null) and the terminal can move
// its cursor to any cell, which a full-screen program needs; false with the
// reason, in a few words, when not. Nothing is written to the descriptor.
bool TerminalTypeCanShowScreen(const char* type, int fd, std::string& problem);

}  // namespace pc
