#pragma once
// The program from start to end: the opening text, the title screen, the main
// menu, and the user's screen and cursor put back. Returns after a normal end
// (exit code 0); every other end is a pc::ProgramHalt.
#include <string_view>

extern const std::string_view kTitleBanner;

void RunProgram();

// The blue title screen: the whole screen blank, white on blue, and the banner in
// columns 1 to 79 of row 1; the cursor is left in column 80 of row 1.
void DrawTitleScreen();
