/*
 * Builds a file name as long as its text by testing each byte alone.
 */
#include "output/file_names.h"

namespace exporter {

namespace {

bool IsSafeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

}  // namespace

std::string SafeFileName(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    // Different texts can give one name: "a/b" and "a b" both become "a_b".
    for (char c : text) name += IsSafeCharacter(c) ? c : '_';
    return name;
}

}  // namespace exporter
