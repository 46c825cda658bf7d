#include "picture/screen_markup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "charset/code_page.h"
#include "charset/cp437.h"
#include "picture/screen_png.h"

namespace picture {

namespace {

constexpr const char* kFontStack =
    "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, 'Courier New', monospace";

// The glyph of a byte as XML text: the markup characters escaped.
std::string EscapedCharacter(uint8_t character) {
    char32_t glyph = pc::CodePageToUnicode(character);
    switch (glyph) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    case U'"': return "&quot;";
    default: return pc::Utf8Of(glyph);
    }
}

// A run of cells of one row with one look, [first, first + length).
struct CellRun {
    int first, length;
    PictureLook look;
    bool cursor;
};

// The runs of a row; the cursor's cell, where asked for, is a run of its own.
std::vector<CellRun> RunsOfRow(const pc::ScreenPicture& picture, int row, int cursorColumn) {
    std::vector<CellRun> runs;
    bool monochrome = IsMonochrome(picture);
    for (int column = 0; column < pc::kScreenColumns; ++column) {
        PictureLook look = LookOfCell(AttributeAt(picture, row, column), monochrome);
        bool cursor = column == cursorColumn;
        // The cursor's cell neither joins the run before it nor lets the next cell join it: on a
        // row of one look with the cursor at column 5 the runs are [0, 5), [5, 6) and [6, 80). A
        // cursorColumn of -1 matches no cell.
        if (!runs.empty() && runs.back().look == look && !cursor && !runs.back().cursor)
            ++runs.back().length;
        else
            runs.push_back({column, 1, look, cursor});
    }
    return runs;
}

std::string RunText(const pc::ScreenPicture& picture, int row, const CellRun& run) {
    std::string text;
    for (int column = run.first; column < run.first + run.length; ++column)
        text += EscapedCharacter(CharacterAt(picture, row, column));
    return text;
}

// The left edges of a run's cells, one for each character: "x0 x1 ...".
std::string CellPlaces(const CellRun& run) {
    std::string places;
    // A run of three cells from column 3 gives "24 32 40".
    for (int column = run.first; column < run.first + run.length; ++column) {
        if (column > run.first) places += ' ';
        places += std::to_string(column * kCellWidth);
    }
    return places;
}

}  // namespace

std::string CssColour(uint8_t colour) {
    // Room for '#', six digits and the closing zero; the mask below keeps the index within the 16
    // colours.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(kVgaPalette[colour & 15]));
    return text;
}

std::string RenderSvg(const pc::ScreenPicture& picture, const PictureOptions& options) {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\" "
        "viewBox=\"0 0 640 400\">\n<rect width=\"640\" height=\"400\" fill=\"#000000\"/>\n";
    auto number = [](int value) { return std::to_string(value); };
    for (int row = 0; row < pc::kScreenRows; ++row) {
        std::string y = number(row * kCellHeight);
        for (const CellRun& run : RunsOfRow(picture, row, -1))
            if (run.look.background != 0)
                svg += "<rect x=\"" + number(run.first * kCellWidth) + "\" y=\"" + y +
                       "\" width=\"" + number(run.length * kCellWidth) +
                       "\" height=\"16\" fill=\"" + CssColour(run.look.background) + "\"/>\n";
    }
    // A row's glyphs stay inside its 16 pixels, as the PC's font does: a font
    // whose shades and blocks are taller than a cell must not reach a neighbour.
    svg += "<defs>\n";
    for (int row = 0; row < pc::kScreenRows; ++row)
        svg += "<clipPath id=\"row" + number(row) + "\"><rect y=\"" + number(row * kCellHeight) +
               "\" width=\"640\" height=\"16\"/></clipPath>\n";
    svg += "</defs>\n";
    svg += std::string("<g font-family=\"") + kFontStack + "\" font-size=\"14\">\n";
    for (int row = 0; row < pc::kScreenRows; ++row) {
        // Blanks are kept where each <text> says so (not every viewer takes it
        // from a <g>), and each character has its cell's place of its own, so no
        // glyph's advance moves another and no font's width makes a row drift.
        svg += "<text y=\"" + number(row * kCellHeight + 12) +
               "\" xml:space=\"preserve\" clip-path=\"url(#row" + number(row) + ")\">";
        for (const CellRun& run : RunsOfRow(picture, row, -1)) {
            svg += "<tspan x=\"" + CellPlaces(run) + "\" fill=\"" + CssColour(run.look.foreground) +
                   "\"" + (run.look.underline ? " text-decoration=\"underline\"" : "") + ">" +
                   RunText(picture, row, run) + "</tspan>";
        }
        svg += "</text>\n";
    }
    svg += "</g>\n";
    int row = 0, column = 0;
    if (options.cursor && CursorCell(picture, row, column)) {
        PictureLook look = LookOfCell(AttributeAt(picture, row, column), IsMonochrome(picture));
        svg += "<rect class=\"cursor\" x=\"" + number(column * kCellWidth) + "\" y=\"" +
               number(row * kCellHeight + kCursorTop) + "\" width=\"8\" height=\"" +
               number(kCursorBottom - kCursorTop + 1) + "\" fill=\"" + CssColour(look.foreground) +
               "\"/>\n";
    }
    return svg + "</svg>\n";
}

