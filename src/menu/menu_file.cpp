#include "menu/menu_file.h"

#include <string_view>

#include "pc/halt.h"
#include "pc/text_file.h"

MenuTables Menu;

namespace {

// One input channel and one line buffer serve every menu: a menu file is read to
// its end and closed before anything else is done with either.
pc::TextFile menuFile;
String255 lineBuffer;

constexpr uint8_t kTab = 9, kBlank = 32, kQuote = 34, kOpenParenthesis = 40, kCloseParenthesis = 41,
                  kComma = 44;

bool EndsPlainToken(uint8_t c) {
    return c == kTab || c == kBlank || c == kOpenParenthesis || c == kCloseParenthesis ||
           c == kComma;
}

// The character at a 1-based position; the caller has checked that it is there.
uint8_t CharacterAt(const String255& line, int16_t position) { return line[position - 1]; }

int DigitValue(uint8_t c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void WidenTo(int length) {
    if (length > Menu.width) Menu.width = static_cast<int16_t>(length);
}

// The tables hold 20 entries; a SELECTION line after the 20th is skipped whole,
// so its label does not widen the box either.
void AddEntry(const String80& label, const String80& target) {
    if (Menu.entryCount >= kMenuEntries) return;
    ++Menu.entryCount;
    MenuEntry& entry = MenuEntryAt(Menu.entryCount);
    entry.label = label;
    WidenTo(label.Length());
    entry.target = target;
}

}  // namespace

bool ParsePosition(const String80& text, int16_t& value) {
    value = 0;
    int i = 0;
    const int length = text.Length();
    while (i < length && text[i] == kBlank) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < length && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == length) return false;  // not one digit
    int32_t number = 0;
    for (; i < length; ++i) {
        int digit = DigitValue(text[i], base);
        if (digit < 0) return false;
        number = number * base + digit;
        if (number > 32768) return false;  // beyond the range whatever the sign; stop early
    }
    if (negative) number = -number;
    if (number > 32767) return false;
    value = static_cast<int16_t>(number);
    return true;
}

void UpperCase(String80& word) {
    for (int i = 0; i < word.Length(); ++i)
        if (word[i] >= 'a' && word[i] <= 'z') word[i] = static_cast<uint8_t>(word[i] - 'a' + 'A');
}

void ClearMenuTables() {
    Menu.headline.Clear();
    Menu.status.Clear();
    Menu.entryCount = 0;
    Menu.width = 0;
}

MenuEntry& MenuEntryAt(int16_t number) {
    if (number < 1 || number > kMenuEntries) pc::RunError(RunTimeStop::RangeCheck);
    return Menu.entries[number - 1];
}

void NextToken(const String255& line, int16_t& position, String80& token) {
    const int16_t length = static_cast<int16_t>(line.Length());
    while (position <= length &&
           (CharacterAt(line, position) == kBlank || CharacterAt(line, position) == kTab))
        ++position;
    bool quoted = false;
    if (position <= length && CharacterAt(line, position) == kQuote) {
        quoted = true;
        ++position;
    }
    while (position <= length) {
        uint8_t c = CharacterAt(line, position);
        ++position;
        if (quoted ? c == kQuote : EndsPlainToken(c)) break;
        token.Append(c);
    }
}

void ParseMenuLine(String255 line, int16_t& column, int16_t& row) {
    String80 keyword, firstArgument, secondArgument;
    // A line used up before its second argument leaves position at 256, past
    // the end: the arguments still to come are then empty.
    int16_t position = 1;
    NextToken(line, position, keyword);
    NextToken(line, position, firstArgument);
    if (position <= line.Length() && CharacterAt(line, position) == kComma) ++position;
    NextToken(line, position, secondArgument);

    UpperCase(keyword);
    if (keyword == "HEADLINE") {
        Menu.headline = firstArgument;
        WidenTo(firstArgument.Length());
    } else if (keyword == "SELECTION") {
        AddEntry(firstArgument, secondArgument);
    } else if (keyword == "STATUS") {
        Menu.status = firstArgument;
    } else if (keyword == "POSITION") {
        ParsePosition(firstArgument, column);
        ParsePosition(secondArgument, row);
    }
}

void LoadMenu(const String80& fileName, int16_t& column, int16_t& row) {
    ClearMenuTables();
    pc::AssignText(menuFile, fileName.View());
    pc::CheckIo(pc::ResetText(menuFile));
    column = 1;
    row = 1;
    for (;;) {
        bool atEnd = false;
        pc::CheckIo(pc::TextAtEnd(menuFile, atEnd));
        if (atEnd) break;
        pc::CheckIo(pc::ReadTextLine(menuFile, lineBuffer));
        ParseMenuLine(lineBuffer, column, row);
    }
    pc::CheckIo(pc::CloseText(menuFile));
}
