// The screen writer against a model terminal: the writer's output for a
// terminfo entry is played on a small VT-style screen that does what the entry's
// sequences do (cursor moves, erases, scroll regions, index, insert and delete
// line, attributes, line drawing), and after every update the model must show
// exactly the cells of video memory in the colours their attributes map to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pc/video.h"
#include "terminal/screen_writer.h"
#include "terminal/shown_cells.h"
#include "terminal/terminal_cells.h"
#include "terminal/terminal_type.h"

namespace {

using pc::Pen;
using pc::TerminalCapabilities;
using pc::TerminalColours;

// A cell holds one whole character, which may be several bytes of UTF-8. The line drawing flag is
// kept beside it, because the same byte shows as a letter or as a piece of a box depending on the
// character set in use when it was written.
struct ModelCell {
    std::string text = " ";
    bool lineDrawing = false;
    Pen pen;
};

// A terminal of the VT100 family as xterm, tmux, screen and the Linux console
// behave for the sequences terminfo gives them. A line feed also returns the
// carriage, as a tty with ONLCR makes it, so output that counts on it keeping
// the column fails here. At the last column it does what the entry's flags
// say: wraps at the next character (am and xenl), wraps at once, scrolling at
// the bottom-right cell (am alone), or stays there (no am).
class ModelTerminal {
public:
    ModelTerminal(int rows, int columns, bool bce, bool am = true, bool xenl = true)
        : rows_(rows),
          columns_(columns),
          bce_(bce),
          am_(am),
          xenl_(xenl),
          cells_(rows * columns),
          bottom_(rows - 1) {}

    // The screen as the user's shell left it, for a start or a resume.
    void Scribble() {
        // No screen of these tests holds '#' in this pen, so a cell that the writer wrongly takes
        // as already right shows up in the next check.
        for (ModelCell& cell : cells_) cell = ModelCell{"#", false, Pen{3, 5, true}};
    }

    // Step returns the index of the next unread byte, which is past i on each of its paths, so the
    // loop ends. Cursor, pen, scroll region and character set carry over from one call to the
    // next, but a sequence must be whole within one string: one cut off at the end is a fault.
    void Play(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
    }

