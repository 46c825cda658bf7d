#pragma once
// The foreground colours of ordinary and emphasised text: 15 and 14, or 7 and 15
// on a monochrome display. Set once at start, only read afterwards.
#include <cstdint>

#include "pc/colours.h"

extern int16_t NormalColor;
extern int16_t HighlightColor;

// The PC's colours by number, for SetForeground and SetBackground, passed on
// from the PC.
using pc::kBlack;
using pc::kBlue;
using pc::kBrown;
using pc::kLightGrey;
using pc::kRed;
using pc::kWhite;
using pc::kYellow;
