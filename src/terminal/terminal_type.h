#pragma once
// What the terminal type says the terminal can do, asked of terminfo once,
// before anything is sent to the terminal.
#include <string>

#include "terminal/screen_writer.h"

namespace pc {

// Whether terminfo knows the type (TERM when null) and the terminal can move
// its cursor to any cell, which a full-screen program needs; false with the
// reason, in a few words, when not. Nothing is written to the descriptor.
// When it can, `capabilities` gets what the screen writer uses, and the modes
// the terminal is set in and taken out of.
struct TerminalModes {
    std::string smcup, rmcup, smkx, rmkx, enacs, bel;
    int lines = 0, columns = 0;
};
bool ReadTerminalType(const char* type, int fd, TerminalCapabilities& capabilities,
                      TerminalModes& modes, std::string& problem);

}  // namespace pc
