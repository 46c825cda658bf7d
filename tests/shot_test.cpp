// brevinor-shot's pictures of a screen: the PNG pixel by pixel against the font
// and the VGA palette, the HTML's cursor, and the text against the headless
// PC's own reading.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/program.h"
#include "charset/code_page.h"
#include "charset/cp437.h"
#include "picture/screen_font.h"
#include "picture/screen_markup.h"
#include "picture/screen_png.h"
#include "picture/screen_text.h"
#include "support/headless_pc.h"

namespace {

const std::string kDisk = std::string(BREVINOR_SOURCE_DIR) + "/disk";

// The main menu of the sample disk, as the user sees it after the opening text.
pc::ScreenPicture MainMenuPicture() {
    HeadlessPc pc({.currentDirectory = kDisk});
    pc.Keys({kEscKey});
    try {
        RunProgram();
    } catch (const pc::KeyScriptExhausted&) {}
    return pc.Pictures().back();
}

void SetCell(pc::ScreenPicture& picture, int row, int column, uint8_t character,
             uint8_t attribute) {
    picture.cells[(row * 80 + column) * 2] = character;
    picture.cells[(row * 80 + column) * 2 + 1] = attribute;
}

pc::ScreenPicture BlankPicture(uint8_t mode = 3) {
    pc::ScreenPicture picture{};
    for (int cell = 0; cell < 2000; ++cell) SetCell(picture, cell / 80, cell % 80, ' ', 0x07);
    picture.mode = mode;
    picture.cursorDx = 25 << 8;  // off the screen
    return picture;
}

// Every pixel of a cell is the glyph's colour where its font bit is set, else the
// background's (lines listed in `skip` left out: the cursor's, an underline's).
void ExpectCell(const picture::ScreenRaster& raster, int row, int column, uint8_t character,
                uint8_t foreground, uint8_t background, std::vector<int> skip = {}) {
    SCOPED_TRACE("cell at row " + std::to_string(row) + ", column " + std::to_string(column));
    const uint8_t* glyph = picture::GlyphOf(pc::Cp437ToUnicode(character));
    int mismatches = 0;
    for (int line = 0; line < 16; ++line) {
        if (std::find(skip.begin(), skip.end(), line) != skip.end()) continue;
        for (int x = 0; x < 8; ++x) {
            uint8_t want = (glyph[line] & (0x80 >> x)) ? foreground : background;
            mismatches += raster.At(column * 8 + x, row * 16 + line) != want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

TEST(ScreenFont, HasADistinctGlyphForEveryCodePage437Byte) {
    // Every byte but the blanks (0, 32, 255) draws something, and no two of the
    // glyphs of 1 to 254 are the same picture (a missing glyph would be the box).
    std::map<std::vector<uint8_t>, int> seen;
    for (int byte = 1; byte < 255; ++byte) {
        if (byte == ' ') continue;
        const uint8_t* glyph = picture::FindGlyph(pc::Cp437ToUnicode(static_cast<uint8_t>(byte)));
        ASSERT_NE(glyph, nullptr) << "byte " << byte;
        std::vector<uint8_t> rows(glyph, glyph + 16);
        EXPECT_NE(std::count(rows.begin(), rows.end(), 0), 16) << "byte " << byte;
        auto [at, fresh] = seen.emplace(rows, byte);
        EXPECT_TRUE(fresh) << "bytes " << at->second << " and " << byte << " look alike";
    }
}

TEST(ScreenPng, DrawsTheMainMenuCellsInTheirColours) {
    pc::ScreenPicture picture = MainMenuPicture();
    picture::ScreenRaster raster = picture::DrawScreen(picture, {});
    auto cell = [&](int row, int column) {
        return std::pair(picture::CharacterAt(picture, row, column),
                         picture::AttributeAt(picture, row, column));
    };
    // The banner's first letter, a cell of the menu's shadow, the title screen's
    // blue, and a bright red letter of the bottom line.
    struct Case {
        const char* name;
        int row, column;
        uint8_t character, foreground, background;
    };
    const Case cases[] = {
        {"banner letter", 0, 1, 'b', 15, 1},
        {"shadow: dark shade, black on blue", 5, 54, 0xB2, 0, 1},
        {"title screen", 20, 40, ' ', 15, 1},
        {"bright bottom line", 24, 1, 'U', 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [character, attribute] = cell(c.row, c.column);
        ASSERT_EQ(character, c.character);
        ASSERT_EQ(attribute & 0x0F, c.foreground);
        ASSERT_EQ((attribute >> 4) & 7, c.background);
        ExpectCell(raster, c.row, c.column, c.character, c.foreground, c.background);
    }
}

TEST(ScreenPng, BlinkBrightMonochromeAndTheCursor) {
    pc::ScreenPicture colour = BlankPicture();
    SetCell(colour, 2, 3, 'B', 0x9E);   // blinking yellow on blue: drawn in its visible phase
    SetCell(colour, 2, 4, 0x01, 0x4F);  // code 1 (a smiley), white on red
    SetCell(colour, 3, 5, 'c', 0x2A);   // bright green on green
    colour.cursorDx = 3 << 8 | 5;
    picture::ScreenRaster raster = picture::DrawScreen(colour, {});
    ExpectCell(raster, 2, 3, 'B', 14, 1);
    ExpectCell(raster, 2, 4, 0x01, 15, 4);
    ExpectCell(raster, 3, 5, 'c', 10, 2, {picture::kCursorTop, picture::kCursorBottom});
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(raster.At(5 * 8 + x, 3 * 16 + picture::kCursorTop), 10);
        EXPECT_EQ(raster.At(5 * 8 + x, 3 * 16 + picture::kCursorBottom), 10);
    }
    ExpectCell(picture::DrawScreen(colour, {.cursor = false}), 3, 5, 'c', 10, 2);

    pc::ScreenPicture mono = BlankPicture(7);
    SetCell(mono, 0, 0, 'r', 0x70);  // reverse video
    SetCell(mono, 0, 1, 'i', 0x0F);  // intense
    SetCell(mono, 0, 2, 'u', 0x01);  // underlined
    SetCell(mono, 0, 3, 'n', 0x00);  // nothing shows
    SetCell(mono, 0, 4, 'c', 0x1E);  // a colour attribute: normal
    raster = picture::DrawScreen(mono, {});
    ExpectCell(raster, 0, 0, 'r', 0, 7);
    ExpectCell(raster, 0, 1, 'i', 15, 0);
    ExpectCell(raster, 0, 2, 'u', 7, 0, {picture::kUnderlineLine});
    for (int x = 0; x < 8; ++x) EXPECT_EQ(raster.At(2 * 8 + x, picture::kUnderlineLine), 7);
    ExpectCell(raster, 0, 3, 'n', 0, 0);
    ExpectCell(raster, 0, 4, 'c', 15, 0);
}

// The hidden phase of blink, as the browser's canvas draws it between the
// visible ones: a blinking cell's glyph, and its underline, give way to its
// background; the cells that do not blink, and the cursor, stay as they are.
TEST(ScreenPng, TheHiddenPhaseOfBlinkShowsTheBackgroundAlone) {
    pc::ScreenPicture colour = BlankPicture();
    SetCell(colour, 2, 3, 'B', 0x9E);  // blinking yellow on blue
    SetCell(colour, 2, 4, 'S', 0x1E);  // steady yellow on blue
    colour.cursorDx = 2 << 8 | 3;
    picture::ScreenRaster hidden = picture::DrawScreen(colour, {}, false);
    ExpectCell(hidden, 2, 3, 'B', 1, 1, {picture::kCursorTop, picture::kCursorBottom});
    ExpectCell(hidden, 2, 4, 'S', 14, 1);
    EXPECT_EQ(hidden.At(3 * 8, 2 * 16 + picture::kCursorTop), 14);

    pc::ScreenPicture mono = BlankPicture(7);
    SetCell(mono, 0, 0, 'u', 0x81);  // blinking and underlined
    ExpectCell(picture::DrawScreen(mono, {}, false), 0, 0, 'u', 0, 0);
}

// The cursor's cell is a span of its own, in a run of one look as well as at
// the start of one: the cells on both sides of it are runs apart.
TEST(ScreenHtml, TheCursorIsASpanOfItsOneCell) {
    pc::ScreenPicture picture = BlankPicture();
    const std::string letters = "abcdefg";
    for (size_t i = 0; i < letters.size(); ++i) SetCell(picture, 3, 2 + int(i), letters[i], 0x07);
    const std::string grey = " style=\"color:#AAAAAA;background:#000000\">";
    const struct {
        int column;
        std::string row;
    } cases[] = {
        {5, "<span" + grey + "  abc</span><span class=\"brevinor-cursor\"" + grey +
                "d</span><span" + grey + "efg" + std::string(71, ' ') + "</span>"},
        {0, "<span class=\"brevinor-cursor\"" + grey + " </span><span" + grey + " abcdefg" +
                std::string(71, ' ') + "</span>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        picture.cursorDx = uint16_t(3 << 8 | c.column);
        const std::string html = picture::HtmlScreenFragment(picture, {});
        std::vector<std::string> rows;
        for (size_t start = 0, end; start <= html.size(); start = end + 1) {
            end = std::min(html.find('\n', start), html.size());
            rows.push_back(html.substr(start, end - start));
        }
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(rows[3], c.row);
        EXPECT_EQ(rows[4], "<span" + grey + std::string(80, ' ') + "</span>");
    }
}

// A page's rows: a block a row of 80 cells in spans of colour classes, the
// cells outside those read aria-hidden (the whole row where none is), the rows
// of entries one list, each link around its cells.
TEST(ScreenHtml, PageRowsAreBlocksOfClassedSpans) {
    std::vector<uint8_t> cells(3 * 160);
    for (int cell = 0; cell < 3 * 80; ++cell) {
        cells[cell * 2] = ' ';
        cells[cell * 2 + 1] = 0x1F;  // white on blue
    }
    for (int row = 0; row < 3; ++row) {
        cells[(row * 80 + 1) * 2] = 0xBA;  // a frame's double line, brown on grey
        cells[(row * 80 + 1) * 2 + 1] = 0x76;
        cells[(row * 80 + 2) * 2] = 'A' + row;
        cells[(row * 80 + 2) * 2 + 1] = 0x47;  // light grey on red
    }
    const std::string html = picture::HtmlPageRows(
        cells.data(), {{"div", 0, 0}, {"li", 2, 1}, {"li", 2, 1}}, false,
        {{1, 2, 1, "a&b.html", "class=\"brevinor-entry\""}, {2, 2, 1, "", "data-leaves=\"1\""}});
    const std::string rest =
        "<span class=\"f15 b1\" aria-hidden=\"true\">" + std::string(77, ' ') + "</span>";
    EXPECT_EQ(
        html,
        "<div aria-hidden=\"true\"><span class=\"f15 b1\"> </span><span class=\"f6 "
        "b7\">\u2551</span>"
        "<span class=\"f7 b4\">A</span><span class=\"f15 b1\">" +
            std::string(77, ' ') +
            "</span></div>\n"
            "<ul>\n<li><span class=\"f15 b1\" aria-hidden=\"true\"> </span>"
            "<span class=\"f6 b7\" aria-hidden=\"true\">\u2551</span>"
            "<a href=\"a&amp;b.html\" class=\"brevinor-entry\"><span class=\"f7 b4\">B</span></a>" +
            rest +
            "</li>\n"
            "<li><span class=\"f15 b1\" aria-hidden=\"true\"> </span>"
            "<span class=\"f6 b7\" aria-hidden=\"true\">\u2551</span>"
            "<span data-leaves=\"1\"><span class=\"f7 b4\">C</span></span>" +
            rest + "</li>\n</ul>");
}

// A row drawn as far as its last blanks of one background, the row in that
// background's class drawing the rest; a blank that shows more than its
// background (underlined, another background, a glyph) stays a cell.
TEST(ScreenHtml, RowsDrawTheirTrailingBlanksByTheirBackground) {
    struct Cell {
        int column;
        uint8_t character, attribute;
    };
    struct DrawnCase {
        const char* name;
        bool monochrome;
        std::vector<Cell> cells;
        int drawn;
    };
    // Every row: blanks white on blue but for the cells a case names.
    const DrawnCase kCases[] = {
        {"a blank row keeps one cell", false, {}, 1},
        {"text, then blanks of its background", false, {{4, 'x', 0x1F}}, 5},
        {"the blanks' foregrounds do not count", false, {{4, 'x', 0x1F}, {70, ' ', 0x10}}, 5},
        {"a blank of another background is drawn", false, {{4, 'x', 0x1F}, {70, ' ', 0x4F}}, 71},
        {"the last cell's background is the rest's", false, {{79, ' ', 0x40}}, 79},
        {"a glyph in the last cell", false, {{79, 0xB1, 0x1F}}, 80},
        {"a blank underlined on monochrome is drawn", true, {{4, 'x', 0x07}, {9, ' ', 0x01}}, 10},
    };
    for (const DrawnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> row(160);
        for (int column = 0; column < 80; ++column) {
            row[column * 2] = ' ';
            row[column * 2 + 1] = c.monochrome ? 0x07 : 0x1F;
        }
        for (const Cell& cell : c.cells) {
            row[cell.column * 2] = cell.character;
            row[cell.column * 2 + 1] = cell.attribute;
        }
        EXPECT_EQ(picture::DrawnCells(row.data(), c.monochrome), c.drawn);
    }
    // Drawn as far as the last cell or the text, in the class of the rest's
    // background.
    std::vector<uint8_t> row(160);
    for (int column = 0; column < 80; ++column) {
        row[column * 2] = column < 2 ? 'a' + column : ' ';
        row[column * 2 + 1] = column == 79 ? 0x40 : 0x1E;
    }
    picture::HtmlRow shape("div", 0, 80, "id=\"row-2\"");
    shape.drawnCells = picture::DrawnCells(row.data(), false);
    EXPECT_EQ(picture::HtmlPageRows(row.data(), {shape}, false, {}),
              "<div id=\"row-2\" class=\"b4\"><span class=\"f14 b1\">ab" + std::string(77, ' ') +
                  "</span></div>");
    for (int column = 2; column < 80; ++column) row[column * 2 + 1] = 0x10;
    shape.drawnCells = picture::DrawnCells(row.data(), false);
    EXPECT_EQ(picture::HtmlPageRows(row.data(), {shape}, false, {}),
              "<div id=\"row-2\" class=\"f14 b1\">ab</div>");
}

// More contrast: black on white on the light backgrounds, white on black on
// the dark ones (blue, red, magenta, brown, dark grey, light blue).
TEST(ScreenHtml, MoreContrastByTheBackground) {
    const std::string style = picture::HtmlColourStyle();
    const size_t media = style.find("@media (prefers-contrast: more) {\n");
    ASSERT_NE(media, std::string::npos);
    EXPECT_NE(style.find(".f4 { color: #AA0000; }"), std::string::npos);
    EXPECT_NE(style.find(".b7 { background: #AAAAAA; }"), std::string::npos);
    EXPECT_EQ(style.substr(media + 34),
              ".b2, .b3, .b7, .b10, .b11, .b12, .b13, .b14, .b15 { color: #000000; background: "
              "#FFFFFF; }\n"
              ".b0, .b1, .b4, .b5, .b6, .b8, .b9 { color: #FFFFFF; background: #000000; }\n}\n");
}

TEST(ScreenPng, EncodesTheRasterWithTheVgaPalette) {
    pc::ScreenPicture picture = MainMenuPicture();
    picture::ScreenRaster raster = picture::DrawScreen(picture, {});
    std::string png, problem;
    ASSERT_TRUE(picture::EncodePng(raster, png, problem)) << problem;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 400u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    int mismatches = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t want = picture::kVgaPalette[raster.At(x, y)];
            const uint8_t* pixel = &rgb[(y * 640 + x) * 3];
            mismatches += (uint32_t(pixel[0]) << 16 | pixel[1] << 8 | pixel[2]) != want;
        }
    EXPECT_EQ(mismatches, 0);
    // The same picture gives the same bytes.
    std::string again;
    ASSERT_TRUE(picture::EncodePng(raster, again, problem));
    EXPECT_EQ(again, png);
}

TEST(ScreenText, IsTheHeadlessScreenText) {
    pc::ScreenPicture picture = MainMenuPicture();
    std::string expected;
    for (const std::string& row : PictureText(picture, 1, 1, 25, 80)) expected += row + "\n";
    EXPECT_EQ(picture::RenderText(picture), expected);
}

TEST(ScreenText, AnsiColoursRunsAndResetsEachLine) {
    pc::ScreenPicture picture = BlankPicture();
    SetCell(picture, 0, 0, 'A', 0x1E);
    SetCell(picture, 0, 1, 'B', 0x1E);
    SetCell(picture, 0, 2, 'C', 0xC2);
    std::string ansi = picture::RenderAnsi(picture);
    std::string firstLine = ansi.substr(0, ansi.find('\n'));
    EXPECT_TRUE(firstLine.starts_with("\x1b[0;93;44mAB\x1b[0;32;41;5mC\x1b[0;37;40m "))
        << firstLine;
    EXPECT_TRUE(firstLine.ends_with(" \x1b[0m"));
    EXPECT_EQ(std::count(ansi.begin(), ansi.end(), '\n'), 25);
}
