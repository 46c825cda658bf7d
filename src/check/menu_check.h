#pragma once
// The check of one menu file: read by the program's menu reader, line by line,
// with what each line does to the menu tables.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_reader.h"

// An entry of a menu that opens something: a text ("!" first) or another menu.
struct MenuTarget {
    int64_t line;   // the SELECTION line, as an editor numbers it
    int16_t entry;  // the entry's number in the menu
    std::string target;
    // An entry the menu has only when its lines end in CR LF: its file ends them
    // in LF alone, and the program reads it as fewer lines.
    bool hidden = false;
};

// What a menu file's check hands on to the walk of the disk.
struct MenuRead {
    std::vector<MenuTarget> targets;  // the entries that open something
    bool anyKeyword = false;          // a line with one of the four keywords
};

// Checks the menu file that the DOS name opens, whose findings name it as file;
// the printer menu's entries are also checked as printer choices. Returns 0 and
// what the walk needs, or the run-time error that reading the menu ends the
// program with (and then no findings of its own).
int CheckMenuFile(const pc::MachineSettings& disk, const std::string& name, const std::string& file,
                  bool printerMenu, std::vector<Finding>& findings, MenuRead& read);

// The optimal string alignment distance: insertions, deletions, substitutions and
// swaps of two neighbours, each counting one.
int EditDistance(std::string_view a, std::string_view b);
