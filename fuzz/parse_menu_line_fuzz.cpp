// ParseMenuLine on arbitrary lines. The input is one menu file's worth of lines,
// split at CR and each cut to the 255 characters of the line buffer, parsed in
// turn into the tables as LoadMenu would; whatever the lines hold, the tables
// stay inside their limits and the box position changes only on POSITION.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "menu/menu_file.h"

namespace {

// Whether the keyword could be POSITION: the line holds the word in some case.
bool MayMoveTheBox(std::string_view line) {
    std::string upper(line);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper.find("POSITION") != std::string::npos;
}

void CheckTables() {
    FUZZ_CHECK(Menu.entryCount >= 0 && Menu.entryCount <= kMenuEntries,
               "entry count " + std::to_string(Menu.entryCount));
    FUZZ_CHECK(Menu.width >= 0 && Menu.width <= 80, "width " + std::to_string(Menu.width));
    FUZZ_CHECK(Menu.headline.Length() <= Menu.width, "a headline wider than the width");
    FUZZ_CHECK(Menu.status.Length() <= 80, "a status of more than one token");
    for (int16_t i = 1; i <= Menu.entryCount; ++i)
        FUZZ_CHECK(MenuEntryAt(i).label.Length() <= Menu.width, "a label wider than the width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ClearMenuTables();
    int16_t column = 1, row = 1;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\r', start);
        if (end == std::string_view::npos) end = input.size();
        std::string_view text = input.substr(start, end - start);
        String255 line(text);
        const int16_t columnBefore = column, rowBefore = row;
        ParseMenuLine(line, column, row);
        if (!MayMoveTheBox(line.View()))
            FUZZ_CHECK(column == columnBefore && row == rowBefore, "a box moved by another line");
        CheckTables();
        start = end + 1;
    }
    return 0;
}