    const ModelCell& At(int row, int column) const { return cells_[row * columns_ + column]; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool cursorVisible() const { return cursorVisible_; }
    std::string fault;

private:
    ModelCell& Cell(int row, int column) { return cells_[row * columns_ + column]; }
    ModelCell Blank() const {
        ModelCell blank;
        if (bce_) blank.pen.background = pen_.background;
        return blank;
    }
    void Fail(const std::string& what) {
        if (fault.empty()) fault = what;
    }
    void ScrollUp(int top, int bottom, int count) {
        for (int i = 0; i < count; ++i) {
            for (int row = top; row < bottom; ++row)
                for (int c = 0; c < columns_; ++c) Cell(row, c) = Cell(row + 1, c);
            for (int c = 0; c < columns_; ++c) Cell(bottom, c) = Blank();
        }
    }
    void ScrollDown(int top, int bottom, int count) {
        for (int i = 0; i < count; ++i) {
            for (int row = bottom; row > top; --row)
                for (int c = 0; c < columns_; ++c) Cell(row, c) = Cell(row - 1, c);
            for (int c = 0; c < columns_; ++c) Cell(top, c) = Blank();
        }
    }
    void LineFeed() {
        wrapPending_ = false;
        if (row_ == bottom_)
            ScrollUp(top_, bottom_, 1);
        else if (row_ < rows_ - 1)
            ++row_;
    }
    void Put(const std::string& text) {
        if (wrapPending_) {
            column_ = 0;
            LineFeed();
        }
        Cell(row_, column_) = ModelCell{text, lineDrawing_, pen_};
        if (column_ < columns_ - 1) {
            ++column_;
        } else if (am_ && xenl_) {
            wrapPending_ = true;
        } else if (am_) {
            column_ = 0;
            LineFeed();
        }
    }
    void Goto(int row, int column) {
        row_ = std::max(0, std::min(rows_ - 1, row));
        column_ = std::max(0, std::min(columns_ - 1, column));
        wrapPending_ = false;
    }
    void SelectGraphics(const std::vector<int>& ps) {
        std::vector<int> p = ps.empty() ? std::vector<int>{0} : ps;
        for (size_t i = 0; i < p.size(); ++i) {
            int v = p[i];
            if (v == 0)
                pen_ = Pen{};
            else if (v == 1)
                pen_.bold = true;
            else if (v == 4)
                pen_.underline = true;
            else if (v == 5)
                pen_.blink = true;
            else if (v == 7)
                pen_.reverse = true;
            else if (v >= 30 && v <= 37)
                pen_.foreground = static_cast<int8_t>(v - 30);
            else if (v >= 90 && v <= 97)
                pen_.foreground = static_cast<int8_t>(v - 90 + 8);
            else if (v >= 40 && v <= 47)
                pen_.background = static_cast<int8_t>(v - 40);
            else if (v >= 100 && v <= 107)
                pen_.background = static_cast<int8_t>(v - 100 + 8);
            else if (v == 39)
                pen_.foreground = -1;
            else if (v == 49)
                pen_.background = -1;
            else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (v == 38 ? pen_.foreground : pen_.background) = static_cast<int8_t>(p[i + 2]);
                i += 2;
            } else if (v == 10) {
            } else
                Fail("SGR " + std::to_string(v));
        }
    }
    void Csi(char final, bool privateMode, const std::vector<int>& p) {
        auto arg = [&](size_t i, int fallback) {
            return i < p.size() && p[i] > 0 ? p[i] : fallback;
        };
        if (privateMode) {
            for (int mode : p)
                if (mode == 25 && (final == 'h' || final == 'l')) cursorVisible_ = final == 'h';
            return;
        }
        switch (final) {
        case 'H': Goto(arg(0, 1) - 1, arg(1, 1) - 1); break;
        case 'A': Goto(row_ - arg(0, 1), column_); break;
        case 'B': Goto(row_ + arg(0, 1), column_); break;
        case 'C': Goto(row_, column_ + arg(0, 1)); break;
        case 'D': Goto(row_, column_ - arg(0, 1)); break;
        case 'G':
        case '`': Goto(row_, arg(0, 1) - 1); break;
        case 'd': Goto(arg(0, 1) - 1, column_); break;
        case 'K':
            if (arg(0, 0) != 0) Fail("EL other than to the end");
            for (int c = column_; c < columns_; ++c) Cell(row_, c) = Blank();
            wrapPending_ = false;
            break;
        case 'X':
            for (int c = column_; c < std::min(columns_, column_ + arg(0, 1)); ++c)
                Cell(row_, c) = Blank();
            wrapPending_ = false;
            break;
        case 'J':
            if (arg(0, 0) == 2) {
                for (ModelCell& cell : cells_) cell = Blank();
            } else if (arg(0, 0) == 0) {
                for (int cell = row_ * columns_ + column_; cell < rows_ * columns_; ++cell)
                    cells_[cell] = Blank();
            } else {
                Fail("ED above the cursor");
            }
            break;
        case 'r':
            top_ = arg(0, 1) - 1;
            bottom_ = arg(1, rows_) - 1;
            Goto(0, 0);
            break;
        case '@':
            for (int c = columns_ - 1; c >= column_; --c)
                Cell(row_, c) = c - arg(0, 1) >= column_ ? Cell(row_, c - arg(0, 1)) : Blank();
            wrapPending_ = false;
            break;
        case 'L':
        case 'M':
            if (row_ < top_ || row_ > bottom_) break;
            if (final == 'L')
                ScrollDown(row_, bottom_, arg(0, 1));
            else
                ScrollUp(row_, bottom_, arg(0, 1));
            Goto(row_, 0);
            break;
        case 'S': ScrollUp(top_, bottom_, arg(0, 1)); break;
        case 'T': ScrollDown(top_, bottom_, arg(0, 1)); break;
        case 'm': SelectGraphics(p); break;
        case 'h':
        case 'l':
        case 't': break;  // modes and window operations: nothing on the screen
        default: Fail(std::string("CSI ") + final);
        }
    }
    size_t Step(const std::string& b, size_t i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == 0x1B) {
            if (i + 1 >= b.size()) {
                Fail("a sequence cut short");
                return b.size();
            }
            char next = b[i + 1];
            if (next == '[') {
                size_t j = i + 2;
                bool privateMode = j < b.size() && (b[j] == '?' || b[j] == '=');
                if (privateMode) ++j;
                std::vector<int> p;
                int value = 0;
                bool any = false;
                for (; j < b.size() &&
                       (std::isdigit(static_cast<unsigned char>(b[j])) || b[j] == ';');
                     ++j) {
                    if (b[j] == ';') {
                        p.push_back(any ? value : 0);
                        value = 0;
                        any = false;
                    } else {
                        value = value * 10 + (b[j] - '0');
                        any = true;
                    }
                }
                if (any || !p.empty()) p.push_back(any ? value : 0);
                if (j >= b.size()) {
                    Fail("a sequence cut short");
                    return b.size();
                }
                Csi(b[j], privateMode, p);
                return j + 1;
            }
            if (next == '(' || next == ')') {
                if (i + 2 >= b.size()) {
                    Fail("a sequence cut short");
                    return b.size();
                }
                if (next == '(') lineDrawing_ = b[i + 2] == '0';
                return i + 3;
            }
            if (next == 'M') {
                wrapPending_ = false;
                if (row_ == top_)
                    ScrollDown(top_, bottom_, 1);
                else if (row_ > 0)
                    --row_;
            } else if (next == 'D') {
                LineFeed();
            } else if (next != '=' && next != '>' && next != '7' && next != '8') {
                Fail(std::string("ESC ") + next);
            }
            return i + 2;
        }
        // clang-format off
        switch (c) {
        case '\r': column_ = 0; wrapPending_ = false; return i + 1;
        case '\n': column_ = 0; LineFeed(); return i + 1;
        case '\b': Goto(row_, column_ - 1); return i + 1;
        case '\f':  // the Sun console's clear
            for (ModelCell& cell : cells_) cell = Blank();
            Goto(0, 0);
            return i + 1;
        case 0x0E: lineDrawing_ = true; return i + 1;
        case 0x0F: lineDrawing_ = false; return i + 1;
        case 0x07: return i + 1;
        default: break;
        }
        // clang-format on
        if (c < 0x20 || c == 0x7F) {
            Fail("control byte " + std::to_string(c));
            return i + 1;
        }
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        Put(b.substr(i, length));
        return i + length;
    }

