#include "check/menu_check.h"

#include <algorithm>
#include <vector>

#include "charset/code_page.h"
#include "menu/menu_file.h"
#include "pc/fixed_string.h"
#include "pc/video.h"
#include "print/print_document.h"

namespace {

using pc::kScreenColumns;
using pc::kScreenRows;

constexpr int kMenuLineMaximum = 255;
constexpr int kMostTypos = 2;  // a word this close to a keyword is taken for a mistyped one

constexpr uint8_t kTab = 9, kBlank = 32, kQuote = 34, kComma = 44;

constexpr std::string_view kKeywords[] = {"HEADLINE", "SELECTION", "STATUS", "POSITION"};

bool IsBlank(uint8_t c) { return c == kBlank || c == kTab; }

bool HasWords(const String255& text) {
    for (int i = 0; i < text.Length(); ++i)
        if (!IsBlank(text[i])) return true;
    return false;
}

// The line from a 1-based position to its end.
String255 From(const String255& line, int16_t position) {
    String255 rest;
    for (int i = position; i <= line.Length(); ++i) rest.Append(line[i - 1]);
    return rest;
}

// A menu line cut into its words by the menu reader's own token reader, in the
// reader's own steps, with what the reader does not keep: whether the first
// argument was quoted and closed, and what is left after each argument.
struct LineParts {
    String80 word;     // the keyword as written
    String80 keyword;  // in upper case, as the reader compares it
    String80 first, second;
    bool firstQuoted = false, firstClosed = true;
    String255 afterFirst, afterSecond;
};

LineParts PartsOf(const String255& line) {
    LineParts parts;
    int16_t position = 1;
    NextToken(line, position, parts.word);
    int16_t start = position;
    while (start <= line.Length() && IsBlank(line[start - 1])) ++start;
    parts.firstQuoted = start <= line.Length() && line[start - 1] == kQuote;
    NextToken(line, position, parts.first);
    parts.firstClosed =
        !parts.firstQuoted || (position - 1 > start && line[position - 2] == kQuote);
    parts.afterFirst = From(line, position);
    if (position <= line.Length() && line[position - 1] == kComma) ++position;
    NextToken(line, position, parts.second);
    parts.afterSecond = From(line, position);
    parts.keyword = parts.word;
    UpperCase(parts.keyword);
    return parts;
}

bool IsKeyword(const String80& keyword) {
    return std::find(std::begin(kKeywords), std::end(kKeywords), keyword.View()) !=
           std::end(kKeywords);
}

bool IsLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// Whether the first word of a line that is no keyword line was meant as one: it
// is a typo or two away from a keyword (then nearest names it), or it is a word
// of letters followed by a quoted argument. A comment's first word is neither.
bool LooksLikeKeyword(const LineParts& parts, std::string_view& nearest) {
    std::string_view word = parts.keyword.View();
    nearest = "";
    if (word.empty() || !IsLetter(static_cast<uint8_t>(word[0]))) return false;
    int nearestDistance = kMostTypos + 1;
    for (std::string_view keyword : kKeywords) {
        int distance = EditDistance(word, keyword);
        if (distance < nearestDistance) {
            nearest = keyword;
            nearestDistance = distance;
        }
    }
    if (!nearest.empty()) return true;
    bool letters = std::all_of(word.begin(), word.end(),
                               [](char c) { return IsLetter(static_cast<uint8_t>(c)); });
    return letters && parts.firstQuoted;
}

// The state of one menu file's check while its lines are read.
struct MenuReading {
    FileFindings& findings;
    int16_t column = 1, row = 1;
    int64_t positionLine = 0, widestLine = 0;
    std::vector<int64_t> entryLines;  // the line of entry n at n - 1
    int64_t firstSkippedLine = 0;     // the first SELECTION line past the last entry held
    int64_t skippedCount = 0;
    int64_t firstLineFeedLine = 0;  // the first line with LFs without CR in it
    bool anyKeyword = false;

