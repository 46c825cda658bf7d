// The collection's progress line at every width a terminal may have: never as
// wide as the terminal, what matters most kept where the rest has no room.
#include <gtest/gtest.h>

#include <string>

#include "collection/collection_progress.h"

namespace {

using exporter::ProgressLine;

// The columns the line takes, a character beyond ASCII counted as two.
int Columns(const std::string& line) {
    int columns = 0;
    for (unsigned char c : line) {
        if (c < 0x80) ++columns;
        if (c >= 0xC0) columns += 2;
    }
    return columns;
}

TEST(ProgressLine, FitsEveryWidthKeepingWhatMattersMost) {
    const std::string ascii =
        "shelf/a disk whose name is longer than any terminal line is wide, "
        "and more of it";
    std::string wide;
    for (int i = 0; i < 60; ++i) wide += "日本";
    struct WidthCase {
        int width;
        const char* shown;  // the line, with the ASCII name
    };
    const WidthCase cases[] = {
        {1, ""},
        {12, "150/300 dis"},
        {20, "150/300 disks"},
        {30, "150/300 disks, 4567 pages"},
        {40, "150/300 disks, 4567 pages, 1:23 left"},
        {52, "[######......] 150/300 disks, 4567 pages, 1:23 left"},
        {80, "[############............] 150/300 disks, 4567 pages, 1:23 left, reading shelf/"},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ProgressLine(c.width, 150, 300, 4567, 83, ascii), c.shown);
    }
    for (int width : {1, 2, 10, 20, 21, 33, 47, 79, 80, 81, 132, 200, 1000}) {
        SCOPED_TRACE(width);
        for (const std::string& name : {ascii, wide, std::string()}) {
            std::string line = ProgressLine(width, 12, 300, 4567, 83, name);
            EXPECT_LT(Columns(line), width) << line;
            // Only whole characters: no UTF-8 sequence is cut.
            EXPECT_EQ(line.find("\xe6\x97\xa5"), line.find("\xe6"));
        }
    }
    // A wide terminal shows the whole name, and the bar full at the end.
    EXPECT_EQ(ProgressLine(200, 300, 300, 9000, -1, "disk9"),
              "[########################] 300/300 disks, 9000 pages, reading disk9");
}

}  // namespace
