#include "platform/terminal_cells.h"

#include <algorithm>
#include <cstring>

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

namespace {

constexpr int kRowBytes = kScreenColumns * 2;
constexpr int kWordBytes = 8;
constexpr int kRowWords = kRowBytes / kWordBytes;  // four cells a word
static_assert(kRowBytes % kWordBytes == 0);

const uint8_t* RowOf(const uint8_t* cells, int row) { return cells + row * kRowBytes; }
uint8_t* RowOf(uint8_t* cells, int row) { return cells + row * kRowBytes; }

bool SameRow(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, kRowBytes) == 0; }

uint64_t WordAt(const uint8_t* row, int at) {
    uint64_t word;
    std::memcpy(&word, row + at, kWordBytes);
    return word;
}

// A hash of a row, to find where a row of memory stood before.
uint64_t RowHash(const uint8_t* row) {
    uint64_t hash = 0;
    for (int at = 0; at < kRowBytes; at += kWordBytes)
        hash = (hash ^ WordAt(row, at)) * 0x9E3779B97F4A7C15u;
    return hash;
}

// How far apart two rows are, in words of four cells that differ: cheap to
// count, and close enough to the cells a terminal has to be sent.
int RowDistance(const uint8_t* a, const uint8_t* b) {
    int words = 0;
    for (int at = 0; at < kRowBytes; at += kWordBytes) words += WordAt(a, at) != WordAt(b, at);
    return words;
}

}  // namespace

std::optional<RowShift> ShownCells::FindShift(const uint8_t* memory, bool monochrome) const {
    if (monochrome != monochrome_) return std::nullopt;
    const uint8_t* shown = cells_.data();
    std::array<uint64_t, kScreenRows> hashes;
    std::array<bool, kScreenRows> changed;
    int first = -1, last = -1;
    for (int row = 0; row < kScreenRows; ++row) {
        hashes[row] = RowHash(RowOf(memory, row));
        changed[row] = !rowKnown_[row] || hashes[row] != rowHashes_[row] ||
                       !SameRow(RowOf(memory, row), RowOf(shown, row));
        if (!changed[row]) continue;
        if (first < 0) first = row;
        last = row;
    }
    if (first < 0 || last - first < 2) return std::nullopt;

    // The move that brings the most changed rows back unchanged; the fewest
    // rows, and up before down, where moves tie. A move of n rows brings back
    // at most the band's height less n.
    int bestLines = 0, bestMoved = 0;
    for (int lines = 1; last - first + 1 - lines > bestMoved; ++lines) {
        for (int way : {1, -1}) {
            int moved = 0;
            for (int row = first; row <= last; ++row) {
                int from = row + way * lines;
                if (from < first || from > last || !changed[row] || !rowKnown_[from]) continue;
                moved += hashes[row] == rowHashes_[from];
            }
            if (moved > bestMoved) {
                bestMoved = moved;
                bestLines = way * lines;
            }
        }
    }
    if (bestMoved < 2) return std::nullopt;

    // Worth it only if the cells left to send, with the rows that come in sent
    // whole, are fewer by a row at least.
    auto distance = [&](int row, int shownRow) {
        if (!rowKnown_[shownRow]) return kRowWords;
        return RowDistance(RowOf(memory, row), RowOf(shown, shownRow));
    };
    int count = bestLines > 0 ? bestLines : -bestLines;
    int staying = 0, moving = count * kRowWords;
    for (int row = first; row <= last; ++row) {
        staying += distance(row, row);
        int from = row + bestLines;
        if (from >= first && from <= last) moving += distance(row, from);
    }
    if (moving + kRowWords > staying) return std::nullopt;
    return RowShift{first, last, bestLines};
}

void ShownCells::Shift(const RowShift& shift) {
    int count = shift.lines > 0 ? shift.lines : -shift.lines;
    int rows = shift.bottom - shift.top + 1 - count;  // the rows that move
    if (count == 0 || rows <= 0) return;
    uint8_t* top = RowOf(cells_.data(), shift.top);
    size_t bytes = static_cast<size_t>(rows) * kRowBytes;
    auto known = rowKnown_.begin() + shift.top;
    auto hashes = rowHashes_.begin() + shift.top;
    if (shift.lines > 0) {
        std::memmove(top, top + count * kRowBytes, bytes);
        std::copy(known + count, known + count + rows, known);
        std::copy(hashes + count, hashes + count + rows, hashes);
        std::fill(known + rows, known + rows + count, false);
    } else {
        std::memmove(top + count * kRowBytes, top, bytes);
        std::copy_backward(known, known + rows, known + rows + count);
        std::copy_backward(hashes, hashes + rows, hashes + rows + count);
        std::fill(known, known + count, false);
    }
}

std::span<const CellRun> ShownCells::TakeChanges(const uint8_t* memory, bool monochrome) {
    if (monochrome != monochrome_) Forget();
    int count = 0;
    for (int row = 0; row < kScreenRows; ++row) {
        const uint8_t* now = RowOf(memory, row);
        const uint8_t* shown = RowOf(cells_.data(), row);
        if (!rowKnown_[row]) {
            runs_[count++] = {row, 0, kScreenColumns};
            continue;
        }
        if (SameRow(now, shown)) continue;
        auto differs = [&](int column) {
            return now[column * 2] != shown[column * 2] ||
                   now[column * 2 + 1] != shown[column * 2 + 1];
        };
        int column = 0;
        while (column < kScreenColumns) {
            if (!differs(column)) {
                ++column;
                continue;
            }
            int start = column;
            while (column < kScreenColumns && differs(column)) ++column;
            runs_[count++] = {row, start, column - start};
        }
    }
    std::copy(memory, memory + cells_.size(), cells_.begin());
    for (int row = 0; row < kScreenRows; ++row) rowHashes_[row] = RowHash(RowOf(memory, row));
    rowKnown_.fill(true);
    monochrome_ = monochrome;
    return {runs_.data(), static_cast<size_t>(count)};
}

}  // namespace pc