    void Report(int64_t line, std::string problem) { findings.Report(line, std::move(problem)); }
    void Report(LineProblem kind, int64_t line, std::string problem) {
        findings.Report(kind, line, std::move(problem));
    }
};

void CheckKeyword(MenuReading& reading, int64_t line, const LineParts& parts) {
    std::string_view nearest;
    if (!LooksLikeKeyword(parts, nearest)) return;
    std::string guess = nearest.empty() ? "" : " (" + std::string(nearest) + "?)";
    reading.Report(LineProblem::NoKeyword, line,
                   Quoted(parts.word.View()) + " is no keyword" + guess +
                       ": the program skips the line as a comment");
}

void CheckSelection(MenuReading& reading, int64_t line, const LineParts& parts, bool added) {
    if (!added) {
        if (reading.skippedCount++ == 0) reading.firstSkippedLine = line;
        return;
    }
    reading.entryLines.push_back(line);
    if (!parts.firstClosed) {
        reading.Report(line,
                       "the label's closing quote is missing: the label runs to the end of "
                       "the line and the entry has no target");
    } else if (!parts.firstQuoted && HasWords(parts.afterSecond)) {
        reading.Report(line, "label with blanks not quoted: the label is " +
                                 Quoted(parts.first.View()) + ", the target " +
                                 Quoted(parts.second.View()) + ", and the program skips " +
                                 Quoted(parts.afterSecond.View()));
    }
}

// A headline or a status text with blanks that is not quoted ends at its first blank.
void CheckPlainText(MenuReading& reading, LineProblem kind, int64_t line, const LineParts& parts,
                    const char* what) {
    if (parts.firstQuoted || !HasWords(parts.afterFirst)) return;
    reading.Report(kind, line,
                   std::string(what) + " with blanks not quoted: the program shows only " +
                       Quoted(parts.first.View()));
}

void CheckPositionArgument(MenuReading& reading, int64_t line, const char* what,
                           const String80& argument) {
    int16_t value = 0;
    if (ParsePosition(argument, value)) return;
    if (argument.Empty())
        reading.Report(LineProblem::PositionNumber, line,
                       std::string("POSITION without a ") + what + ": the program takes 0");
    else
        reading.Report(LineProblem::PositionNumber, line,
                       std::string("POSITION ") + what + " " + Quoted(argument.View()) +
                           " is not a number: the program takes 0");
}

// A menu saved as UTF-8 with a byte-order mark: the mark's bytes begin the
// first word of line 1.
void CheckByteOrderMark(MenuReading& reading, const FileLine& fileLine) {
    if (fileLine.number != 1 || !fileLine.text.starts_with(kByteOrderMark)) return;
    LineParts withMark = PartsOf(String255(fileLine.text));
    LineParts without = PartsOf(String255(fileLine.text.substr(kByteOrderMark.size())));
    std::string what = IsKeyword(without.keyword) && !IsKeyword(withMark.keyword)
                           ? "the program reads it as part of the first word, " +
                                 Quoted(withMark.word.View()) +
                                 ", which is no keyword, and skips the " +
                                 std::string(without.keyword.View()) + " line as a comment"
                           : "the program reads it as three characters of the first line";
    reading.Report(1,
                   "the file begins with a UTF-8 byte-order mark (bytes EF BB BF, as Notepad "
                   "saves UTF-8): " +
                       what + "; save the file in code page " + Number(pc::CurrentCodePage()) +
                       " without it");
}

// A headline, label or status written in UTF-8: each of its bytes is a character
// of the code page, and takes a column of the box or of the status line.
void CheckShownUtf8(MenuReading& reading, int64_t line, const LineParts& parts) {
    const char* what = parts.keyword == "HEADLINE"    ? "the headline"
                       : parts.keyword == "SELECTION" ? "the label"
                       : parts.keyword == "STATUS"    ? "the status text"
                                                      : nullptr;
    if (what && HoldsUtf8(parts.first.View()))
        ReportUtf8(line, what, parts.first.View(), reading.findings);
}

// Reads one line as the menu reader does, and notes what it did to the tables.
void ReadMenuLine(MenuReading& reading, const FileLine& fileLine) {
    const int64_t line = fileLine.number;
    CheckLineReading(fileLine, kMenuLineMaximum, reading.findings);
    CheckByteOrderMark(reading, fileLine);
    String255 text(fileLine.text);
    const int16_t entriesBefore = Menu.entryCount, widthBefore = Menu.width;
    ParseMenuLine(text, reading.column, reading.row);
    if (Menu.width > widthBefore) reading.widestLine = line;

    LineParts parts = PartsOf(text);
    if (fileLine.lineFeeds > 0 && reading.firstLineFeedLine == 0) reading.firstLineFeedLine = line;
    reading.anyKeyword = reading.anyKeyword || IsKeyword(parts.keyword);
    const bool marked = line == 1 && fileLine.text.starts_with(kByteOrderMark);
    const std::string_view afterMark = fileLine.text.substr(marked ? kByteOrderMark.size() : 0);
    CheckShownUtf8(reading, line, marked ? PartsOf(String255(afterMark)) : parts);
    if (!IsKeyword(parts.keyword)) {
        CheckKeyword(reading, line, parts);
    } else if (parts.keyword == "SELECTION") {
        CheckSelection(reading, line, parts, Menu.entryCount > entriesBefore);
    } else if (parts.keyword == "HEADLINE") {
        CheckPlainText(reading, LineProblem::UnquotedHeadline, line, parts, "headline");
    } else if (parts.keyword == "STATUS") {
        CheckPlainText(reading, LineProblem::UnquotedStatus, line, parts, "status text");
    } else if (parts.keyword == "POSITION") {
        reading.positionLine = line;
        CheckPositionArgument(reading, line, "column", parts.first);
        CheckPositionArgument(reading, line, "row", parts.second);
    }
}

void CheckSkippedEntries(MenuReading& reading) {
    if (reading.skippedCount == 0) return;
    int64_t more = reading.skippedCount - 1;
    reading.Report(reading.firstSkippedLine,
                   "entry " + Number(kMenuEntries + 1) + " is past the " + Number(kMenuEntries) +
                       " a menu holds: the program skips this SELECTION line" +
                       (more > 0 ? " and the " + Number(more) + " after it" : ""));
}

// The box with its shadow must lie on the screen: X >= 1, Y >= 1, X+W+4 <= 80
// and Y+N+5 <= 25.
void CheckBox(MenuReading& reading) {
    const int x = reading.column, y = reading.row, width = Menu.width, count = Menu.entryCount;
    std::vector<std::string> broken;
    if (x < 1) broken.push_back("X = " + Number(x) + " < 1");
    if (y < 1) broken.push_back("Y = " + Number(y) + " < 1");
    if (x + width + 4 > kScreenColumns)
        broken.push_back("X+W+4 = " + Number(x) + "+" + Number(width) +
                         "+4 = " + Number(x + width + 4) + " > " + Number(kScreenColumns));
    const bool tooTall = y + count + 5 > kScreenRows;
    if (tooTall)
        broken.push_back("Y+N+5 = " + Number(y) + "+" + Number(count) +
                         "+5 = " + Number(y + count + 5) + " > " + Number(kScreenRows));
    if (broken.empty()) return;

    // Without a POSITION line the box is at row 1: the first entry that does not
    // fit, or the widest text, is where it goes wrong.
    int64_t line = reading.positionLine;
    if (line == 0 && tooTall)
        line = reading.entryLines[std::clamp(kScreenRows - 5 - y + 1, 1, count) - 1];
    if (line == 0) line = reading.widestLine;
    std::string problem = "the box leaves the screen: ";
    for (size_t i = 0; i < broken.size(); ++i) problem += (i > 0 ? ", " : "") + broken[i];
    const int mostEntries = kScreenRows - 5 - y;
    if (tooTall && y >= 1)
        problem += mostEntries > 0 ? " (at row " + Number(y) + " at most " + Number(mostEntries) +
                                         (mostEntries == 1 ? " entry fits)" : " entries fit)")
                                   : " (at row " + Number(y) + " no box fits)";
    reading.Report(line, problem + "; the program draws it out of shape");
}

// In the printer menu an entry prints when its number is a printer choice and
// it has no target.
void CheckPrinterChoices(MenuReading& reading) {
    for (int16_t entry = 1; entry <= Menu.entryCount; ++entry) {
        const String80& target = MenuEntryAt(entry).target;
        const PrinterChoice* choice = FindPrinterChoice(entry);
        int64_t line = reading.entryLines[entry - 1];
        if (target.Empty() && !choice) {
            reading.Report(line, "entry " + Number(entry) +
                                     " has no target but is no printer choice (1 to 3, 5 to 7): "
                                     "choosing it prints nothing");
        } else if (!target.Empty() && choice) {
            reading.Report(line, "entry " + Number(entry) + " has a target: choosing it opens " +
                                     Quoted(target.View()) + " instead of printing on " +
                                     choice->device);
        }
    }
}

// Longer lines than this are not looked into for the lines their LFs end.
constexpr int kLineFeedLinesKept = 64 * 1024;

// The entries of a menu whose lines end in LF alone as an editor shows its
// lines: each piece between LFs read as a line of the menu reader. Run after the
// file's own reading, whose tables it overwrites.
std::vector<MenuTarget> EntriesByEditorLines(const std::string& name, int16_t& entryCount) {
    std::vector<MenuTarget> entries;
    ClearMenuTables();
    int16_t column = 1, row = 1;
    ReadFileLines(name, kLineFeedLinesKept, [&](const FileLine& line) {
        std::string_view rest = line.text;
        for (int64_t number = line.number;; ++number) {
            size_t end = rest.find('\n');
            const int16_t before = Menu.entryCount;
            ParseMenuLine(String255(rest.substr(0, end)), column, row);
            if (Menu.entryCount > before && !MenuEntryAt(Menu.entryCount).target.Empty())
                entries.push_back(
                    {number, Menu.entryCount, MenuEntryAt(Menu.entryCount).target.Str(), true});
            if (end == std::string_view::npos) break;
            rest = rest.substr(end + 1);
        }
    });
    entryCount = Menu.entryCount;
    return entries;
}

// A menu read as fewer lines than it shows in an editor has fewer entries, or
// none: the entries that CR LF line ends give are checked all the same.
void CheckEntriesByEditorLines(const pc::MachineSettings& disk, const std::string& name,
                               MenuReading& reading, int16_t entryCount, MenuRead& read) {
    if (reading.firstLineFeedLine == 0) return;
    int16_t editorCount = 0;
    std::vector<MenuTarget> entries;
    RunReader(disk, [&] { entries = EntriesByEditorLines(name, editorCount); });
    if (editorCount <= entryCount) return;
    const std::string asRead = entryCount == 0   ? std::string("no entries")
                               : entryCount == 1 ? std::string("1 entry")
                                                 : Number(entryCount) + " entries";
    reading.Report(reading.firstLineFeedLine, "with these LF line ends the menu has " + asRead +
                                                  ", with CR LF it would "
                                                  "have " +
                                                  Number(editorCount) +
                                                  "; the check goes on with the entries CR LF "
                                                  "gives");
    for (const MenuTarget& entry : entries)
        if (entry.entry > entryCount) read.targets.push_back(entry);
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b) {
    const size_t rows = a.size() + 1, columns = b.size() + 1;
    std::vector<int> d(rows * columns);
    auto at = [&](size_t i, size_t j) -> int& { return d[i * columns + j]; };
    for (size_t i = 0; i < rows; ++i) at(i, 0) = static_cast<int>(i);
    for (size_t j = 0; j < columns; ++j) at(0, j) = static_cast<int>(j);
    for (size_t i = 1; i < rows; ++i) {
        for (size_t j = 1; j < columns; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(rows - 1, columns - 1);
}

int CheckMenuFile(const pc::MachineSettings& disk, const std::string& name, const std::string& file,
                  bool printerMenu, std::vector<Finding>& findings, MenuRead& read) {
    // The program's own reading first: whether the menu opens at all.
    int16_t column = 1, row = 1;
    int errorNumber = RunReader(disk, [&] { LoadMenu(String80(name), column, row); });
    if (errorNumber != 0) return errorNumber;

    // Then line by line, with what each line does to the tables.
    const size_t findingsBefore = findings.size();
    FileFindings fileFindings(file, findings);
    MenuReading reading{fileFindings, 1, 1, 0, 0, {}, 0, 0, 0, false};
    errorNumber = RunReader(disk, [&] {
        ClearMenuTables();
        ReadFileLines(name, [&](const FileLine& line) { ReadMenuLine(reading, line); });
    });
    if (errorNumber != 0) {
        findings.resize(findingsBefore);
        return errorNumber;
    }

    CheckSkippedEntries(reading);
    CheckBox(reading);
    if (printerMenu) CheckPrinterChoices(reading);
    // A menu whose lines end in LF alone has a finding of its own, whatever it holds.
    read.anyKeyword = reading.anyKeyword || reading.firstLineFeedLine != 0;
    const int16_t entryCount = Menu.entryCount;
    for (int16_t entry = 1; entry <= entryCount; ++entry) {
        const String80& target = MenuEntryAt(entry).target;
        if (!target.Empty())
            read.targets.push_back({reading.entryLines[entry - 1], entry, target.Str()});
    }
    CheckEntriesByEditorLines(disk, name, reading, entryCount, read);
    fileFindings.Close();
    return 0;
}
