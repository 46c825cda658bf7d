#pragma once
// What the terminal was last handed, cell by cell, so that an update hands it
// only what changed: the runs of changed cells, and the band of rows that moved
// as a block. Nothing here knows the terminal, so all of it is tested on its own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/video.h"

namespace pc {

// A run of cells on one row whose contents changed, 0-based.
struct CellRun {
    int row, column, length;
    bool operator==(const CellRun&) const = default;
};

// A band of rows, 0-based and inclusive, whose contents moved as a block: lines
// rows up (towards row 0) when lines is positive, down when it is negative. The
// rows that come in are the bottom ones after a move up, the top ones after a
// move down.
struct RowShift {
    int top = 0, bottom = 0, lines = 0;
    bool operator==(const RowShift&) const = default;
};

// What the terminal was last handed, cell by cell, to hand it only what changed.
// Nothing here allocates: the runs of an update live in the object itself.
class ShownCells {
public:
    // At most one run for every other cell of a row.
    static constexpr int kMostRuns = kScreenRows * ((kScreenColumns + 1) / 2);

    // The terminal shows something else now (a notice, a cleared screen): the
    // next changes are every cell.
    void Forget() { rowKnown_.fill(false); }
    // The terminal shows every cell as `character` in `attribute` (a cleared
    // screen) on the display given.
    void Fill(uint8_t character, uint8_t attribute, bool monochrome);
    // Whether the rows of `memory` that changed are, for the most part, rows
    // last handed over moved up or down as a block, so that scrolling that band
    // on the terminal first leaves at least a row's worth of cells fewer to
    // send. The band runs from the first changed row to the last; at least two
    // of its rows must have moved unchanged. The hashes of memory's rows are
    // kept for a TakeChanges of the same, unchanged memory that follows.
    std::optional<RowShift> FindShift(const uint8_t* memory, bool monochrome);
    // The terminal has been told to scroll the band: what it was handed moves
    // with it, and the rows that came in are known no more, so all their cells
    // go with the next changes.
    void Shift(const RowShift& shift);
    // The runs of the 80 x 25 cells of `memory` (character, attribute, row by
    // row) that differ from what was last handed over, row by row, left to
    // right; afterwards they count as handed over. A change of display (colour
    // to monochrome) changes every cell. The runs stay valid until the next call.
    // Only rows [firstRow, endRow) when given.
    std::span<const CellRun> TakeChanges(const uint8_t* memory, bool monochrome, int firstRow = 0,
                                         int endRow = kScreenRows);
    // The terminal shows every cell of rows [top, bottom] as `character` in
    // `attribute` (lines inserted in that background).
    void FillRows(int top, int bottom, uint8_t character, uint8_t attribute);

private:
    std::array<uint8_t, kScreenColumns * kScreenRows * 2> cells_{};
    std::array<uint64_t, kScreenRows> rowHashes_{};     // of the rows of cells_
    std::array<uint64_t, kScreenRows> memoryHashes_{};  // of the rows FindShift saw
    const uint8_t* hashedMemory_ = nullptr;             // ... in this memory
    std::array<bool, kScreenRows> rowKnown_{};
    bool monochrome_ = false;
    std::array<CellRun, kMostRuns> runs_{};
};

}  // namespace pc
