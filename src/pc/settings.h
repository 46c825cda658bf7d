#pragma once
// The PC's settings from the environment, for brevinor and the tools alike.
#include "pc/machine.h"

namespace pc {

// BREVINOR_DISPLAY: "mono" shows a monochrome display, "color" (or "colour")
// forces colour, anything else leaves the choice to NO_COLOR and the terminal.
enum class DisplayChoice { Automatic, Monochrome, Colour };
DisplayChoice DisplayChoiceFromEnvironment();

// The platform settings from the environment: BREVINOR_DISPLAY (mono, color),
// NO_COLOR, BREVINOR_LPT1 to BREVINOR_LPT3, BREVINOR_CODEPAGE (a number; unset
// or empty is 437). A display chosen on the command line (not Automatic) wins
// over BREVINOR_DISPLAY and NO_COLOR. Whether the terminal has colours is
// decided once the terminal is open, by RunOnTerminal; whether the code page
// can be had, by RunOnTerminal before it opens the terminal.
MachineSettings SettingsFromEnvironment(DisplayChoice chosen = DisplayChoice::Automatic);

}  // namespace pc
