#include "check/text_check.h"

#include <algorithm>

#include "charset/code_page.h"
#include "pc/heap.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"
#include "viewer/viewer_screen.h"

namespace {

constexpr int kTextLineMaximum = 80;

// What the document store kept of a text.
struct StoredText {
    int lines = 0;           // the lines of the file, the two end lines left out
    int characters = 0;      // the fill position before the end lines
    int lastLineLength = 0;  // the characters kept of the last line kept
    bool cut = false;        // the store left out some of the file
};

// Markup changes colours, and the cursor movers only sound or move the cursor.
bool TakesACell(uint8_t c) { return !IsMarkup(c) && !MovesCursorOnly(c); }

// Loads the text as the viewer does, into blocks of the viewer's sizes.
int LoadAsViewer(const pc::MachineSettings& disk, const std::string& name, StoredText& stored) {
    return RunReader(disk, [&] {
        Document document{};
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
        stored.cut = LoadDocumentTellingCut(document, String80(name));
        stored.lines = document.lineCount - kEndLinesCount;
        int endLinesStart = LineStart(document, stored.lines + 1);
        stored.characters = endLinesStart;
        if (stored.lines >= 1)
            stored.lastLineLength = endLinesStart - LineStart(document, stored.lines);
    });
}

// A line of more than 79 characters that take cells: the viewer shows none
// past column 79.
void CheckShownWidth(std::string_view shownLine, const FileLine& line, FileFindings& findings) {
    std::string cells;
    for (char c : shownLine)
        if (TakesACell(static_cast<uint8_t>(c))) cells += c;
    if (static_cast<int>(cells.size()) <= kTextColumns) return;
    findings.Report(LineProblem::ShownWidth, line.number,
                    "line shows " + Number(static_cast<int>(cells.size())) +
                        " characters, the text window " + Number(kTextColumns) +
                        ": the viewer leaves out " + Quoted(cells.substr(kTextColumns)));
}

// A "{" or "[" still open at the end of its line.
void CheckMarkup(std::string_view shownLine, const FileLine& line, FileFindings& findings) {
    size_t highlight = shownLine.find_last_of(static_cast<char>(kHighlightOn));
    size_t highlightEnd = shownLine.find_last_of(static_cast<char>(kHighlightOff));
    if (highlight != std::string::npos &&
        (highlightEnd == std::string::npos || highlightEnd < highlight))
        findings.Report(LineProblem::OpenHighlight, line.number,
                        "\"{\" in column " + Number(static_cast<int>(highlight) + 1) +
                            " is not closed on its line: the highlight ends with the line");
    size_t inverse = shownLine.find_last_of(static_cast<char>(kInverseOn));
    size_t inverseEnd = shownLine.find_last_of(static_cast<char>(kInverseOff));
    if (inverse != std::string::npos && (inverseEnd == std::string::npos || inverseEnd < inverse))
        findings.Report(LineProblem::OpenInverse, line.number,
                        "\"[\" in column " + Number(static_cast<int>(inverse) + 1) +
                            " is not closed on its line: its grey background carries on into "
                            "the lines below until a \"]\"");
}

constexpr char kTab = 9;

// A TAB is no blank to the viewer: it shows the PC's symbol of code 9.
void CheckTab(std::string_view shownLine, const FileLine& line, FileFindings& findings) {
    size_t tab = shownLine.find(kTab);
    if (tab == std::string_view::npos) return;
    findings.Report(LineProblem::Tab, line.number,
                    "TAB in column " + Number(static_cast<int64_t>(tab) + 1) +
                        ": the viewer shows it as " + AsShown(std::string(1, kTab)) +
                        ", not as blanks; indent with blanks");
}

// A text saved as UTF-8 with a byte-order mark shows the mark's three bytes.
void CheckByteOrderMark(std::string_view shownLine, const FileLine& line, FileFindings& findings) {
    if (line.number != 1 || !shownLine.starts_with(kByteOrderMark)) return;
    findings.Report(1,
                    "the file begins with a UTF-8 byte-order mark (bytes EF BB BF, as Notepad "
                    "saves UTF-8): the viewer shows it as " +
                        AsShown(kByteOrderMark) +
                        " before the first line; save the file "
                        "in code page " +
                        Number(pc::CurrentCodePage()) + " without it");
}

// "this line and the 3 after it are", "this line is".
std::string ThisLineAndAfter(int64_t after) {
    return after > 0 ? "this line and the " + Number(after) + " after it are" : "this line is";
}

// " and not the line after it", " and none of the 3 lines after it", "".
std::string NoneAfter(int64_t after) {
    if (after == 0) return "";
    if (after == 1) return " and not the line after it";
    return " and none of the " + Number(after) + " lines after it";
}

// What the reading of a text's lines keeps for the check of the store's limits:
// the count of lines, and the last line stored and the first one not.
struct TextLines {
    int64_t count = 0;
    int64_t lastStoredNumber = 0, lastStoredLength = 0;
    int64_t firstLeftOutNumber = 0;
};

// What the store left out of a text larger than it holds.
void CheckStoreLimits(const StoredText& stored, const TextLines& lines, FileFindings& findings) {
    if (!stored.cut) return;
    if (stored.characters >= kMostTextCharacters && stored.lines >= 1) {
        int64_t lastLength = std::min<int64_t>(lines.lastStoredLength, kTextLineMaximum);
        int64_t after = lines.count - stored.lines;
        std::string full =
            "the viewer's store is full at " + Number(kMostTextCharacters) + " characters";
        if (stored.lastLineLength < lastLength) {
            findings.Report(lines.lastStoredNumber,
                            full + ": it keeps the first " + Number(stored.lastLineLength) +
                                " characters of this line" + NoneAfter(after));
        } else if (after > 0) {
            findings.Report(
                lines.firstLeftOutNumber,
                full + " before this line: " + ThisLineAndAfter(after - 1) + " not shown");
        }
    } else if (stored.lines < lines.count) {
        findings.Report(lines.firstLeftOutNumber,
                        "the text has " + Number(lines.count) +
                            " lines, the viewer's store "
                            "holds " +
                            Number(kMostTextLines) + ": " +
                            ThisLineAndAfter(lines.count - stored.lines - 1) + " not shown");
    }
}

// Checks one line of the text as the viewer shows it, and notes what the check
// of the store's limits needs.
void CheckTextLine(const FileLine& line, const StoredText& stored, TextLines& lines,
                   FileFindings& findings) {
    const int64_t index = lines.count++;
    if (index == stored.lines) lines.firstLeftOutNumber = line.number;
    if (index >= stored.lines) return;
    std::string_view shownLine = line.text.substr(0, kTextLineMaximum);
    if (index == stored.lines - 1) {
        lines.lastStoredNumber = line.number;
        lines.lastStoredLength = line.length;
        shownLine = shownLine.substr(0, stored.lastLineLength);
    }
    CheckLineReading(line, kTextLineMaximum, findings);
    // A line with LFs in it is no line of the file anyway; its finding says so.
    if (line.lineFeeds == 0) CheckShownWidth(shownLine, line, findings);
    CheckMarkup(shownLine, line, findings);
    CheckByteOrderMark(shownLine, line, findings);
    std::string_view written =
        line.number == 1 && shownLine.starts_with(kByteOrderMark) ? shownLine.substr(3) : shownLine;
    if (HoldsUtf8(written)) ReportUtf8(line.number, "the line", written, findings);
    CheckTab(shownLine, line, findings);
}

}  // namespace

int CheckTextFile(const pc::MachineSettings& disk, const std::string& name, const std::string& file,
                  std::vector<Finding>& findings) {
    StoredText stored;
    int errorNumber = LoadAsViewer(disk, name, stored);
    if (errorNumber != 0) return errorNumber;

    const size_t findingsBefore = findings.size();
    FileFindings fileFindings(file, findings);
    TextLines lines;
    errorNumber = RunReader(disk, [&] {
        ReadFileLines(
            name, [&](const FileLine& line) { CheckTextLine(line, stored, lines, fileFindings); });
    });
    if (errorNumber != 0) {
        findings.resize(findingsBefore);
        return errorNumber;
    }
    CheckStoreLimits(stored, lines, fileFindings);
    fileFindings.Close();
    return 0;
}