std::string HtmlScreenStyle() {
    return std::string(
               ".brevinor-screen { display: inline-block; margin: 0; padding: 0; "
               "background: #000000; color: #AAAAAA; font-family: ") +
           kFontStack +
           "; font-size: 16px; line-height: 16px; white-space: pre; }\n"
           ".brevinor-screen span { display: inline; }\n"
           // Four blinks, a little over 4 s, and the text stays shown; none where
           // the reader asks for less motion, nor on paper.
           ".brevinor-blink { animation: brevinor-blink 1.07s step-end 4; }\n"
           "@keyframes brevinor-blink { 50% { color: transparent; } }\n"
           "@media (prefers-reduced-motion: reduce), print { .brevinor-blink { animation: none; } "
           "}\n"
           ".brevinor-cursor { box-shadow: inset 0 -3px 0 -1px currentColor; }\n";
}

std::string HtmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }
    return escaped;
}

namespace {

// brevinor-shot's screen: a line a row, a span a run of one look in inline
// styles, the cursor's cell a span of its own.
std::string InlineStyledRows(const pc::ScreenPicture& picture, int cursorRow, int cursorColumn) {
    std::string html;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        // Only the cursor's row gets a cursor column; a cursorRow of -1 matches no row, which is
        // how the caller asks for none.
        for (const CellRun& run : RunsOfRow(picture, row, row == cursorRow ? cursorColumn : -1)) {
            std::string classes;
            if (run.look.blink) classes += " brevinor-blink";
            if (run.cursor) classes += " brevinor-cursor";
            html += "<span";
            // Each class was added with a space before it, and substr(1) drops the first one.
            if (!classes.empty()) html += " class=\"" + classes.substr(1) + "\"";
            html += " style=\"color:" + CssColour(run.look.foreground) +
                    ";background:" + CssColour(run.look.background) +
                    (run.look.underline ? ";text-decoration:underline" : "") + "\">" +
                    RunText(picture, row, run) + "</span>";
        }
        // Inside a <pre> a newline is a visible line break, so it stands between rows and not
        // after the last.
        if (row < pc::kScreenRows - 1) html += "\n";
    }
    return html;
}

// The class attribute of a run of one look.
std::string LookClasses(const PictureLook& look) {
    // Attribute 0x1E on a colour display becomes "f14 b1", names that HtmlColourStyle defines.
    std::string classes =
        "f" + std::to_string(look.foreground) + " b" + std::to_string(look.background);
    if (look.underline) classes += " u";
    if (look.blink) classes += " brevinor-blink";
    return classes;
}