    int rows_, columns_;
    bool bce_, am_, xenl_;
    std::vector<ModelCell> cells_;
    int row_ = 0, column_ = 0;
    // First and last row of the scroll region, both included and counted from zero.
    int top_ = 0, bottom_;
    // Set while the cursor stands on a filled last column of a terminal with am and xenl; the next
    // character wraps first, whereas a move or an erase within the row clears it.
    bool wrapPending_ = false;
    bool lineDrawing_ = false;
    bool cursorVisible_ = true;
    Pen pen_;
};

// The entry is read from the terminfo database of the machine that runs the tests, so all the
// types used here have to be installed there. A descriptor on /dev/null serves, as the tests need
// no real terminal; the modes are not used.
TerminalCapabilities CapabilitiesOf(const char* type) {
    TerminalCapabilities caps;
    pc::TerminalModes modes;
    std::string problem;
    int fd = open("/dev/null", O_RDWR);
    bool known = pc::ReadTerminalType(type, fd, caps, modes, problem);
    close(fd);
    EXPECT_TRUE(known) << problem;
    return caps;
}

// The pen the writer must leave a cell in, straight from the attribute mapping,
// less what the terminal cannot show (the Sun console has no bold).
Pen ExpectedPen(uint8_t attribute, bool monochrome, const TerminalCapabilities& caps,
                TerminalColours colours) {
    pc::CellLook look = pc::LookOfAttribute(attribute, monochrome, colours);
    Pen pen;
    // An attribute is expected only where the entry has a sequence for it, since an empty
    // capability leaves the writer nothing to send.
    pen.bold = look.bold && !caps.bold.empty();
    pen.blink = look.blink && !caps.blink.empty();
    pen.reverse = look.reverse && !caps.rev.empty();
    pen.underline = look.underline && !caps.smul.empty();
    // On a terminal with colours, a look that names none is expected as 7 on 0, given outright,
    // rather than as the terminal's own default. Without colours both stay at -1, and only the
    // attributes tell cells apart.
    if (colours != TerminalColours::None) {
        pen.foreground = static_cast<int8_t>(look.foreground < 0 ? 7 : look.foreground);
        pen.background = static_cast<int8_t>(look.foreground < 0 ? 0 : look.background);
    }
    return pen;
}

struct Memory {
    uint8_t cells[pc::kScreenRows * pc::kScreenColumns * 2];
    void Fill(uint8_t c, uint8_t attribute) {
        for (int i = 0; i < pc::kScreenRows * pc::kScreenColumns; ++i) {
            cells[i * 2] = c;
            cells[i * 2 + 1] = attribute;
        }
    }
    void Put(int row, int column, const char* text, uint8_t attribute) {
        for (; *text && column < pc::kScreenColumns; ++text, ++column) {
            cells[(row * pc::kScreenColumns + column) * 2] = static_cast<uint8_t>(*text);
            cells[(row * pc::kScreenColumns + column) * 2 + 1] = attribute;
        }
    }
    void Set(int row, int column, uint8_t c, uint8_t attribute) {
        cells[(row * pc::kScreenColumns + column) * 2] = c;
        cells[(row * pc::kScreenColumns + column) * 2 + 1] = attribute;
    }
    // Rows [top, bottom] moved by `lines` (up when positive), the rows that come
    // in left as they were.
    void Shift(int top, int bottom, int lines) {
        const int row = pc::kScreenColumns * 2;
        if (lines > 0)
            std::memmove(cells + top * row, cells + (top + lines) * row,
                         (bottom - top + 1 - lines) * row);
        else
            std::memmove(cells + (top - lines) * row, cells + top * row,
                         (bottom - top + 1 + lines) * row);
    }
};

