#include "viewer/document_store.h"

#include <algorithm>
#include <cstring>

#include "pc/halt.h"
#include "pc/text_file.h"

namespace {

// Filler entries after the last line: as many as a screen of 24 rows reads.
constexpr int kFillerEntries = 24;

// Adds one line of the file while the store has room for it beside the two end
// lines; a line that meets the end of that room keeps what fits. Returns whether
// the room is used up, so that no later line of the file is kept.
bool KeepTextLine(Document& document, const String80& line) {
    int room = kMostTextCharacters - document.fillPosition;
    String80 kept = line;
    if (kept.Length() > room) kept.length = static_cast<uint8_t>(room);
    AppendLine(document, kept);
    return document.lineCount >= kMostTextLines || document.fillPosition >= kMostTextCharacters;
}

}  // namespace

void AppendLine(Document& document, const String80& line) {
    if (document.lineCount >= kMostLines) return;
    document.lineCount = static_cast<int16_t>(document.lineCount + 1);
    SetLineStart(document, document.lineCount, document.fillPosition);
    // The characters that still fit the buffer, in one copy.
    int count = std::min(line.Length(), kBufferBytes - document.fillPosition);
    if (count > 0) std::memcpy(document.buffer + document.fillPosition, line.data(), count);
    document.fillPosition = static_cast<int16_t>(document.fillPosition + std::max(count, 0));
}

void LoadDocument(Document& document, const String80& fileName) {
    pc::TextFile file;
    pc::AssignText(file, fileName.View());
    pc::CheckIo(pc::ResetText(file));
    document.lineCount = 0;
    document.fillPosition = 0;
    // Once the store can hold nothing more, the rest of the file is never
    // used, so it is not read.
    bool full = false;
    while (!full) {
        bool atEnd = false;
        pc::CheckIo(pc::TextAtEnd(file, atEnd));
        if (atEnd) break;
        String80 line;
        pc::CheckIo(pc::ReadTextLine(file, line));
        full = KeepTextLine(document, line);
    }
    pc::CheckIo(pc::CloseText(file));

    AppendLine(document, "");
    AppendLine(document, kEndLine);
    int lastFiller = document.lineCount + kFillerEntries;
    for (int i = document.lineCount + 1; i <= kLineStartEntries && i <= lastFiller; ++i)
        SetLineStart(document, i, document.fillPosition);
}
