#pragma once
// The platform settings the terminal backend takes from the environment.
namespace pc {

// BREVINOR_DISPLAY: "mono" shows a monochrome display, "color" (or "colour")
// forces colour, anything else leaves the choice to NO_COLOR and the terminal.
enum class DisplayChoice { Automatic, Monochrome, Colour };
DisplayChoice DisplayChoiceFromEnvironment();

}  // namespace pc
