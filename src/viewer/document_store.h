#pragma once
// One text in memory while the viewer shows it: the characters of all its lines
// in one flat buffer, and a table of where each line starts.
#include <cstdint>

#include "console/text_console.h"
#include "platform/fixed_string.h"

constexpr int kBufferBytes = 24001;     // positions 0 to 24000
constexpr int kLineStartEntries = 1024; // numbered 1 to 1024

struct Document {
    uint8_t* buffer;      // kBufferBytes from the heap
    int16_t* lineStarts;  // kLineStartEntries from the heap; lineStarts[n - 1] is entry n
    int16_t lineCount;
    int16_t fillPosition;
    OutputChannel output;
};