// One terminal type, played through a writer and a model.
struct Rig {
    // `erasesInPen`: the terminal fills what it erases or scrolls in with the
    // current background whatever its entry says about bce, as tmux does.
    Rig(const char* type, int rows = pc::kScreenRows, int columns = pc::kScreenColumns,
        bool erasesInPen = false)
        : caps(CapabilitiesOf(type)),
          colours(pc::ColoursOf(caps)),
          writer(caps, colours),
          model(rows, columns, caps.bce || erasesInPen, caps.am, caps.xenl),
          rows(rows),
          columns(columns) {
        writer.Resize(rows, columns);
        model.Scribble();
    }
    // Brings the model up to date with `memory` and checks every cell; the
    // bytes the update took.
    size_t Update(const Memory& memory, bool monochrome, int cursorRow, int cursorColumn) {
        std::string out;
        writer.Update(memory.cells, monochrome, cursorRow, cursorColumn, out);
        model.Play(out);
        Check(memory, monochrome, cursorRow, cursorColumn);
        return out.size();
    }
    void Check(const Memory& memory, bool monochrome, int cursorRow, int cursorColumn) {
        ASSERT_EQ(model.fault, "");
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const ModelCell& shown = model.At(row, column);
                auto where = [&] {
                    return testing::Message()
                           << "row " << row << " column " << column << ": shows \"" << shown.text
                           << "\" fg " << int(shown.pen.foreground) << " bg "
                           << int(shown.pen.background);
                };
                if (row >= pc::kScreenRows || column >= pc::kScreenColumns) {
                    // Beyond the PC's screen: blank in the terminal's own colours.
                    if (shown.text != " " || shown.pen.background != -1) FAIL() << where();
                    continue;
                }
                uint8_t c = memory.cells[(row * pc::kScreenColumns + column) * 2];
                uint8_t attribute = memory.cells[(row * pc::kScreenColumns + column) * 2 + 1];
                pc::CellLook look = pc::LookOfAttribute(attribute, monochrome, colours);
                const pc::Glyph& glyph = writer.GlyphOf(look.blank ? ' ' : c);
                Pen pen = ExpectedPen(attribute, monochrome, caps, colours);
                bool space = !glyph.lineDrawing && glyph.length == 1 && glyph.bytes[0] == ' ';
                bool same = shown.text == std::string(glyph.bytes, glyph.length) &&
                            shown.lineDrawing == glyph.lineDrawing &&
                            shown.pen.background == pen.background &&
                            shown.pen.reverse == pen.reverse &&
                            shown.pen.underline == pen.underline;
                // A blank shows no foreground, bold or blink.
                if (same && !space) same = shown.pen == pen;
                if (!same)
                    FAIL() << where() << "; memory has byte " << int(c) << " attribute "
                           << int(attribute) << ", fg " << int(pen.foreground) << " bg "
                           << int(pen.background);
            }
        bool visible = cursorRow < pc::kScreenRows && cursorColumn < pc::kScreenColumns;
        if (!caps.civis.empty()) {
            ASSERT_EQ(model.cursorVisible(), visible);
        }
        if (visible) {
            ASSERT_EQ(model.row(), cursorRow);
            ASSERT_EQ(model.column(), cursorColumn);
        }
    }

    // The order of these members matters: they are built from top to bottom, and colours, writer
    // and model are all made from caps.
    TerminalCapabilities caps;
    TerminalColours colours;
    pc::ScreenWriter writer;
    ModelTerminal model;
    int rows, columns;
};

// Sets the character set for as long as it lives.
class Locale {
public:
    // The name in force is copied before the second call, since setlocale may reuse the string it
    // returned. The tests make a Locale ahead of the rig or the glyph table, so that the glyphs
    // are chosen in that character set, and the destructor puts the former one back.
    explicit Locale(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
        std::setlocale(LC_CTYPE, name);
    }
    ~Locale() { std::setlocale(LC_CTYPE, before_.c_str()); }

private:
    std::string before_;
};

// Beside the usual ones, terminals whose last column does not wrap (xenl
// without am) and ones where it wraps at once (am without xenl).
const char* const kTypes[] = {"xterm-256color", "screen",    "tmux-256color", "linux",  "vt100",
                              "vt220-nam",      "vt320-nam", "ansi",          "cons25", "sun"};

// A screen like the program's: a title bar, a framed window of text on blue,
// a status line.
Memory ViewerScreen(int firstLine) {
    Memory memory;
    memory.Fill(' ', 0x17);
    memory.Put(0, 0,
               "  BREVINOR  the reader                                                       ",
               0x70);
    for (int row = 1; row < 24; ++row) {
        std::string line =
            "Line " + std::to_string(firstLine + row) + " of the text, with words in it";
        memory.Put(row, 1, line.substr(0, (firstLine + row) % 60 + 5).c_str(), 0x1F);
        memory.Set(row, 79, 0xB1, 0x13);
    }
    memory.Set(1 + firstLine % 23, 79, 0xDB, 0x13);
    memory.Put(24, 0, " F1 Help  Esc Menu ", 0x30);
    return memory;
}

