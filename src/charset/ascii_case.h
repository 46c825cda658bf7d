#pragma once
// Letter case as DOS names and the export's file names ignore it: ASCII's
// letters alone, whatever the code page or the locale. A byte above 127 is a
// different character in each code page, so none of them has a case here.
#include <string>
#include <string_view>

namespace pc {

// A to Z as a to z; every other byte as it is.
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// a to z as A to Z; every other byte as it is.
constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with each of its bytes as AsciiLower gives it.
std::string AsciiLowerCase(std::string_view text);
// The text with each of its bytes as AsciiUpper gives it.
std::string AsciiUpperCase(std::string_view text);

}  // namespace pc
