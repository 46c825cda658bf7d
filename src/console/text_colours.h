#pragma once
// The foreground colours of ordinary and emphasised text: 15 and 14, or 7 and 15
// on a monochrome display. Set once at start, only read afterwards.
#include <cstdint>

extern int16_t NormalColor;
extern int16_t HighlightColor;

// The PC's colours by number, for SetForeground and SetBackground. A background
// takes 0 to 7 only: light grey is the lightest.
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kBrown = 6, kLightGrey = 7, kYellow = 14,
              kWhite = 15;
