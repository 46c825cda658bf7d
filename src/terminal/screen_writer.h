#pragma once
// Our screen update: what the terminal shows (cells, cursor, attributes) and,
// given video memory, the output that brings it up to date, built in a byte
// buffer for one write. What the terminal can do comes in as a plain record of
// terminfo's strings and flags, so that the writer is tested against a model
// terminal for any entry.
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/shown_cells.h"
#include "terminal/terminal_cells.h"

namespace pc {

// The capabilities the writer uses, as terminfo gives them with any padding
// ("$<5>") taken out; an empty string is a capability the terminal lacks.
struct TerminalCapabilities {
    std::string cup, home, csr, ind, ri, indn, rin, il1, dl1, il, dl;
    std::string cr, cuf1, cuf, cub1, cub, cuu1, cuu, cud1, cud, hpa, vpa;
    std::string el, ech, clear, ich1, ich;
    std::string sgr0, setaf, setab, bold, blink, rev, smul, smacs, rmacs, acsc;
    std::string civis, cnorm;
    bool bce = false;   // erases fill with the current background
    bool am = false;    // writing the last column wraps
    bool xenl = false;  // ... but only at the next character
    int colours = 0, pairs = 0;
};

// The colours a terminal of these capabilities can show the PC's in.
TerminalColours ColoursOf(const TerminalCapabilities& capabilities);

// How one byte of the code page in use goes to the terminal: its glyph in the
// locale's character set, or a letter of the terminal's line drawing.
struct Glyph {
    char bytes[4] = {'?'};
    uint8_t length = 1;
    bool lineDrawing = false;
};

// The glyphs of the 256 bytes in the code page loaded and the locale's
// character set: the code page's glyph where the locale shows it in one
// column, else the terminal's line drawing (through its acsc), else an ASCII
// stand-in or "?". Never a control character.
void MakeGlyphs(const TerminalCapabilities& capabilities, Glyph (&glyphs)[256]);

// The attributes the terminal draws with: the pen.
struct Pen {
    int8_t foreground = -1, background = -1;  // ANSI colours; -1 the terminal's own
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const Pen&) const = default;
};

class ScreenWriter {
public:
    ScreenWriter(const TerminalCapabilities& capabilities, TerminalColours colours);

