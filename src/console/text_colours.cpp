/*
 * Defines the shared text colours, starting at the colour display's values.
 */
#include "console/text_colours.h"

int16_t NormalColor = 15;
int16_t HighlightColor = 14;
