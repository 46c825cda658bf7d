#include "check/text_check.h"

#include <algorithm>

#include "platform/heap.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace {

constexpr int kTextLineMaximum = 80;
constexpr int kTextColumns = 79;  // the text window; column 80 is the scroll bar

// What the document store kept of a text.
struct StoredText {
    int lines = 0;           // the lines of the file, the two end lines left out
    int characters = 0;      // the fill position before the end lines
    int lastLineLength = 0;  // the characters kept of the last line kept
};

bool IsMarkup(uint8_t c) {
    return c == kBlinkOn || c == kBlinkOff || c == kHighlightOn || c == kHighlightOff ||
           c == kInverseOn || c == kInverseOff;
}

// Markup changes colours, and 7, 8, 10 and 13 only sound or move the cursor.
bool TakesACell(uint8_t c) { return !IsMarkup(c) && c != 7 && c != 8 && c != 10 && c != 13; }

std::string Number(int n) { return std::to_string(n); }

// Loads the text as the viewer does, into blocks of the viewer's sizes.
int LoadAsViewer(const std::string& directory, const std::string& name, StoredText& stored) {
    return RunReader(directory, [&] {
        Document document{};
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
        LoadDocument(document, String80(name));
        stored.lines = document.lineCount - kEndLinesCount;
        int endLinesStart = LineStart(document, stored.lines + 1);
        stored.characters = endLinesStart;
        if (stored.lines >= 1)
            stored.lastLineLength = endLinesStart - LineStart(document, stored.lines);
    });
}

// A line of more than 79 characters that take cells: the viewer shows none
// past column 79.
void CheckShownWidth(const std::string& shownLine, const FileLine& line, const std::string& file,
                     std::vector<Finding>& findings) {
    std::string cells;
    for (char c : shownLine)
        if (TakesACell(static_cast<uint8_t>(c))) cells += c;
    if (static_cast<int>(cells.size()) <= kTextColumns) return;
    findings.push_back({file, line.number,
                        "line shows " + Number(static_cast<int>(cells.size())) +
                            " characters, the text window " + Number(kTextColumns) +
                            ": the viewer leaves out " + Quoted(cells.substr(kTextColumns))});
}

// A "{" or "[" still open at the end of its line.
void CheckMarkup(const std::string& shownLine, const FileLine& line, const std::string& file,
                 std::vector<Finding>& findings) {
    size_t highlight = shownLine.find_last_of(static_cast<char>(kHighlightOn));
    size_t highlightEnd = shownLine.find_last_of(static_cast<char>(kHighlightOff));
    if (highlight != std::string::npos &&
        (highlightEnd == std::string::npos || highlightEnd < highlight))
        findings.push_back({file, line.number,
                            "\"{\" in column " + Number(static_cast<int>(highlight) + 1) +
                                " is not closed on its line: the highlight ends with the line"});
    size_t inverse = shownLine.find_last_of(static_cast<char>(kInverseOn));
    size_t inverseEnd = shownLine.find_last_of(static_cast<char>(kInverseOff));
    if (inverse != std::string::npos && (inverseEnd == std::string::npos || inverseEnd < inverse))
        findings.push_back({file, line.number,
                            "\"[\" in column " + Number(static_cast<int>(inverse) + 1) +
                                " is not closed on its line: its grey background carries on into "
                                "the lines below until a \"]\""});
}

// "this line and the 3 after it are", "this line is".
std::string ThisLineAndAfter(int after) {
    return after > 0 ? "this line and the " + Number(after) + " after it are" : "this line is";
}

// " and not the line after it", " and none of the 3 lines after it", "".
std::string NoneAfter(int after) {
    if (after == 0) return "";
    if (after == 1) return " and not the line after it";
    return " and none of the " + Number(after) + " lines after it";
}

// What the store left out of a text larger than it holds.
void CheckStoreLimits(const StoredText& stored, const std::vector<FileLine>& lines,
                      const std::string& file, std::vector<Finding>& findings) {
    const int fileLines = static_cast<int>(lines.size());
    if (stored.characters >= kMostTextCharacters && stored.lines >= 1) {
        const FileLine& last = lines[stored.lines - 1];
        int lastLength = std::min(static_cast<int>(last.text.size()), kTextLineMaximum);
        int after = fileLines - stored.lines;
        std::string full = "the viewer's store is full at " + Number(kMostTextCharacters) +
                           " characters";
        if (stored.lastLineLength < lastLength) {
            findings.push_back({file, last.number,
                                full + ": it keeps the first " + Number(stored.lastLineLength) +
                                    " characters of this line" + NoneAfter(after)});
        } else if (after > 0) {
            findings.push_back({file, lines[stored.lines].number,
                                full + " before this line: " + ThisLineAndAfter(after - 1) +
                                    " not shown"});
        }
    } else if (stored.lines < fileLines) {
        findings.push_back({file, lines[stored.lines].number,
                            "the text has " + Number(fileLines) + " lines, the viewer's store "
                                "holds " + Number(kMostTextLines) + ": " +
                                ThisLineAndAfter(fileLines - stored.lines - 1) + " not shown"});
    }
}

}  // namespace

int CheckTextFile(const std::string& directory, const std::string& name, const std::string& file,
                  std::vector<Finding>& findings) {
    StoredText stored;
    int errorNumber = LoadAsViewer(directory, name, stored);
    if (errorNumber != 0) return errorNumber;

    std::vector<FileLine> lines;
    errorNumber = RunReader(directory, [&] { ReadFileLines(name, lines); });
    if (errorNumber != 0) return errorNumber;

    // The lines the viewer shows, as far as the store kept them.
    const int shownLines = std::min(stored.lines, static_cast<int>(lines.size()));
    for (int i = 0; i < shownLines; ++i) {
        const FileLine& line = lines[i];
        std::string shownLine = line.text.substr(0, kTextLineMaximum);
        if (i == stored.lines - 1)
            shownLine.resize(std::min<size_t>(shownLine.size(), stored.lastLineLength));
        CheckLineReading(line, kTextLineMaximum, file, findings);
        // A line with LFs in it is no line of the file anyway; its finding says so.
        if (line.lineFeeds == 0) CheckShownWidth(shownLine, line, file, findings);
        CheckMarkup(shownLine, line, file, findings);
    }
    CheckStoreLimits(stored, lines, file, findings);
    return 0;
}
