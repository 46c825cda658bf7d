#pragma once
// What every page of a disk's web site shares: the style sheet and the script
// of the keys, and their file names.
#include <string>

namespace exporter {

constexpr const char* kStyleSheet = "brevinor.css";
constexpr const char* kScript = "brevinor.js";

// The screen's style, the page around it and the sticky key line.
std::string StyleSheet();
// The program's keys and clicks: a menu's selection, its entries opened, F1 to
// a text's printer page, Esc back the way the reader came, the selection kept
// in the page's address.
std::string Script();

}  // namespace exporter
