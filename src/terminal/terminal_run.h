#pragma once
// The runner of the program on a terminal: the terminal backend set up,
// the program run, and the terminal given back on every way out.
#include <cstdio>
#include <memory>
#include <string>

#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc {

// Runs the program on the terminal: loads the code page of the settings, resets
// the machine with them, opens the terminal (alternate screen, 80 x 25 at the
// top-left), runs the program,
// gives the terminal back on every way out (normal end, run-time error,
// Ctrl-Break, an ending signal, a crash), then writes the report of a halt to
// standard output. Returns the exit code: 128 + the signal for an ending
// signal; 2, with a line on standard error and the terminal untouched, when
// the code page cannot be had (see LoadCodePage); 1, the same way, when there
// is no terminal or it cannot move its cursor.
int RunOnTerminal(const MachineSettings& settings, void (*program)());

// The terminal backend on a stream instead of the controlling terminal, for
// measuring its screen updates: Present sends `output` (a pipe, a file,
// /dev/null) what a terminal of the given type and size would be sent, in
// colour, in the character set of the current locale. There is no keyboard: a
// key wait presents and raises a Ctrl-Break. Null, with the reason, when
// terminfo does not know the type. One terminal backend at a time.
std::unique_ptr<Backend> OpenTerminalOnStream(std::FILE* output, const char* terminalType, int rows,
                                              int columns, std::string& problem);

}  // namespace pc
