/*
 * Reads a text file line by line through the buffer held in TextFile. Peek shows the next
 * character and is the one place that refills the buffer; ReadLine and TextAtEnd both go through
 * it, so the physical end and a Ctrl-Z look alike to them. ResetText has to succeed before a line
 * can be read. A read that fails midway still reports the length kept so far.
 */
#include "pc/text_file.h"

#include <algorithm>
#include <cstring>

#include "pc/dos_files.h"

namespace pc {

namespace {

constexpr uint8_t kCarriageReturn = 13, kLineFeed = 10, kCtrlZ = 26;

// The next character without taking it; the physical end reads as Ctrl-Z.
DosError Peek(TextFile& file, uint8_t& c) {
    // A refill overwrites the buffer from its start, so pointers into it must be taken anew after
    // each Peek. A failed read leaves both positions equal, and the next Peek tries again.
    if (file.bufferPosition == file.bufferEnd) {
        if (file.physicalEnd) {
            c = kCtrlZ;
            return DosError::None;
        }
        size_t count = 0;
        DosError error = ReadHandle(file.handle, file.buffer, sizeof file.buffer, count);
        if (error != DosError::None) return error;
        file.bufferPosition = 0;
        file.bufferEnd = static_cast<int>(count);
        if (count == 0) {
            file.physicalEnd = true;
            c = kCtrlZ;
            return DosError::None;
        }
    }
    c = file.buffer[file.bufferPosition];
    return DosError::None;
}

void Take(TextFile& file) { ++file.bufferPosition; }

// Adds one stretch to the line's totals, as a line that crosses a refill comes in several.
void Measure(LineMeasure* measure, const uint8_t* run, int count) {
    if (!measure || count == 0) return;
    measure->length += count;
    measure->lineFeeds += std::count(run, run + count, kLineFeed);
    measure->last = run[count - 1];
}

DosError ReadLine(TextFile& file, uint8_t* text, int maximum, int& length, LineMeasure* measure) {
    length = 0;
    if (!file.open) return DosError::FileNotOpenForInput;
    int kept = 0;
    uint8_t c = 0;
    for (;;) {
        DosError error = Peek(file, c);
        if (error != DosError::None) {
            length = kept;
            return error;
        }
        // A Ctrl-Z is not taken, so later calls stop at it again with empty lines.
        if (c == kCarriageReturn || c == kCtrlZ) break;
        // The characters up to the line end that the buffer holds, in one go.
        const uint8_t* next = file.buffer + file.bufferPosition;
        const uint8_t* end = file.buffer + file.bufferEnd;
        if (const void* cr = std::memchr(next, kCarriageReturn, static_cast<size_t>(end - next)))
            end = static_cast<const uint8_t*>(cr);
        // Searches only before the CR found above, so the nearer of the two ends the run.
        if (const void* ctrlZ = std::memchr(next, kCtrlZ, static_cast<size_t>(end - next)))
            end = static_cast<const uint8_t*>(ctrlZ);
        int run = static_cast<int>(end - next);
        // With a maximum of 5, 3 kept and a run of 10, 2 characters are copied but all 10 are
        // measured and passed.
        int taken = std::min(run, maximum - kept);
        if (taken > 0) {
            std::memcpy(text + kept, next, static_cast<size_t>(taken));
            kept += taken;
        }
        Measure(measure, next, run);
        file.bufferPosition += run;
    }
    length = kept;
    if (c == kCarriageReturn) {
        Take(file);
        // The CR may be the last byte buffered, so looking for its LF can mean another read.
        DosError error = Peek(file, c);
        if (error != DosError::None) return error;
        if (c == kLineFeed) Take(file);
    }
    return DosError::None;
}

}  // namespace

void AssignText(TextFile& file, std::string_view name) {
    file.name.Assign(name);
    file.open = false;
}

DosError ResetText(TextFile& file) {
    if (file.open) CloseText(file);
    int handle = -1;
    DosError error = OpenForReading(NameUsed(file.name), handle);
    if (error != DosError::None) return error;
    file.handle = handle;
    file.open = true;
    file.physicalEnd = false;
    file.bufferPosition = file.bufferEnd = 0;
    return DosError::None;
}

DosError TextAtEnd(TextFile& file, bool& atEnd) {
    if (!file.open) return DosError::FileNotOpenForInput;
    uint8_t c = 0;
    DosError error = Peek(file, c);
    // After a failed read c is still 0, so atEnd is false beside the error.
    atEnd = c == kCtrlZ;
    return error;
}

DosError ReadTextLine(TextFile& file, uint8_t* text, int maximum, int& length) {
    return ReadLine(file, text, maximum, length, nullptr);
}

DosError ReadTextLine(TextFile& file, uint8_t* text, int maximum, int& length,
                      LineMeasure& measure) {
    measure = LineMeasure{};
    return ReadLine(file, text, maximum, length, &measure);
}

DosError CloseText(TextFile& file) {
    if (!file.open) return DosError::FileNotOpen;
    file.open = false;
    return CloseHandle(file.handle);
}

}  // namespace pc
