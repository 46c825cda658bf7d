#pragma once
// Menu files and the one set of menu tables that every menu shares. A menu file
// holds one item a line: a keyword (HEADLINE, SELECTION, STATUS, POSITION, in any
// case) and one or two arguments; any other line is a comment.
#include <cstdint>

#include "pc/fixed_string.h"

constexpr int16_t kMenuEntries = 20;

// One entry: the label shown in the box and the target it opens. An empty target
// ends the menu with the entry's number, a target beginning with "!" names a text
// for the viewer, anything else names another menu file.
struct MenuEntry {
    String80 label;
    String80 target;
};

struct MenuTables {
    String255 headline;
    String255 status;
    int16_t entryCount = 0;           // 0 to kMenuEntries
    int16_t width = 0;                // the longest of the headline and the labels, 0 to 80
    MenuEntry entries[kMenuEntries];  // entry n is entries[n - 1]
};

// The tables all menus share, nested or not: they hold the menu file read last,
// so a menu that has opened another screen reads its own file again.
extern MenuTables Menu;

// Entry n of the tables, numbered from 1. A number outside 1 to 20 ends the
// program with the range-check error instead of reaching past the tables.
MenuEntry& MenuEntryAt(int16_t number);

// Reads the named file into the tables; column and row receive the box position
// (1 and 1 unless the file says otherwise). Only the headline, the status, the
// entry count and the width are cleared first: entries above the new count keep
// what an earlier file left there. A file that cannot be opened or read ends the
// program with its DOS error.
void LoadMenu(const String80& fileName, int16_t& column, int16_t& row);

// Clears what LoadMenu clears before it reads a file: the headline, the status,
// the entry count and the width; the entries themselves stay.
void ClearMenuTables();

// The one reading of a POSITION number, for the menu reader and the checker:
// leading blanks, an optional sign, then decimal digits or "$" and hexadecimal
// digits, with nothing after them, in 16 bits. False where the text is no such
// number; value is then 0, as the menu reader takes it.
bool ParsePosition(const String80& text, int16_t& value);

// A keyword as the menu reader compares it: the letters a to z in upper case,
// every other character as it is.
void UpperCase(String80& word);

// Interprets one line of a menu file; column and row change only on POSITION.
void ParseMenuLine(String255 line, int16_t& column, int16_t& row);

// Appends the token that starts at the 1-based position (after blanks and TABs)
// to token, and leaves position on the character after the token's terminator.
// A quoted token ends only at the closing quote; a plain one at a blank, TAB,
// comma or parenthesis. Characters past the token's 80th are read and dropped.
void NextToken(const String255& line, int16_t& position, String80& token);
