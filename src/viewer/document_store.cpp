#include "viewer/document_store.h"

#include <algorithm>
#include <cstring>

#include "pc/halt.h"
#include "pc/text_file.h"

namespace {

// Filler entries after the last line: as many as a screen of 24 rows reads.
constexpr int kFillerEntries = 24;

// Adds one line of the file while the store has room for it beside the two end
// lines; a line that meets the end of that room keeps what fits (cut set where
// it keeps less than the whole). Returns whether the room is used up, so that no
// later line of the file is kept.
bool KeepTextLine(Document& document, const String80& line, bool& cut) {
    int room = kMostTextCharacters - document.fillPosition;
    String80 kept = line;
    cut = kept.Length() > room;
    if (cut) kept.length = static_cast<uint8_t>(room);
    AppendLine(document, kept);
    return document.lineCount >= kMostTextLines || document.fillPosition >= kMostTextCharacters;
}

// Fills the document from the open file up to the store's room; the rest of
// the file is not read. Returns whether the room was used up, with cut set
// where the last line kept lost its end.
bool FillFromFile(Document& document, pc::TextFile& file, bool& cut) {
    document.lineCount = 0;
    document.fillPosition = 0;
    cut = false;
    for (;;) {
        bool atEnd = false;
        pc::CheckIo(pc::TextAtEnd(file, atEnd));
        if (atEnd) return false;
        String80 line;
        pc::CheckIo(pc::ReadTextLine(file, line));
        if (KeepTextLine(document, line, cut)) return true;
    }
}

// The two end lines after the text's lines, and the filler entries after them.
void CloseDocument(Document& document) {
    AppendLine(document, "");
    AppendLine(document, kEndLine);
    int lastFiller = document.lineCount + kFillerEntries;
    for (int i = document.lineCount + 1; i <= kLineStartEntries && i <= lastFiller; ++i)
        SetLineStart(document, i, document.fillPosition);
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
    // Once the store can hold nothing more, the rest of the file is never
    // used, so it is not read.
    bool cut = false;
    FillFromFile(document, file, cut);
    pc::CheckIo(pc::CloseText(file));
    CloseDocument(document);
}

bool LoadDocumentTellingCut(Document& document, const String80& fileName) {
    pc::TextFile file;
    pc::AssignText(file, fileName.View());
    pc::CheckIo(pc::ResetText(file));
    bool cut = false;
    if (FillFromFile(document, file, cut) && !cut) {
        // The room used up: the text is cut where the file holds a line more.
        bool atEnd = false;
        pc::CheckIo(pc::TextAtEnd(file, atEnd));
        cut = !atEnd;
    }
    pc::CheckIo(pc::CloseText(file));
    CloseDocument(document);
    return cut;
}
