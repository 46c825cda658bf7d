#pragma once
// The terminal backend: the PC shown in a real terminal through ncursesw.
#include "platform/machine.h"

namespace pc {

// The platform settings from the environment: BREVINOR_DISPLAY (mono, color),
// NO_COLOR, BREVINOR_LPT1 to BREVINOR_LPT3. Whether the terminal has colours is
// decided once the terminal is open, by RunOnTerminal.
MachineSettings SettingsFromEnvironment();

// Runs the program on the terminal: resets the machine with the settings, opens
// the terminal (alternate screen, 80 x 25 at the top-left), runs the program,
// gives the terminal back on every way out (normal end, run-time error,
// Ctrl-Break, SIGTERM, SIGHUP), then writes the report of a halt to standard
// output. Returns the exit code.
int RunOnTerminal(const MachineSettings& settings, void (*program)());

}  // namespace pc