// Whether black or white text stands out more on a colour (WCAG's relative
// luminance against the point where both contrast alike).
bool IsLightColour(uint8_t colour) {
    double luminance = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int channel = 0; channel < 3; ++channel) {
        // The shift is 16, 8 and 0 for red, green and blue; the next line undoes the sRGB curve,
        // since luminance is a sum of linear light.
        double value = ((kVgaPalette[colour & 15] >> (16 - channel * 8)) & 0xFF) / 255.0;
        value = value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        luminance += weights[channel] * value;
    }
    // Black and white contrast alike where (L + 0.05) / 0.05 = 1.05 / (L + 0.05), so L =
    // sqrt(0.0525) - 0.05, about 0.179. Light grey #AAAAAA comes to about 0.40 and counts as
    // light.
    return luminance > 0.179;
}

// The look of most of a row's first cells, neither underlined nor blinking
// (a row's own class draws no line and does not blink); a look of the first
// cell where none is.
PictureLook RowPen(const uint8_t* rowCells, int cells, bool monochrome) {
    std::array<int, 256> counts{};  // by foreground and background
    PictureLook best = LookOfCell(rowCells[1], monochrome);
    int most = 0;
    for (int column = 0; column < cells; ++column) {
        PictureLook look = LookOfCell(rowCells[column * 2 + 1], monochrome);
        if (look.underline || look.blink) continue;
        int& count = counts[(look.foreground & 15) << 4 | (look.background & 15)];
        if (++count > most) {
            most = count;
            best = look;
        }
    }
    if (most == 0) best.underline = best.blink = false;
    return best;
}

}  // namespace

int DrawnCells(const uint8_t* rowCells, bool monochrome) {
    const PictureLook last = LookOfCell(rowCells[(pc::kScreenColumns - 1) * 2 + 1], monochrome);
    int drawn = pc::kScreenColumns;
    while (drawn > 1) {
        PictureLook look = LookOfCell(rowCells[(drawn - 1) * 2 + 1], monochrome);
        if (rowCells[(drawn - 1) * 2] != ' ' || look.underline ||
            look.background != last.background)
            break;
        --drawn;
    }
    return drawn;
}

