#pragma once
// One text in memory while the viewer shows it: the characters of all its lines
// in one flat buffer, and a table of where each line starts.
#include <cstdint>
#include <string_view>

#include "console/text_console.h"
#include "pc/fixed_string.h"

constexpr int kBufferBytes = 24001;      // positions 0 to 24000
constexpr int kLineStartEntries = 1024;  // numbered 1 to 1024
constexpr int kLineStartBytes = kLineStartEntries * 2;

// Reading line n takes line start n + 1, so a document holds at most 1023
// lines, its two end lines included.
constexpr int16_t kMostLines = kLineStartEntries - 1;

// The two lines that close every text: an empty line, then the end line.
constexpr std::string_view kEndLine = "<.>End of Text<.>";
constexpr int16_t kEndLinesCount = 2;

// What a text file may fill beside the two end lines: 1021 lines and 23984
// characters (line ends not counted, each line cut to 80 characters first).
constexpr int16_t kMostTextLines = kMostLines - kEndLinesCount;
constexpr int16_t kMostTextCharacters = kBufferBytes - static_cast<int>(kEndLine.size());

struct Document {
    uint8_t* buffer;       // kBufferBytes from the heap
    int16_t* lineStarts;   // kLineStartEntries from the heap; lineStarts[n - 1] is entry n
    int16_t lineCount;     // the two end lines included
    int16_t fillPosition;  // where the next character goes
    OutputChannel output;  // where RenderLine writes
};

// Entry n of the line-start table, n from 1 to 1024.
inline int16_t LineStart(const Document& document, int n) { return document.lineStarts[n - 1]; }
inline void SetLineStart(Document& document, int n, int16_t position) {
    document.lineStarts[n - 1] = position;
}

// Adds the line as the next one. A document that already holds 1023 lines takes
// no more, and characters that find the buffer full are left out: nothing is
// ever written outside the two blocks.
void AppendLine(Document& document, const String80& line);

// Fills the document, whose two blocks the caller has taken, from the named text
// file, and closes it with the empty line and the end line. Of a text larger than
// the store it keeps the first 1021 lines and the first 23984 characters, the
// line in which that character falls ending with it; the rest of the file is not
// read. A file that cannot be opened or read ends the program.
void LoadDocument(Document& document, const String80& fileName);

// LoadDocument, telling whether the store left out any of the file: the end of
// the last line it kept, or a line after it. The one reading of a cut text, for
// the checker and the export; to know it, it looks once past what the viewer
// reads, so the viewer itself never calls it.
[[nodiscard]] bool LoadDocumentTellingCut(Document& document, const String80& fileName);
