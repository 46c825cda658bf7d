#include "terminal/shown_cells.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr int kRowBytes = kScreenColumns * 2;
constexpr int kWordBytes = 8;
constexpr int kRowWords = kRowBytes / kWordBytes;
constexpr int kCellsAWord = kWordBytes / 2;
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
#pragma GCC unroll 4
    for (int at = 0; at < kRowBytes; at += kWordBytes)
        hash = (hash ^ WordAt(row, at)) * 0x9E3779B97F4A7C15u;
    return hash;
}

// How far apart two rows are, in words of four cells that differ: cheap to
// count, and close enough to the cells a terminal has to be sent.
int RowDistance(const uint8_t* a, const uint8_t* b) {
    int words = 0;
#pragma GCC unroll 4
    for (int at = 0; at < kRowBytes; at += kWordBytes) words += WordAt(a, at) != WordAt(b, at);
    return words;
}

}  // namespace

std::optional<RowShift> ShownCells::FindShift(const uint8_t* memory, bool monochrome) {
    hashedMemory_ = nullptr;
    if (monochrome != monochrome_) return std::nullopt;
    const uint8_t* shown = cells_.data();
    std::array<uint64_t, kScreenRows>& hashes = memoryHashes_;
    std::array<bool, kScreenRows> changed;
    int first = -1, last = -1;
    for (int row = 0; row < kScreenRows; ++row) {
        // A row the terminal shows already has its hash.
        changed[row] = !rowKnown_[row] || !SameRow(RowOf(memory, row), RowOf(shown, row));
        hashes[row] = changed[row] ? RowHash(RowOf(memory, row)) : rowHashes_[row];
        if (!changed[row]) continue;
        if (first < 0) first = row;
        last = row;
    }
    hashedMemory_ = memory;
    if (first < 0 || last - first < 2) return std::nullopt;

    // The move that brings the most changed rows back unchanged; the fewest
    // rows, and up before down, where moves tie. A move of n rows brings back
    // at most the band's height less n.
    int bestLines = 0, bestMoved = 0;
    for (int lines = 1; last - first + 1 - lines > bestMoved; ++lines) {
        for (int way : {1, -1}) {
            // The rows whose rows moved from are in the band.
            const int low = way > 0 ? first : first + lines, high = way > 0 ? last - lines : last;
            const int step = way * lines;
            int moved = 0;
            for (int row = low; row <= high; ++row)
                moved +=
                    changed[row] & rowKnown_[row + step] & (hashes[row] == rowHashes_[row + step]);
            if (moved > bestMoved) {
                bestMoved = moved;
                bestLines = way * lines;
            }
        }
    }
    if (bestMoved < 2) return std::nullopt;

    // Worth it only if the cells left to send, with the rows that come in sent
    // whole, are fewer by a row at least. Rows whose hashes match count as the
    // same without comparing their words.
    auto distance = [&](int row, int shownRow) {
        if (!rowKnown_[shownRow]) return kRowWords;
        if (hashes[row] == rowHashes_[shownRow]) return 0;
        return RowDistance(RowOf(memory, row), RowOf(shown, shownRow));
    };
    int count = bestLines > 0 ? bestLines : -bestLines;
    int moving = count * kRowWords;
    for (int row = first; row <= last; ++row) {
        int from = row + bestLines;
        if (from >= first && from <= last) moving += distance(row, from);
    }
    // The rows as they stand are compared only until the move has won.
    int staying = 0;
    for (int row = first; row <= last && moving + kRowWords > staying; ++row)
        if (changed[row]) staying += distance(row, row);
    if (moving + kRowWords > staying) return std::nullopt;
    return RowShift{first, last, bestLines};
}

void ShownCells::Fill(uint8_t character, uint8_t attribute, bool monochrome) {
    hashedMemory_ = nullptr;
    for (size_t cell = 0; cell < cells_.size(); cell += 2) {
        cells_[cell] = character;
        cells_[cell + 1] = attribute;
    }
    uint64_t hash = RowHash(cells_.data());
    rowHashes_.fill(hash);
    rowKnown_.fill(true);
    monochrome_ = monochrome;
}

void ShownCells::Shift(const RowShift& shift) {
    // What the terminal shows moves; memory and its hashes stay as they are.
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

void ShownCells::FillRows(int top, int bottom, uint8_t character, uint8_t attribute) {
    for (int row = top; row <= bottom; ++row) {
        uint8_t* cells = RowOf(cells_.data(), row);
        for (int cell = 0; cell < kRowBytes; cell += 2) {
            cells[cell] = character;
            cells[cell + 1] = attribute;
        }
        rowHashes_[row] = RowHash(cells);
        rowKnown_[row] = true;
    }
}

std::span<const CellRun> ShownCells::TakeChanges(const uint8_t* memory, bool monochrome,
                                                 int firstRow, int endRow) {
    if (monochrome != monochrome_) Forget();
    int count = 0;
    for (int row = firstRow; row < endRow; ++row) {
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
            // Four cells at a time where they are the same.
            if (column % kCellsAWord == 0 && WordAt(now, column * 2) == WordAt(shown, column * 2)) {
                column += kCellsAWord;
                continue;
            }
            if (!differs(column)) {
                ++column;
                continue;
            }
            int start = column;
            while (column < kScreenColumns && differs(column)) ++column;
            runs_[count++] = {row, start, column - start};
        }
    }
    std::copy(RowOf(memory, firstRow), RowOf(memory, endRow), RowOf(cells_.data(), firstRow));
    for (int row = firstRow; row < endRow; ++row) {
        rowHashes_[row] =
            hashedMemory_ == memory ? memoryHashes_[row] : RowHash(RowOf(memory, row));
        rowKnown_[row] = true;
    }
    if (firstRow == 0 && endRow == kScreenRows) hashedMemory_ = nullptr;
    monochrome_ = monochrome;
    return {runs_.data(), static_cast<size_t>(count)};
}

}  // namespace pc
