#pragma once
// The names of the files the export writes.
#include <string>
#include <string_view>

namespace exporter {

// The text with every character that is not an ASCII letter, a digit, '-', '_'
// or '.' as '_', byte by byte: a name that every file system keeps as it is
// and a URL holds without escapes. Letter case is kept (callers lower-case
// first where two names must not differ by case alone); an empty text gives an
// empty name, and a leading '.' stays.
std::string SafeFileName(std::string_view text);

}  // namespace exporter