    // The terminal's size; what it shows is known no more.
    void Resize(int rows, int columns);
    // What the terminal shows, its cursor and its attributes are known no more
    // (a resume, a resize, a notice): the next update repaints everything.
    void Forget();
    // Appends the output that makes the terminal show the 80 x 25 cells of
    // `memory` and its cursor at (row, column), hidden when that is off the
    // screen. The terminal must be at least 80 x 25.
    void Update(const uint8_t* memory, bool monochrome, int cursorRow, int cursorColumn,
                std::string& out);
    // Appends a cleared screen with `text` (ASCII) on its top lines, broken at
    // blanks to the terminal's width, the cursor hidden; afterwards the
    // terminal counts as unknown.
    void ShowNotice(std::string_view text, std::string& out);
    // Appends what leaves the terminal in its own attributes, the cursor shown
    // at the bottom-left: the way out.
    void Leave(std::string& out);
    // The glyph a byte is sent as. For the tests' model terminal.
    const Glyph& GlyphOf(uint8_t c) const { return glyphs_[c]; }

private:
    void WorkOutPens();
    void Repaint(const uint8_t* memory, bool monochrome, std::string& out);
    // The band moved on the terminal; the row where lines are still to be
    // inserted (InsertLines), or -1.
    int Scroll(const RowShift& shift, std::string& out);
    // What moves a band, and where it leaves the cursor: the same for the same
    // band on a terminal of the same height.
    struct ScrollPlan {
        int rows = 0;  // the terminal's height; 0 for no plan
        RowShift shift;
        std::string text;
        int cursorRow = -1, cursorColumn = -1;
        int insertRow = -1;  // as Scroll returns it
    };
    ScrollPlan PlanScroll(const RowShift& shift) const;
    ScrollPlan scroll_;
    void InsertLines(int row, int count, const uint8_t* memory, bool monochrome, std::string& out);
    void WriteChanges(std::span<const CellRun> runs, const uint8_t* memory, bool monochrome,
                      std::string& out);
    // The capabilities a move takes one number for.
    enum Numbered : uint8_t { kCuf, kCub, kCuu, kCud, kHpa, kVpa, kEch, kNumbered };
    // A piece of a cursor move, its bytes counted before any is built: a fixed
    // string a number of times, a capability for one number, or cells of a row
    // rewritten as they are.
    struct MovePiece {
        enum class Kind : uint8_t { Repeated, Numbered, Rewrite } kind = Kind::Repeated;
        const std::string* text = nullptr;  // Repeated
        Numbered capability = kCuf;         // Numbered
        int number = 0;                     // the times, the number, or the row rewritten
        int from = 0, to = 0;               // the cells rewritten
        int cost = 0;
    };
    struct Move {
        MovePiece pieces[4];
        int count = 0, cost = 0;
        Move With(const MovePiece& piece) const {
            Move move = *this;
            move.pieces[move.count++] = piece;
            move.cost += piece.cost;
            return move;
        }
    };
    MovePiece Repeated(const std::string& text, int times) const;
    MovePiece NumberedPiece(Numbered capability, int number) const;
    const std::string& NumberedText(Numbered capability) const;
    void AppendPiece(const MovePiece& piece, const uint8_t* memory, bool monochrome,
                     std::string& out) const;
    // cup, or home for the top-left cell where that is shorter; its bytes are
    // counted before it is built, a move weighs it against the others.
    std::string Addressed(int row, int column) const;
    int AddressedCost(int row, int column) const;
    void AppendAddressed(int row, int column, std::string& out) const;
    // To a cell, by the shortest way; `printing`: a character is written there next.
    void MoveTo(int row, int column, const uint8_t* memory, bool monochrome, bool printing,
                std::string& out);
    int RewriteCost(int row, int from, int to, const uint8_t* memory, bool monochrome) const;
    bool AppendRewrite(int row, int from, int to, const uint8_t* memory, bool monochrome,
                       std::string& out) const;
    bool Along(int row, int from, int to, const uint8_t* memory, bool monochrome,
               MovePiece& best) const;
    void SetPen(const Pen& pen, std::string& out);
    void SetLineDrawing(bool on, std::string& out);
    void WriteRun(const uint8_t* memory, bool monochrome, const CellRun& run, std::string& out);
    void WriteLastCell(const uint8_t* memory, bool monochrome, std::string& out);
    bool ErasesIn(const Pen& pen) const;
    bool Erase(int row, int column, int stretch, int end, const uint8_t* memory, bool monochrome,
               const Pen& pen, std::string& out);
    bool GapJoins(const uint8_t* memory, bool monochrome, int row, int from, int to) const;
    void ShowCursor(int row, int column, const uint8_t* memory, bool monochrome, std::string& out);

    TerminalCapabilities caps_;
    TerminalColours colours_;
    struct ColourText {
        std::string text;
        bool plainSgr = false;  // "\e[" numbers "m", which another's numbers can join
        bool expanded = false;
    };
    const ColourText& Colour(int colour, bool background);
    ColourText setaf_[16], setab_[16];
    // The bytes of each numbered capability for 0-80, plus one; 0 not yet known.
    mutable uint8_t numberedLengths_[kNumbered][kScreenColumns + 1] = {};
    // The bytes of cup (or home) to each cell, plus one; 0 not yet known.
    mutable uint8_t addressedLengths_[kScreenRows][kScreenColumns] = {};
    bool canScroll_ = false;
    bool joinColours_ = false;  // colours shown: two plain SGRs may go as one
    Glyph glyphs_[256];
    Pen pens_[2][256];
    bool blank_[2][256];
    ShownCells shown_;
    int rows_ = kScreenRows, columns_ = kScreenColumns;
    bool known_ = false;                      // what the terminal shows is in shown_
    int cursorRow_ = -1, cursorColumn_ = -1;  // -1: not known
    bool wrapPending_ = false;                // past the last column of cursorRow_, to wrap
    bool penKnown_ = false;
    Pen pen_;
    int lineDrawing_ = -1;    // -1 not known, else 0 or 1
    int cursorVisible_ = -1;  // -1 not known
};

// Expands a parameterised capability for up to two numbers, as tparm does:
// the usual "%i", "%p1%d", "%p2%d" forms at once, anything else through tparm.
void AppendExpanded(const std::string& capability, int first, int second, std::string& out);

}  // namespace pc