TEST(ScreenWriter, TableOfChangesShowsVideoMemoryOnEveryTerminal) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        Locale inUse(locale);
        for (const char* type : kTypes) {
            SCOPED_TRACE(testing::Message() << type << " in " << locale);
            Rig rig(type);
            Memory memory = ViewerScreen(0);
            const struct {
                const char* name;
                void (*change)(Memory&);
                bool monochrome = false;
                int cursorRow = 25, cursorColumn = 0;
            } steps[] = {
                {"the first screen", [](Memory&) {}},
                {"nothing changed", [](Memory&) {}},
                {"one cell", [](Memory& m) { m.Set(5, 10, 'X', 0x1E); }},
                {"the cursor shown", [](Memory&) {}, false, 12, 40},
                {"the cursor moved along its row", [](Memory&) {}, false, 12, 3},
                {"the cursor a row down", [](Memory&) {}, false, 13, 3},
                {"the cursor up and right", [](Memory&) {}, false, 2, 70},
                {"the cursor at the last column", [](Memory&) {}, false, 24, 79},
                {"the text down a line", [](Memory& m) { m = ViewerScreen(1); }},
                {"and up again", [](Memory& m) { m = ViewerScreen(0); }},
                {"three lines down", [](Memory& m) { m = ViewerScreen(3); }},
                {"two lines up", [](Memory& m) { m = ViewerScreen(1); }},
                {"a page on", [](Memory& m) { m = ViewerScreen(24); }},
                {"the band at the bottom moved",
                 [](Memory& m) {
                     m.Shift(10, 24, 2);
                     m.Put(23, 0, "new line twenty-three", 0x4E);
                     m.Put(24, 0, "and twenty-four", 0x4E);
                 }},
                {"the band at the top moved down",
                 [](Memory& m) {
                     m.Shift(0, 12, -1);
                     m.Put(0, 0, "a new title", 0x2F);
                 }},
                {"blanks to the row's end and in between",
                 [](Memory& m) {
                     for (int c = 3; c < 80; ++c) m.Set(6, c, ' ', 0x17);
                     for (int c = 10; c < 60; ++c) m.Set(7, c, ' ', 0x17);
                     for (int c = 10; c < 60; ++c) m.Set(8, c, ' ', 0x40);
                 }},
                {"line drawing, shades and the PC's control glyphs",
                 [](Memory& m) {
                     m.Set(3, 3, 0xDA, 0x1F);
                     for (int c = 4; c < 20; ++c) m.Set(3, c, 0xC4, 0x1F);
                     m.Set(3, 20, 0xBF, 0x1F);
                     m.Set(4, 3, 0xB3, 0x1F);
                     m.Set(4, 4, 0xB0, 0x1F);
                     m.Set(4, 5, 0xB2, 0x1F);
                     for (int c = 0; c < 32; ++c) m.Set(9, 40 + c, static_cast<uint8_t>(c), 0x0A);
                     m.Set(10, 40, 0x7F, 0x0A);
                     m.Set(10, 41, 0xFF, 0x0A);
                     m.Set(10, 42, 0xE3, 0x0A);
                 }},
                {"blink, bright and a colour on itself",
                 [](Memory& m) {
                     m.Put(11, 2, "blinking", 0x8E);
                     m.Put(11, 12, "bright", 0x0F);
                     m.Put(11, 20, "hidden", 0x44);
                     m.Put(11, 28, "grey", 0x77);
                     m.Put(11, 33, "dark", 0x08);
                 }},
                {"the last column and the bottom-right cell",
                 [](Memory& m) {
                     for (int r = 0; r < 25; ++r)
                         m.Set(r, 79, 'Z', static_cast<uint8_t>(0x10 + r % 7));
                 }},
                {"a monochrome display",
                 [](Memory& m) {
                     m.Put(12, 0, "reverse", 0x70);
                     m.Put(12, 8, "underline", 0x01);
                     m.Put(12, 18, "intense", 0x0F);
                     m.Put(12, 26, "nothing", 0x00);
                     m.Put(12, 34, "blink", 0x87);
                 },
                 true, 12, 0},
                {"monochrome, a cell", [](Memory& m) { m.Set(13, 13, 'M', 0x09); }, true, 25, 0},
                {"colour again", [](Memory&) {}},
                {"the screen cleared to one colour", [](Memory& m) { m.Fill(' ', 0x4F); }},
                {"the screen cleared to black", [](Memory& m) { m.Fill(0, 0x07); }},
            };
            for (const auto& step : steps) {
                SCOPED_TRACE(step.name);
                step.change(memory);
                rig.Update(memory, step.monochrome, step.cursorRow, step.cursorColumn);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(ScreenWriter, RepaintsEverythingAfterItForgets) {
    // A resume after Ctrl-Z, or a resize: the terminal shows something else.
    for (const char* type : kTypes) {
        SCOPED_TRACE(type);
        Rig rig(type);
        Memory memory = ViewerScreen(5);
        rig.Update(memory, false, 25, 0);
        // The terminal is overwritten behind the writer's back. Without Forget the writer would
        // take the unchanged memory as already shown and send little more than the cursor, and the
        // '#' cells would remain.
        rig.model.Scribble();
        rig.writer.Forget();
        rig.Update(memory, false, 3, 3);
        // A notice, and the screen again after it.
        std::string out;
        rig.writer.ShowNotice("Please enlarge the terminal", out);
        rig.model.Play(out);
        // The start of the notice is in the top left cell, and the row below is blank, so the
        // former screen was cleared and not just written over.
        EXPECT_EQ(rig.model.At(0, 0).text, "P");
        EXPECT_EQ(rig.model.At(1, 0).text, " ");
        // No Forget comes before this update: ShowNotice itself has to leave the writer knowing
        // that its screen is gone.
        rig.Update(memory, false, 25, 0);
    }
}

// A notice longer than the terminal is wide goes on over as many lines as it
// needs, broken at blanks, every character of it shown; on a terminal of too
// few rows its last line leaves the bottom right cell alone, where writing
// would scroll a terminal with automatic margins.
TEST(ScreenWriter, ANoticeFitsTheTerminalOnAsManyLinesAsItNeeds) {
    const std::string notice =
        "brevinor needs a terminal of at least 80 x 25; this one is 40 x 10. Enlarge it, or "
        "press q or Esc to leave.";
    const struct {
        int rows, columns;
        std::vector<std::string> lines;
    } cases[] = {
        {24,
         80,
         {"brevinor needs a terminal of at least 80 x 25; this one is 40 x 10. Enlarge it,",
          "or press q or Esc to leave."}},
        {10,
         40,
         {"brevinor needs a terminal of at least 80", "x 25; this one is 40 x 10. Enlarge it,",
          "or press q or Esc to leave."}},
        {2,
         41,
         {"brevinor needs a terminal of at least 80", "x 25; this one is 40 x 10. Enlarge it, o"}},
        {3, 6, {"brevin", "or", "needs"}},
    };
    for (const char* type : {"xterm-256color", "vt100", "ansi"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(c.columns) + " x " +
                         std::to_string(c.rows));
            Rig rig(type, c.rows, c.columns);
            std::string out;
            rig.writer.ShowNotice(notice, out);
            rig.model.Play(out);
            ASSERT_EQ(rig.model.fault, "");
            std::vector<std::string> shown;
            for (int row = 0; row < c.rows; ++row) {
                std::string line;
                for (int column = 0; column < c.columns; ++column)
                    line += rig.model.At(row, column).text;
                while (!line.empty() && line.back() == ' ') line.pop_back();
                if (!line.empty()) shown.push_back(line);
            }
            EXPECT_EQ(shown, c.lines);
        }
    }
}

TEST(ScreenWriter, RandomChangesShowVideoMemory) {
    struct Case {
        const char* type;
        int rows, columns;
    };
    // A terminal larger than the PC's screen must keep its blank margin.
    const Case cases[] = {{"xterm-256color", 25, 80},
                          {"xterm-256color", 30, 90},
                          {"screen", 25, 80},
                          {"tmux-256color", 25, 80},
                          {"linux", 27, 80},
                          {"vt100", 25, 80},
                          {"vt220-nam", 25, 80},
                          {"vt320-nam", 25, 80},
                          {"ansi", 25, 80},
                          {"cons25", 25, 80},
                          {"sun", 25, 80}};
    const uint8_t palette[] = {0x17, 0x1F, 0x70, 0x07, 0x4E, 0x8F,
                               0x11, 0x30, 0x0F, 0x01, 0x00, 0x13};
    const uint8_t characters[] = {' ',  ' ',  ' ',  'a',  'Q',  0xC4,
                                  0xB3, 0xB1, 0xDB, 0x03, 0x00, 0xE9};
    // Without UTF-8 the boxes are the terminal's line drawing, which a pen
    // reset may leave (xterm's sgr0 holds its rmacs).
    for (const char* locale : {"C.UTF-8", "C"}) {
        for (const Case& c : cases) {
            Locale inUse(locale);
            SCOPED_TRACE(testing::Message()
                         << c.type << " " << c.columns << "x" << c.rows << " in " << locale);
            std::mt19937 random(1234);
            auto pick = [&](int n) {
                return static_cast<int>(random() % static_cast<unsigned>(n));
            };
            Rig rig(c.type, c.rows, c.columns);
            Memory memory = ViewerScreen(0);
            bool monochrome = false;
            for (int step = 0; step < 300; ++step) {
                SCOPED_TRACE(testing::Message() << "step " << step);
                int kind = pick(10);
                if (kind < 4) {
                    for (int n = pick(12); n >= 0; --n)
                        memory.Set(pick(25), pick(80), characters[pick(12)], palette[pick(12)]);
                } else if (kind < 7) {
                    int top = pick(24), bottom = top + 1 + pick(24 - top);
                    int lines = 1 + pick(std::min(3, bottom - top));
                    memory.Shift(top, bottom, pick(2) ? lines : -lines);
                    int row = pick(2) ? top : bottom;
                    for (int col = 0; col < 80; ++col)
                        memory.Set(row, col, col < pick(80) ? 'a' + col % 26 : ' ',
                                   palette[pick(3)]);
                } else if (kind < 9) {
                    int row = pick(25), from = pick(80), to = from + pick(80 - from);
                    uint8_t attribute = palette[pick(12)];
                    for (int col = from; col <= to; ++col) memory.Set(row, col, ' ', attribute);
                } else if (pick(4) == 0) {
                    monochrome = !monochrome;
                } else {
                    memory = ViewerScreen(pick(50));
                }
                rig.Update(memory, monochrome, pick(3) ? pick(25) : 25, pick(80));
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(ScreenWriter, ViewerLineScrollCostsALineAndTheMarks) {
    // A band moved by one row is sent as a scroll, not as its rows again.
    for (const char* type : kTypes) {
        SCOPED_TRACE(type);
        Rig rig(type);
        // The first update paints the whole screen and is not counted. In the second the 23 lines
        // of text hold 414 characters, so sending the rows again would pass the limit by far.
        rig.Update(ViewerScreen(0), false, 25, 0);
        size_t bytes = rig.Update(ViewerScreen(1), false, 25, 0);
        EXPECT_LT(bytes, 200u);
    }
}

TEST(ScreenWriter, LinesScrolledInBeyondThePcsColumnsStayInTheTerminalsColours) {
    // tmux fills the lines a scroll or an insert brings in with the current
    // background though its entry has no bce: on a terminal wider than the
    // PC's screen the pen goes back to the terminal's own before the band moves.
    for (const char* type : {"tmux-256color", "screen", "xterm-256color"}) {
        SCOPED_TRACE(type);
        Rig rig(type, 25, 100, true);
        rig.Update(ViewerScreen(0), false, 25, 0);
        for (int firstLine : {1, 3, 2, 0}) {
            SCOPED_TRACE(firstLine);
            rig.Update(ViewerScreen(firstLine), false, 25, 0);
            if (testing::Test::HasFatalFailure()) return;
        }
        // A band that does not reach the bottom: lines deleted, then inserted.
        Memory memory = ViewerScreen(0);
        memory.Shift(2, 20, 2);
        memory.Put(19, 0, "new line nineteen", 0x4E);
        memory.Put(20, 0, "and twenty", 0x4E);
        rig.Update(memory, false, 25, 0);
    }
}

TEST(ScreenWriter, BlanksAreErasedOnTerminalsWithBce) {
    // The viewer's first screen on xterm: cleared in its blue, the blanks of
    // the text's lines erased or skipped, never written one by one.
    Rig rig("xterm-256color");
    // The limit below makes sense only while the installed entry for this type has bce, so that is
    // settled first.
    ASSERT_TRUE(rig.caps.bce);
    // About 1,100 bytes; writing its 1,500 blanks would take over 2,600.
    EXPECT_LT(rig.Update(ViewerScreen(0), false, 25, 0), 1500u);
}

// The writer's savings, each in a change that needs it: the screen is the same
// without it, but more bytes go out. Each bound is what the change costs now.
TEST(ScreenWriter, EachSavingKeepsTheBytesItSaves) {
    const struct {
        const char* name;
        void (*start)(Memory&);  // on the viewer's first screen
        void (*change)(Memory&);
        size_t most;
    } cases[] = {
        // "\e[K", not the blanks or an erase of so many characters.
        {"the blanks to a row's end are one erase to the end of the line",
         [](Memory& m) { m.Put(5, 0, std::string(80, 'x').c_str(), 0x17); },
         [](Memory& m) { m.Put(5, 3, std::string(77, ' ').c_str(), 0x17); }, 25},
        // "\e[50X", not fifty blanks.
        {"blanks inside a row are one erase of so many characters",
         [](Memory& m) { m.Put(7, 0, std::string(80, 'x').c_str(), 0x17); },
         [](Memory& m) { m.Put(7, 10, std::string(50, ' ').c_str(), 0x17); }, 28},
        // "\e[41m" after the first word, not the foreground again with it.
        {"a pen that changes only its background sends only the background", [](Memory&) {},
         [](Memory& m) {
             m.Put(3, 1, "abcd", 0x1F);
             m.Put(3, 5, "efgh", 0x4F);
         },
         35},
        // "\e[10M", not ten deletes of a line.
        {"a band moved many lines goes by one count of them",
         [](Memory& m) {
             m.Fill(' ', 0x17);
             for (int r = 0; r < 25; ++r) m.Put(r, 0, std::string(70, char('a' + r)).c_str(), 0x17);
         },
         [](Memory& m) {
             m.Shift(0, 24, 10);
             for (int r = 15; r < 25; ++r) m.Put(r, 0, std::string(80, ' ').c_str(), 0x17);
         },
         61},
        // The cursor shown where it stands is shown no more times.
        {"nothing changed sends nothing", [](Memory&) {}, [](Memory&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("xterm-256color");
        Memory memory = ViewerScreen(0);
        c.start(memory);
        rig.Update(memory, false, 12, 40);
        c.change(memory);
        const size_t bytes = rig.Update(memory, false, 12, 40);
        EXPECT_LE(bytes, c.most);
    }
}

TEST(ScreenWriter, BlanksBeforeTheRowsLastCellAreErasedOnlyWhereThatAndTheStepCostLess) {
    // A line of the text grown shorter beside a new line in the last column, on
    // xterm: erasing the six blanks to the row's end and stepping back over
    // them takes seven bytes, writing them six and, after a line drawn in the
    // terminal's line drawing, the three that leave it.
    const struct {
        const char* name;
        const char* locale;
        size_t bytes;
    } cases[] = {
        // To the 74th column (5), the blanks' pen (5), the six blanks, the
        // mark's pen (5) and its glyph (3).
        {"written where nothing else is needed", "C.UTF-8", 5 + 5 + 6 + 5 + 3},
        // To the 74th column, the pen, el and a step of six (7), the mark's pen
        // and its letter, the line drawing still on.
        {"erased where the line drawing is on", "C", 5 + 5 + 7 + 5 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Locale inUse(c.locale);
        Rig rig("xterm-256color");
        Memory memory;
        memory.Fill(' ', 0x17);
        memory.Put(5, 0, std::string(78, 'x').c_str(), 0x17);
        memory.Set(5, 79, 0xB3, 0x13);
        rig.Update(memory, false, 25, 0);
        for (int column = 73; column < 78; ++column) memory.Set(5, column, ' ', 0x17);
        memory.Set(5, 79, 0xC4, 0x13);
        EXPECT_EQ(rig.Update(memory, false, 25, 0), c.bytes);
    }
}

TEST(ScreenWriter, LeavesTheCursorShownAtTheBottomLeft) {
    // Where there is no alternate screen to leave (linux, vt100), the shell's
    // prompt comes where the cursor is left: below the program's rows.
    const struct {
        const char* type;
        int rows;
    } cases[] = {{"linux", 25}, {"vt100", 25}, {"linux", 30}, {"xterm-256color", 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " with " << c.rows << " rows");
        Rig rig(c.type, c.rows);
        // The cursor is first shown in the middle and then hidden, so Leave has to bring it back
        // as well as move it.
        rig.Update(ViewerScreen(0), false, 12, 40);
        rig.Update(ViewerScreen(0), false, 25, 0);
        std::string out;
        rig.writer.Leave(out);
        rig.model.Play(out);
        EXPECT_EQ(rig.model.fault, "");
        // The last row of the terminal is meant, not that of the PC's screen: with 30 rows it is
        // row 29, below the blank margin.
        EXPECT_EQ(rig.model.row(), c.rows - 1);
        EXPECT_EQ(rig.model.column(), 0);
        EXPECT_TRUE(rig.model.cursorVisible());
    }
}

TEST(ScreenWriter, BothColoursGoInOneSequenceOnlyWhereBothAreSgrs) {
    // Bright white on blue: "\e[97;44m" for xterm's "\e[97m\e[44m"; where
    // either colour comes in another form, each goes as the entry gives it.
    const struct {
        const char* name;
        const char* setaf;  // nullptr: xterm's own
        const char* setab;
        const char* expected;
    } cases[] = {
        {"both SGRs", nullptr, nullptr, "\x1b[97;44mA"},
        {"a foreground in another form", "\x1b%p1%dF", nullptr,
         "\x1b"
         "15F\x1b[44mA"},
        {"a background with colons", nullptr, "\x1b[48:5:%p1%dm", "\x1b[97m\x1b[48:5:4mA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalCapabilities caps = CapabilitiesOf("xterm-256color");
        if (c.setaf) caps.setaf = c.setaf;
        if (c.setab) caps.setab = c.setab;
        pc::ScreenWriter writer(caps, pc::ColoursOf(caps));
        Memory memory;
        memory.Fill(' ', 0x07);
        memory.Set(3, 5, 'A', 0x1F);
        std::string out;
        writer.Update(memory.cells, false, 25, 0, out);
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
}

TEST(ScreenWriter, GlyphsNeverControlTheTerminal) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        Locale inUse(locale);
        for (const char* type : kTypes) {
            SCOPED_TRACE(testing::Message() << type << " in " << locale);
            TerminalCapabilities caps = CapabilitiesOf(type);
            pc::Glyph glyphs[256];
            pc::MakeGlyphs(caps, glyphs);
            for (int c = 0; c < 256; ++c) {
                ASSERT_GE(glyphs[c].length, 1);
                for (int i = 0; i < glyphs[c].length; ++i) {
                    uint8_t byte = static_cast<uint8_t>(glyphs[c].bytes[i]);
                    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F &&
                                !(i == 0 && byte >= 0x80 && byte < 0xC0))
                        << "byte " << c;
                }
            }
        }
    }
}

// The two types fail for different reasons: the first has no entry, while "dumb" has one that
// lacks cursor addressing. The caller tells the user the text in problem, so it is compared word
// for word.
TEST(TerminalType, UnknownTypesAndTypesThatCannotAddressAreRefused) {
    const struct {
        const char* type;
        const char* problem;
    } cases[] = {
        {"no-such-terminal-type", "the terminal type \"no-such-terminal-type\" is not known"},
        {"dumb", "the terminal type \"dumb\" cannot move its cursor, which brevinor needs"},
    };
    for (const auto& c : cases) {
        TerminalCapabilities caps;
        pc::TerminalModes modes;
        std::string problem;
        int fd = open("/dev/null", O_RDWR);
        EXPECT_FALSE(pc::ReadTerminalType(c.type, fd, caps, modes, problem));
        close(fd);
        EXPECT_EQ(problem, c.problem);
    }
}

}  // namespace
