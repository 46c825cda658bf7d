#pragma once
// A text file opened for reading, read by the line-reading rule: a line is the
// characters up to the next CR or Ctrl-Z, cut at the string's maximum; the rest
// of the line is skipped up to and including its CR, and one LF directly after
// that CR too. An LF that does not follow a CR is an ordinary character. The
// physical end of the file reads as a Ctrl-Z, and nothing after a Ctrl-Z is read.
#include <cstdint>
#include <string_view>

#include "pc/dos_error.h"
#include "pc/fixed_string.h"

namespace pc {

constexpr int kFileNameUsed = 79;  // of the 80 characters a name is held in

// A name as it is opened: up to its 79th character. The text files, the output
// channels and the checker all open names through it.
inline std::string_view NameUsed(const String80& name) {
    return name.View().substr(0, kFileNameUsed);
}
// Read from the host in parts this large: a huge file costs few calls.
constexpr int kTextFileBufferBytes = 64 * 1024;

struct TextFile {
    String80 name;
    int handle = -1;
    bool open = false;
    bool physicalEnd = false;  // the host file has no more bytes
    int bufferPosition = 0, bufferEnd = 0;
    uint8_t buffer[kTextFileBufferBytes];
};

// Binds the file variable to a name; nothing is opened.
void AssignText(TextFile& file, std::string_view name);
DosError ResetText(TextFile& file);
// Whether no character is left or the next one is a Ctrl-Z.
DosError TextAtEnd(TextFile& file, bool& atEnd);
// Reads one line into text[0..maximum), its length into length, and goes past
// the line end.
DosError ReadTextLine(TextFile& file, uint8_t* text, int maximum, int& length);

// The whole of one line, the characters past the maximum too: how many it has,
// how many of them are LFs, and its last one (0 for an empty line).
struct LineMeasure {
    int64_t length = 0;
    int64_t lineFeeds = 0;
    uint8_t last = 0;
};
// Reads one line as above and measures it on the way.
DosError ReadTextLine(TextFile& file, uint8_t* text, int maximum, int& length,
                      LineMeasure& measure);
DosError CloseText(TextFile& file);

template <int Max>
DosError ReadTextLine(TextFile& file, FixedString<Max>& line) {
    int length = 0;
    DosError error = ReadTextLine(file, line.chars.data(), Max, length);
    line.length = static_cast<uint8_t>(length);
    return error;
}

}  // namespace pc
