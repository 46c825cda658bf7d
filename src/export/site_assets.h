#pragma once
// What every page of a disk's web site shares: the style sheet and the script
// of the keys, and their file names.
#include <string>

namespace exporter {

constexpr const char* kStyleSheet = "brevinor.css";
constexpr const char* kScript = "brevinor.js";

// The screen's style, the page around it and the sticky key line.
std::string StyleSheet();
// Up, Down, Home and End move the selection of a menu as the program moves it,
// Enter opens it, Esc goes back; Home on a text goes to the top.
std::string Script();

}  // namespace exporter
