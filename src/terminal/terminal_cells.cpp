#include "terminal/terminal_cells.h"

namespace pc {

namespace {

CellLook MonochromeCellLook(uint8_t attribute) {
    MonochromeLook mono = MonochromeLookOf(attribute);
    CellLook look;
    look.blink = mono.blink;
    look.blank = mono.invisible;
    look.bold = mono.intense;
    look.reverse = mono.reverse;
    look.underline = mono.underline;
    return look;
}

CellLook ColourLook(uint8_t attribute, TerminalColours colours) {
    int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    CellLook look;
    look.blink = (attribute & 0x80) != 0;
    look.background = kAnsiColour[background];
    if (foreground == background) {
        // Nothing shows; the blank takes any other colour so that no pair is
        // ever needed for a colour on itself without bold.
        look.blank = true;
        look.foreground = background == 7 ? 0 : 7;
        return look;
    }
    look.foreground = kAnsiColour[foreground & 7];
    if (foreground >= 8) {
        if (colours == TerminalColours::Sixteen)
            look.foreground += 8;
        else
            look.bold = true;
    }
    return look;
}

// Line drawing, shades and blocks, and the few other characters the VT100 set
// has, by glyph: the same box in every code page that has it, at whatever byte.
// Double and mixed lines fall back to single ones.
struct LineDrawing {
    char32_t glyph;
    char letter;
};
constexpr LineDrawing kLineDrawing[] = {
    {U'│', 'x'}, {U'║', 'x'},                            // vertical
    {U'─', 'q'}, {U'═', 'q'},                            // horizontal
    {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'╓', 'l'},  // top-left corners
    {U'┐', 'k'}, {U'╗', 'k'}, {U'╕', 'k'}, {U'╖', 'k'},  // top-right corners
    {U'└', 'm'}, {U'╚', 'm'}, {U'╘', 'm'}, {U'╙', 'm'},  // bottom-left corners
    {U'┘', 'j'}, {U'╝', 'j'}, {U'╛', 'j'}, {U'╜', 'j'},  // bottom-right corners
    {U'├', 't'}, {U'╠', 't'}, {U'╞', 't'}, {U'╟', 't'},  // tees pointing right
    {U'┤', 'u'}, {U'╣', 'u'}, {U'╡', 'u'}, {U'╢', 'u'},  // tees pointing left
    {U'┴', 'v'}, {U'╩', 'v'}, {U'╧', 'v'}, {U'╨', 'v'},  // tees pointing up
    {U'┬', 'w'}, {U'╦', 'w'}, {U'╤', 'w'}, {U'╥', 'w'},  // tees pointing down
    {U'┼', 'n'}, {U'╬', 'n'}, {U'╪', 'n'}, {U'╫', 'n'},  // crosses
    {U'░', 'h'}, {U'▒', 'a'}, {U'▓', 'a'},               // light, medium, dark shade
    {U'█', '0'}, {U'▄', '0'}, {U'▌', '0'}, {U'▐', '0'},  // full and half blocks
    {U'▀', '0'}, {U'■', '0'}, {U'↑', '-'}, {U'▲', '-'},
    {U'↓', '.'}, {U'▼', '.'},                            // up, down arrows and triangles
    {U'→', '+'}, {U'►', '+'}, {U'←', ','}, {U'◄', ','},  // right, left
    {U'♦', '`'}, {U'°', 'f'}, {U'±', 'g'}, {U'∙', '~'},  // diamond, degree, plus-minus, bullets
    {U'·', '~'}, {U'•', '~'}, {U'≤', 'y'}, {U'≥', 'z'},  // less-equal, greater-equal
    {U'π', '{'}, {U'£', '}'},                            // pi, pound
};

}  // namespace

CellLook LookOfAttribute(uint8_t attribute, bool monochrome, TerminalColours colours) {
    if (monochrome || colours == TerminalColours::None) return MonochromeCellLook(attribute);
    return ColourLook(attribute, colours);
}

int ColourPairOf(const CellLook& look, TerminalColours colours) {
    return look.background * static_cast<int>(colours) + look.foreground;
}

char LineDrawingLetterOf(char32_t glyph) {
    for (const LineDrawing& entry : kLineDrawing)
        if (entry.glyph == glyph) return entry.letter;
    return 0;
}

}  // namespace pc
