#pragma once
// The foreground colours of ordinary and emphasised text: 15 and 14, or 7 and 15
// on a monochrome display. Set once at start, only read afterwards.
#include <cstdint>

extern int16_t NormalColor;
extern int16_t HighlightColor;