std::string HtmlPageRows(const uint8_t* cells, const std::vector<HtmlRow>& rows, bool monochrome,
                         const std::vector<HtmlCellLink>& links) {
    std::string html;
    int count = static_cast<int>(rows.size());
    for (int row = 0; row < count; ++row) {
        const uint8_t* rowCells = cells + row * pc::kScreenColumns * 2;
        const HtmlRow& shape = rows[row];
        auto entry = [&](int at) {
            return at >= 0 && at < count && std::string(rows[at].tag) == "li";
        };
        if (entry(row) && !entry(row - 1)) html += "<ul>\n";
        bool wholeHidden = shape.readLength <= 0;
        auto hidden = [&](int column) {
            return !wholeHidden &&
                   (column < shape.readFirst || column >= shape.readFirst + shape.readLength);
        };
        // Where a link starts or ends on this row a run ends too.
        std::vector<const HtmlCellLink*> linkAt(pc::kScreenColumns, nullptr);
        for (const HtmlCellLink& link : links)
            if (link.row == row)
                for (int column = std::max(link.first, 0);
                     column < link.first + link.length && column < pc::kScreenColumns; ++column)
                    linkAt[column] = &link;
        const int drawn = std::clamp(shape.drawnCells, 1, pc::kScreenColumns);
        std::string rest;
        bool penned = false;
        PictureLook pen;
        if (drawn < pc::kScreenColumns) {
            pen = RowPen(rowCells, drawn, monochrome);
            penned = pen.background == LookOfCell(rowCells[drawn * 2 + 1], monochrome).background;
            rest =
                " class=\"" +
                (penned ? LookClasses(pen)
                        : "b" + std::to_string(
                                    LookOfCell(rowCells[drawn * 2 + 1], monochrome).background)) +
                "\"";
        }
        html += std::string("<") + shape.tag +
                (shape.attributes.empty() ? "" : " " + shape.attributes) + rest +
                (wholeHidden ? " aria-hidden=\"true\">" : ">");
        int column = 0;
        while (column < drawn) {
            const HtmlCellLink* link = linkAt[column];
            // A stretch without an address is marked out all the same, as a span.
            std::string tag = link && link->href.empty() ? "span" : "a";
            if (link)
                html += "<" + tag +
                        (link->href.empty() ? "" : " href=\"" + HtmlEscaped(link->href) + "\"") +
                        (link->attributes.empty() ? "" : " " + link->attributes) + ">";
            int stop = column;
            while (stop < drawn && linkAt[stop] == link) ++stop;
            while (column < stop) {
                PictureLook look = LookOfCell(rowCells[column * 2 + 1], monochrome);
                int end = column + 1;
                while (end < stop && hidden(end) == hidden(column) &&
                       LookOfCell(rowCells[end * 2 + 1], monochrome) == look)
                    ++end;
                // The row's pen is the row's class: its runs need no span.
                const bool bare = penned && look == pen && !hidden(column);
                if (!bare)
                    html += "<span class=\"" + LookClasses(look) + "\"" +
                            (hidden(column) ? " aria-hidden=\"true\">" : ">");
                for (; column < end; ++column) html += EscapedCharacter(rowCells[column * 2]);
                if (!bare) html += "</span>";
            }
            if (link) html += "</" + tag + ">";
        }
        html += std::string("</") + shape.tag + ">";
        if (entry(row) && !entry(row + 1)) html += "\n</ul>";
        if (row < count - 1) html += "\n";
    }
    return html;
}

std::string HtmlColourStyle() {
    std::string style;
    for (int colour = 0; colour < 16; ++colour) {
        std::string number = std::to_string(colour);
        style += ".f" + number + " { color: " + CssColour(colour) + "; }\n";
        style += ".b" + number + " { background: " + CssColour(colour) + "; }\n";
    }
    style += ".u { text-decoration: underline; }\n";
    // Each list grows as ", .b7, .b15", and substr(2) drops the leading separator. Black falls in
    // dark and white in light, so neither list is empty.
    std::string light, dark;
    for (int colour = 0; colour < 16; ++colour)
        (IsLightColour(colour) ? light : dark) += ", .b" + std::to_string(colour);
    // These rules have to follow the plain ones: a single class weighs the same in both, so the
    // later rule wins and the colour set on .b7 overrides that of any .f class on the same span.
    return style + "@media (prefers-contrast: more) {\n" + light.substr(2) +
           " { color: #000000; background: #FFFFFF; }\n" + dark.substr(2) +
           " { color: #FFFFFF; background: #000000; }\n}\n";
}

std::string HtmlScreenFragment(const pc::ScreenPicture& picture, const PictureOptions& options) {
    int cursorRow = -1, cursorColumn = -1;
    // CursorCell writes the row even when it returns false, so it is put back to -1 here.
    if (!options.cursor || !CursorCell(picture, cursorRow, cursorColumn)) cursorRow = -1;
    return "<pre class=\"brevinor-screen\">" + InlineStyledRows(picture, cursorRow, cursorColumn) +
           "</pre>";
}

std::string RenderHtml(const pc::ScreenPicture& picture, const PictureOptions& options,
                       const std::string& title) {
    std::string escapedTitle = HtmlEscaped(title);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escapedTitle + "</title>\n<style>\nbody { background: #202020; }\n" + HtmlScreenStyle() +
           "</style>\n</head>\n<body>\n" + HtmlScreenFragment(picture, options) +
           "\n</body>\n</html>\n";
}

}  // namespace picture
