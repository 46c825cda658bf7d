#pragma once
// A picture of the PC screen as SVG and as HTML: the characters stay text
// (searchable, copyable), backgrounds are rectangles (SVG) or spans (HTML) in
// the exact VGA colours, in a monospace font. The HTML pieces serve any page
// that shows screens (a whole page here, pages of a disk elsewhere).
#include <string>
#include <utility>
#include <vector>

#include "picture/screen_look.h"

namespace picture {

// A standalone SVG of 640 x 400 user units, one <text> a row with a <tspan> a
// run of one look, its blanks kept and each character placed at its own cell,
// so that no font's widths move it; each row's glyphs clipped to its 16 pixels;
// blinking cells in their visible phase.
std::string RenderSvg(const pc::ScreenPicture& picture, const PictureOptions& options);

// The style sheet the screen fragments need: the font, the cursor, blinking.
std::string HtmlScreenStyle();
// <pre class="brevinor-screen">: 25 lines of spans, a span a run of one look
// (colours as inline styles), blinking cells in class brevinor-blink, the
// cursor's cell in class brevinor-cursor.
std::string HtmlScreenFragment(const pc::ScreenPicture& picture, const PictureOptions& options);

// A stretch of cells of one row that is a link: an <a> around their spans, or
// a <span> where it has no href.
struct HtmlCellLink {
    int row, first, length;  // 0-based row and column, and the cells it spans
    std::string href;
    std::string attributes;  // more of the <a>'s attributes, already escaped
};
// A row of a page's screen: the element it is ("div", "h1", "li" or "p") and
// the cells assistive technology reads, [readFirst, readFirst + readLength);
// the rest of the row is aria-hidden, the whole row where readLength is 0.
// Only the first cells of a row may be drawn as text, where the rest are
// blanks of one background: the row is then in that background's class, and
// as wide as the screen's widest row draws it.
struct HtmlRow {
    HtmlRow(const char* tag = "div", int readFirst = 0, int readLength = 80,
            std::string attributes = "")
        : tag(tag),
          readFirst(readFirst),
          readLength(readLength),
          attributes(std::move(attributes)) {}
    const char* tag;
    int readFirst, readLength;
    std::string attributes;  // more of the row's attributes, already escaped
    int drawnCells = 80;     // the cells drawn as text, from the row's first
};
// The cells of a row worth drawing as text: all but its last blanks of one
// background, none of them underlined (a blank shows its background alone).
// At least one; at most 80 (a row of 80 cells).
int DrawnCells(const uint8_t* rowCells, bool monochrome);
// The rows of a page's screen, each a block of exactly 80 cells (characters and
// attributes row by row, 80 to a row) with no space between its tags, a span a
// run of one look, its colours classes: "f" and "b" with the PC colour's number
// (HtmlColourStyle), "u" underlined, brevinor-blink. Consecutive "li" rows are
// one <ul>; each link's cells are inside its <a>.
std::string HtmlPageRows(const uint8_t* cells, const std::vector<HtmlRow>& rows, bool monochrome,
                         const std::vector<HtmlCellLink>& links);
// The colour classes of HtmlPageRows: the VGA colours as the screen shows
// them, and where the reader asks for more contrast (prefers-contrast: more)
// black on white for a cell on a light background, white on black on a dark one.
std::string HtmlColourStyle();
// Text, or an attribute's value, with &, <, > and " escaped.
std::string HtmlEscaped(const std::string& text);
// A whole HTML page of one screen, titled.
std::string RenderHtml(const pc::ScreenPicture& picture, const PictureOptions& options,
                       const std::string& title);

// "#RRGGBB" of a PC colour.
std::string CssColour(uint8_t colour);

}  // namespace picture
