#include "platform/terminal_cells.h"

#include <algorithm>

namespace pc {

namespace {

CellLook MonochromeLook(uint8_t attribute) {
    int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    CellLook look;
    look.blink = (attribute & 0x80) != 0;
    if ((foreground & 7) == 0 && background == 0) {
        look.blank = true;
        return look;
    }
    look.bold = foreground >= 8;
    look.reverse = (foreground & 7) == 0 && background == 7;
    look.underline = (foreground & 7) == 1 && background == 0;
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
// has, by code page 437 byte. Double and mixed lines fall back to single ones.
struct LineDrawing {
    uint8_t c;
    char letter;
};
constexpr LineDrawing kLineDrawing[] = {
    {0xB3, 'x'}, {0xBA, 'x'},                            // vertical
    {0xC4, 'q'}, {0xCD, 'q'},                            // horizontal
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // top-left corners
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // top-right corners
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // bottom-left corners
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // bottom-right corners
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // tees pointing right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // tees pointing left
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tees pointing up
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tees pointing down
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // crosses
    {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'},               // light, medium, dark shade
    {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'},  // full and half blocks
    {0xDF, '0'}, {0xFE, '0'},
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},  // up, down arrows and triangles
    {0x1A, '+'}, {0x10, '+'}, {0x1B, ','}, {0x11, ','},  // right, left
    {0x04, '`'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF9, '~'},  // diamond, degree, plus-minus, bullets
    {0xFA, '~'}, {0x07, '~'}, {0xF3, 'y'}, {0xF2, 'z'},  // less-equal, greater-equal
    {0xE3, '{'}, {0x9C, '}'},                            // pi, pound
};

}  // namespace

CellLook LookOfAttribute(uint8_t attribute, bool monochrome, TerminalColours colours) {
    if (monochrome || colours == TerminalColours::None) return MonochromeLook(attribute);
    return ColourLook(attribute, colours);
}

int ColourPairOf(const CellLook& look, TerminalColours colours) {
    return look.background * static_cast<int>(colours) + look.foreground;
}

char LineDrawingLetterOf(uint8_t c) {
    for (const LineDrawing& entry : kLineDrawing)
        if (entry.c == c) return entry.letter;
    return 0;
}

std::vector<CellRun> ShownCells::TakeChanges(const uint8_t* memory, bool monochrome) {
    if (monochrome != monochrome_) known_ = false;
    std::vector<CellRun> runs;
    for (int row = 0; row < kScreenRows; ++row) {
        int column = 0;
        while (column < kScreenColumns) {
            auto differs = [&](int c) {
                int at = (row * kScreenColumns + c) * 2;
                return !known_ || memory[at] != cells_[at] || memory[at + 1] != cells_[at + 1];
            };
            if (!differs(column)) {
                ++column;
                continue;
            }
            int start = column;
            while (column < kScreenColumns && differs(column)) ++column;
            runs.push_back({row, start, column - start});
        }
    }
    std::copy(memory, memory + cells_.size(), cells_.begin());
    known_ = true;
    monochrome_ = monochrome;
    return runs;
}

}  // namespace pc
