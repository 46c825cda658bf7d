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
    int64_t line;    // the SELECTION line, as an editor numbers it
    int16_t entry;   // the entry's number in the menu
    std::string target;
};

// Checks the menu file that the DOS name opens, whose findings name it as file;
// the printer menu's entries are also checked as printer choices. Returns 0 and
// the entries that open something, or the run-time error that reading the menu
// ends the program with (and then no findings of its own).
int CheckMenuFile(const pc::MachineSettings& disk, const std::string& name, const std::string& file,
                  bool printerMenu, std::vector<Finding>& findings,
                  std::vector<MenuTarget>& targets);

// The optimal string alignment distance: insertions, deletions, substitutions and
// swaps of two neighbours, each counting one.
int EditDistance(std::string_view a, std::string_view b);
