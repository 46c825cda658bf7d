#pragma once
// The menu screen: shows the menu of one menu file, moves the selection, and
// opens what the chosen entry names (a text in the viewer, or another menu).
#include <cstdint>

#include "pc/fixed_string.h"

// On return, result is the number of the entry chosen with Enter when it has an
// empty target, or -1 after Esc. The screen and cursor found are put back and
// every heap block taken is given back before it returns.
void RunMenu(const String80& fileName, int16_t& result);
