/*
 * Both functions copy the text and convert the copy in place, so its length never changes.
 */
#include "charset/ascii_case.h"

namespace pc {

std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

std::string AsciiUpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

}  // namespace pc
