#pragma once
// A picture of the PC screen as SVG and as HTML: the characters stay text
// (searchable, copyable), backgrounds are rectangles (SVG) or spans (HTML) in
// the exact VGA colours, in a monospace font. The HTML pieces serve any page
// that shows screens (a whole page here, pages of a disk elsewhere).
#include <string>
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
// The inside of a <pre class="brevinor-screen"> for any number of rows of cells
// (character, attribute, row by row, 80 to a row): a line a row, a span a run of
// one look, each link's cells inside its <a>. cursorRow -1 draws no cursor.
std::string HtmlCellRows(const uint8_t* cells, int rows, bool monochrome, int cursorRow,
                         int cursorColumn, const std::vector<HtmlCellLink>& links);
// The screen with links over some of its cells.
std::string HtmlScreenFragment(const pc::ScreenPicture& picture, const PictureOptions& options,
                               const std::vector<HtmlCellLink>& links);
// Text, or an attribute's value, with &, <, > and " escaped.
std::string HtmlEscaped(const std::string& text);
// A whole HTML page of one screen, titled.
std::string RenderHtml(const pc::ScreenPicture& picture, const PictureOptions& options,
                       const std::string& title);

// "#RRGGBB" of a PC colour.
std::string CssColour(uint8_t colour);

}  // namespace picture
