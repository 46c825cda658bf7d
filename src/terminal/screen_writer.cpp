// The screen writer: the least output, by the terminal's own capabilities,
// that turns what the terminal shows into video memory.
#include "terminal/screen_writer.h"

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "charset/code_page.h"

// terminfo's expansion of parameterised strings, for the forms the quick
// expansion below does not know. term.h itself is not included: it makes a
// macro of every capability's long name.
extern "C" char* tiparm(const char* text, ...);

namespace pc {

namespace {

// Where the terminal has no line drawing: the ASCII that ncurses also shows.
struct AsciiStandIn {
    char letter, ascii;
};
constexpr AsciiStandIn kAsciiStandIns[] = {
    {'l', '+'}, {'k', '+'}, {'m', '+'}, {'j', '+'}, {'t', '+'}, {'u', '+'},  {'v', '+'},
    {'w', '+'}, {'n', '+'}, {'q', '-'}, {'x', '|'}, {'a', '#'}, {'h', '#'},  {'0', '#'},
    {'-', '^'}, {'.', 'v'}, {'+', '>'}, {',', '<'}, {'`', '+'}, {'f', '\''}, {'g', '#'},
    {'~', 'o'}, {'y', '<'}, {'z', '>'}, {'{', '*'}, {'}', 'f'},
};

char AsciiFor(char letter) {
    for (const AsciiStandIn& entry : kAsciiStandIns)
        if (entry.letter == letter) return entry.ascii;
    return '?';
}

// The character the terminal's acsc gives a line-drawing letter; 0 for none.
char AcsCharacter(const std::string& acsc, char letter) {
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == letter) return acsc[i + 1];
    return 0;
}

void AppendNumber(int value, std::string& out) {
    char digits[12];
    int count = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (count) out.push_back(digits[--count]);
}

// The common forms at once: literal bytes, "%%", "%i", "%p1%d", "%p2%d".
bool AppendSimple(const std::string& capability, int first, int second, std::string& out) {
    size_t start = out.size();
    int add = 0;
    const size_t size = capability.size();
    for (size_t i = 0; i < size; ++i) {
        char c = capability[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        char next = i + 1 < size ? capability[i + 1] : '\0';
        if (next == '%') {
            out.push_back('%');
            ++i;
        } else if (next == 'i') {
            add = 1;
            ++i;
        } else if (next == 'p' && i + 4 < size &&
                   (capability[i + 2] == '1' || capability[i + 2] == '2') &&
                   capability[i + 3] == '%' && capability[i + 4] == 'd') {
            AppendNumber((capability[i + 2] == '1' ? first : second) + add, out);
            i += 4;
        } else {
            out.resize(start);
            return false;
        }
    }
    return true;
}

std::string Expanded(const std::string& capability, int first, int second = 0) {
    std::string text;
    AppendExpanded(capability, first, second, text);
    return text;
}

void AppendRepeated(const std::string& text, int times, std::string& out) {
    for (int i = 0; i < times; ++i) out += text;
}

// Whether a blank drawn in one pen looks as one in another: only the
// background, reverse video and underline show on a blank.
bool SameBlank(const Pen& a, const Pen& b) {
    return a.background == b.background && a.reverse == b.reverse && a.underline == b.underline;
}

// Whether a sequence is a plain SGR, "\e[" numbers "m", whose numbers another's
// can join ("\e[97;44m").
bool IsPlainSgr(const std::string& text) {
    if (text.size() < 4 || text[0] != '\x1b' || text[1] != '[' || text.back() != 'm') return false;
    if (text[2] < '0' || text[2] > '9') return false;
    for (size_t i = 3; i + 1 < text.size(); ++i)
        if ((text[i] < '0' || text[i] > '9') && text[i] != ';') return false;
    return true;
}

// A character's UTF-8 (at most four bytes), or -1 as size_t where it has none.
size_t Utf8Bytes(char32_t u, char* bytes) {
    if (u < 0x80) {
        bytes[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | u >> 6);
        bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    if ((u >= 0xD800 && u < 0xE000) || u > 0x10FFFF) return static_cast<size_t>(-1);
    if (u < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | u >> 12);
        bytes[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | u >> 18);
    bytes[1] = static_cast<char>(0x80 | (u >> 12 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}

bool IsSpace(const Glyph& glyph) {
    return !glyph.lineDrawing && glyph.length == 1 && glyph.bytes[0] == ' ';
}

}  // namespace

void AppendExpanded(const std::string& capability, int first, int second, std::string& out) {
    if (capability.empty() || AppendSimple(capability, first, second, out)) return;
    if (const char* text = tiparm(capability.c_str(), first, second)) out += text;
}

TerminalColours ColoursOf(const TerminalCapabilities& caps) {
    if (caps.setaf.empty() || caps.setab.empty()) return TerminalColours::None;
    if (caps.colours >= 16 && caps.pairs >= 16 * 8) return TerminalColours::Sixteen;
    if (caps.colours >= 8 && caps.pairs >= 8 * 8) return TerminalColours::Eight;
    return TerminalColours::None;
}

void MakeGlyphs(const TerminalCapabilities& caps, Glyph (&glyphs)[256]) {
    // In a UTF-8 locale a character's bytes are its UTF-8, made here rather
    // than asked of the C library a character at a time.
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (int c = 0; c < 256; ++c) {
        Glyph& glyph = glyphs[c];
        glyph = Glyph{};
        char32_t u = CodePageToUnicode(static_cast<uint8_t>(c));
        wchar_t wide = static_cast<wchar_t>(u);
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        size_t length = utf8 ? Utf8Bytes(u, bytes) : std::wcrtomb(bytes, wide, &state);
        bool control = length == 1 && (static_cast<uint8_t>(bytes[0]) < 0x20 || bytes[0] == 0x7F);
        if (length != static_cast<size_t>(-1) && length <= sizeof glyph.bytes && !control &&
            wcwidth(wide) == 1) {
            std::memcpy(glyph.bytes, bytes, length);
            glyph.length = static_cast<uint8_t>(length);
            continue;
        }
        char letter = LineDrawingLetterOf(u);
        if (!letter) continue;
        char shown = caps.smacs.empty() ? 0 : AcsCharacter(caps.acsc, letter);
        if (shown > 0x20 && shown < 0x7F) {
            glyph.bytes[0] = shown;
            glyph.lineDrawing = true;
        } else {
            glyph.bytes[0] = AsciiFor(letter);
        }
    }
}

ScreenWriter::ScreenWriter(const TerminalCapabilities& capabilities, TerminalColours colours)
    : caps_(capabilities), colours_(colours) {
    if (caps_.cr.empty()) caps_.cr.push_back('\r');
    MakeGlyphs(caps_, glyphs_);
    WorkOutPens();
    joinColours_ = colours_ != TerminalColours::None;
    canScroll_ =
        (!caps_.csr.empty() && (!caps_.ind.empty() || !caps_.indn.empty()) &&
         (!caps_.ri.empty() || !caps_.rin.empty())) ||
        ((!caps_.il1.empty() || !caps_.il.empty()) && (!caps_.dl1.empty() || !caps_.dl.empty()));
}

// The look of every attribute byte, on a colour display and on a monochrome one.
void ScreenWriter::WorkOutPens() {
    for (int display = 0; display < 2; ++display)
        for (int attribute = 0; attribute < 256; ++attribute) {
            CellLook look =
                LookOfAttribute(static_cast<uint8_t>(attribute), display == 1, colours_);
            Pen& pen = pens_[display][attribute];
            pen = Pen{};
            pen.bold = look.bold;
            pen.blink = look.blink;
            pen.reverse = look.reverse;
            pen.underline = look.underline;
            blank_[display][attribute] = look.blank;
            if (colours_ == TerminalColours::None) continue;
            // A monochrome look on a terminal in colours: grey on black.
            pen.foreground = static_cast<int8_t>(look.foreground < 0 ? 7 : look.foreground);
            pen.background = static_cast<int8_t>(look.foreground < 0 ? 0 : look.background);
        }
}

void ScreenWriter::Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    Forget();
}

void ScreenWriter::Forget() {
    known_ = false;
    wrapPending_ = false;
    cursorRow_ = cursorColumn_ = -1;
    penKnown_ = false;
    lineDrawing_ = -1;
    cursorVisible_ = -1;
}

// Erasing leaves blanks in the current background where the terminal has bce,
// in its own colours elsewhere, and never reversed, underlined, bold or
// blinking (a terminal keeps those of a blank, and a capture shows them).
bool ScreenWriter::ErasesIn(const Pen& pen) const {
    if (pen.reverse || pen.underline || pen.bold || pen.blink) return false;
    return caps_.bce || (pen.foreground < 0 && pen.background < 0);
}

void ScreenWriter::SetPen(const Pen& pen, std::string& out) {
    if (penKnown_ && pen == pen_) return;
    bool reset = !penKnown_ || (pen_.bold && !pen.bold) || (pen_.blink && !pen.blink) ||
                 (pen_.reverse && !pen.reverse) || (pen_.underline && !pen.underline) ||
                 (pen.foreground < 0 && pen_.foreground >= 0) ||
                 (pen.background < 0 && pen_.background >= 0);
    if (reset) {
        out += caps_.sgr0;
        pen_ = Pen{};
        // sgr0 leaves the line drawing too, on every terminal that has both.
        if (!caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos)
            lineDrawing_ = 0;
    }
    if (pen.bold && !pen_.bold) out += caps_.bold;
    if (pen.blink && !pen_.blink) out += caps_.blink;
    if (pen.reverse && !pen_.reverse) out += caps_.rev;
    if (pen.underline && !pen_.underline) out += caps_.smul;
    bool foreground = pen.foreground >= 0 && pen.foreground != pen_.foreground;
    bool background = pen.background >= 0 && pen.background != pen_.background;
    if (foreground && background && joinColours_ && Colour(pen.foreground, false).plainSgr &&
        Colour(pen.background, true).plainSgr) {
        const std::string& first = Colour(pen.foreground, false).text;
        out.append(first, 0, first.size() - 1);
        out += ';';
        out.append(Colour(pen.background, true).text, 2);
    } else {
        if (foreground) out += Colour(pen.foreground, false).text;
        if (background) out += Colour(pen.background, true).text;
    }
    pen_ = pen;
    penKnown_ = true;
}

// A colour's sequence, expanded the first time it is asked for: a screen uses a
// few of the 32, and each expansion through terminfo's parameters costs.
const ScreenWriter::ColourText& ScreenWriter::Colour(int colour, bool background) {
    ColourText& kept = (background ? setab_ : setaf_)[colour];
    if (!kept.expanded) {
        kept.text = Expanded(background ? caps_.setab : caps_.setaf, colour);
        kept.plainSgr = IsPlainSgr(kept.text);
        kept.expanded = true;
    }
    return kept;
}

void ScreenWriter::SetLineDrawing(bool on, std::string& out) {
    if (lineDrawing_ == static_cast<int>(on)) return;
    out += on ? caps_.smacs : caps_.rmacs;
    lineDrawing_ = on;
}

// The bytes that rewrite cells [from, to) of a row as they are, to step over
// them, or -1: only where they are drawn in the pen and character set in use now.
int ScreenWriter::RewriteCost(int row, int from, int to, const uint8_t* memory,
                              bool monochrome) const {
    if (!penKnown_ || lineDrawing_ < 0 || to - from > 8) return -1;
    const uint8_t* cell = memory + (row * kScreenColumns + from) * 2;
    int cost = 0;
    for (int column = from; column < to; ++column, cell += 2) {
        const Pen& pen = pens_[monochrome][cell[1]];
        const Glyph& glyph = glyphs_[blank_[monochrome][cell[1]] ? ' ' : cell[0]];
        if (!(pen == pen_) || glyph.lineDrawing != (lineDrawing_ == 1)) return -1;
        cost += glyph.length;
    }
    return cost;
}

bool ScreenWriter::AppendRewrite(int row, int from, int to, const uint8_t* memory, bool monochrome,
                                 std::string& out) const {
    if (RewriteCost(row, from, to, memory, monochrome) < 0) return false;
    const uint8_t* cell = memory + (row * kScreenColumns + from) * 2;
    for (int column = from; column < to; ++column, cell += 2) {
        const Glyph& glyph = glyphs_[blank_[monochrome][cell[1]] ? ' ' : cell[0]];
        out.append(glyph.bytes, glyph.length);
    }
    return true;
}

ScreenWriter::MovePiece ScreenWriter::Repeated(const std::string& text, int times) const {
    MovePiece piece;
    piece.text = &text;
    piece.number = times;
    piece.cost = static_cast<int>(text.size()) * times;
    return piece;
}

const std::string& ScreenWriter::NumberedText(Numbered capability) const {
    switch (capability) {
    case kCuf: return caps_.cuf;
    case kCub: return caps_.cub;
    case kCuu: return caps_.cuu;
    case kCud: return caps_.cud;
    case kHpa: return caps_.hpa;
    case kEch: return caps_.ech;
    default: return caps_.vpa;
    }
}

// Counted once for each number and kept: a move weighs many of them.
ScreenWriter::MovePiece ScreenWriter::NumberedPiece(Numbered capability, int number) const {
    MovePiece piece;
    piece.kind = MovePiece::Kind::Numbered;
    piece.capability = capability;
    piece.number = number;
    bool kept = number >= 0 && number <= kScreenColumns;
    if (kept && numberedLengths_[capability][number]) {
        piece.cost = numberedLengths_[capability][number] - 1;
        return piece;
    }
    piece.cost = static_cast<int>(Expanded(NumberedText(capability), number).size());
    if (kept && piece.cost < UINT8_MAX)
        numberedLengths_[capability][number] = static_cast<uint8_t>(piece.cost + 1);
    return piece;
}

void ScreenWriter::AppendPiece(const MovePiece& piece, const uint8_t* memory, bool monochrome,
                               std::string& out) const {
    switch (piece.kind) {
    case MovePiece::Kind::Repeated: AppendRepeated(*piece.text, piece.number, out); break;
    case MovePiece::Kind::Numbered:
        AppendExpanded(NumberedText(piece.capability), piece.number, 0, out);
        break;
    case MovePiece::Kind::Rewrite:
        AppendRewrite(piece.number, piece.from, piece.to, memory, monochrome, out);
        break;
    }
}

// The cheapest way along the cursor's row from a known column; false where
// there is none (a terminal without cuf or hpa has none to a far column).
bool ScreenWriter::Along(int row, int from, int to, const uint8_t* memory, bool monochrome,
                         MovePiece& best) const {
    bool have = false;
    auto keep = [&](const MovePiece& candidate) {
        if (!have || candidate.cost < best.cost) {
            best = candidate;
            have = true;
        }
    };
    if (from == to) {
        keep(Repeated(caps_.cr, 0));
        return true;
    }
    int steps = to > from ? to - from : from - to;
    if (to > from) {
        if (!caps_.cuf1.empty() && steps <= 4) keep(Repeated(caps_.cuf1, steps));
        if (!caps_.cuf.empty()) keep(NumberedPiece(kCuf, steps));
        if (memory) {
            int cost = RewriteCost(row, from, to, memory, monochrome);
            if (cost >= 0) {
                MovePiece rewrite;
                rewrite.kind = MovePiece::Kind::Rewrite;
                rewrite.number = row;
                rewrite.from = from;
                rewrite.to = to;
                rewrite.cost = cost;
                keep(rewrite);
            }
        }
    } else {
        if (!caps_.cub1.empty() && steps <= 4) keep(Repeated(caps_.cub1, steps));
        if (!caps_.cub.empty()) keep(NumberedPiece(kCub, steps));
    }
    if (!caps_.hpa.empty()) keep(NumberedPiece(kHpa, to));
    return have;
}

std::string ScreenWriter::Addressed(int row, int column) const {
    std::string text;
    AppendAddressed(row, column, text);
    return text;
}

void ScreenWriter::AppendAddressed(int row, int column, std::string& out) const {
    size_t start = out.size();
    AppendExpanded(caps_.cup, row, column, out);
    if (row == 0 && column == 0 && !caps_.home.empty() && caps_.home.size() < out.size() - start) {
        out.resize(start);
        out += caps_.home;
    }
}

int ScreenWriter::AddressedCost(int row, int column) const {
    bool kept = row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
    if (kept && addressedLengths_[row][column]) return addressedLengths_[row][column] - 1;
    int cost = static_cast<int>(Addressed(row, column).size());
    if (kept && cost < UINT8_MAX) addressedLengths_[row][column] = static_cast<uint8_t>(cost + 1);
    return cost;
}

void ScreenWriter::MoveTo(int row, int column, const uint8_t* memory, bool monochrome,
                          bool printing, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    // Past the last column the next character goes to the start of the next
    // row by itself.
    bool wrapping =
        wrapPending_ && printing && column == 0 && row == cursorRow_ + 1 && row < kScreenRows;
    // Waiting to wrap, the cursor is still in the last column for a move up or
    // down.
    bool inLastColumn = wrapPending_ && column == columns_ - 1;
    wrapPending_ = false;
    if (wrapping) {
        cursorRow_ = row;
        cursorColumn_ = 0;
        return;
    }
    // The ways are weighed by their bytes; only the shortest is built.
    Move best;
    best.cost = AddressedCost(row, column);
    bool have = best.cost > 0, cup = true;
    auto keep = [&](const Move& candidate) {
        if (!have || candidate.cost < best.cost) {
            best = candidate;
            have = true;
            cup = false;
        }
    };
    MovePiece along;
    const Move none;
    if (cursorRow_ >= 0) {
        int from = cursorRow_;
        bool alongKnown =
            cursorColumn_ >= 0 && Along(row, cursorColumn_, column, memory, monochrome, along);
        MovePiece fromStart;
        bool fromStartKnown = Along(row, 0, column, memory, monochrome, fromStart);
        // Along the row, by CR, or by vpa, keeping the column.
        // hpa needs no known column.
        bool absolute = !caps_.hpa.empty() && cursorColumn_ < 0;
        if (row == from) {
            if (alongKnown) keep(none.With(along));
            if (absolute) keep(none.With(NumberedPiece(kHpa, column)));
            if (fromStartKnown) keep(none.With(Repeated(caps_.cr, 1)).With(fromStart));
        } else {
            int steps = row > from ? row - from : from - row;
            const std::string& one = row > from ? caps_.cud1 : caps_.cuu1;
            bool hasMany = !(row > from ? caps_.cud : caps_.cuu).empty();
            // A line feed may also return the carriage (ONLCR), so it is used only
            // from or after a CR.
            bool oneKeepsColumn = !one.empty() && one != "\n";
            MovePiece keeping;
            bool haveKeeping = false;
            auto keepVertical = [&](const MovePiece& candidate) {
                if (!haveKeeping || candidate.cost < keeping.cost) {
                    keeping = candidate;
                    haveKeeping = true;
                }
            };
            if (oneKeepsColumn && steps <= 4) keepVertical(Repeated(one, steps));
            if (hasMany) keepVertical(NumberedPiece(row > from ? kCud : kCuu, steps));
            if (!caps_.vpa.empty()) keepVertical(NumberedPiece(kVpa, row));
            if (haveKeeping) {
                Move vertical = none.With(keeping);
                if (alongKnown) keep(vertical.With(along));
                if (inLastColumn) keep(vertical);
                if (absolute) keep(vertical.With(NumberedPiece(kHpa, column)));
                if (fromStartKnown) keep(vertical.With(Repeated(caps_.cr, 1)).With(fromStart));
            }
            if (row > from && steps <= 8 && fromStartKnown) {
                static const std::string kLineFeed = "\n";
                Move feeds = none.With(Repeated(caps_.cr, cursorColumn_ == 0 ? 0 : 1));
                keep(feeds.With(Repeated(kLineFeed, steps)).With(fromStart));
            }
        }
    }
    if (cup)
        AppendAddressed(row, column, out);
    else
        for (int piece = 0; piece < best.count; ++piece)
            AppendPiece(best.pieces[piece], memory, monochrome, out);
    cursorRow_ = row;
    cursorColumn_ = column;
}

// A band of rows moved as a block: by a scroll region and index or reverse
// index, or by deleting and inserting lines, whichever is shorter.
int ScreenWriter::Scroll(const RowShift& shift, std::string& out) {
    wrapPending_ = false;
    // The lines a scroll brings in are erased: beyond the PC's columns they must
    // be in the terminal's own colours. Some terminals (tmux) fill them with the
    // current background whatever their entry says about bce.
    if (columns_ > kScreenColumns) SetPen(Pen{}, out);
    // A text moved a line at a time moves the same band each time.
    if (!(scroll_.shift == shift) || scroll_.rows != rows_) scroll_ = PlanScroll(shift);
    out += scroll_.text;
    cursorRow_ = scroll_.cursorRow;
    cursorColumn_ = scroll_.cursorColumn;
    return scroll_.insertRow;
}

ScreenWriter::ScrollPlan ScreenWriter::PlanScroll(const RowShift& shift) const {
    int count = shift.lines > 0 ? shift.lines : -shift.lines;
    bool up = shift.lines > 0;
    ScrollPlan plan;
    plan.rows = rows_;
    plan.shift = shift;
    auto repeatOrMany = [&](const std::string& one, const std::string& many) {
        std::string repeated, numbered;
        if (!one.empty()) AppendRepeated(one, count, repeated);
        if (!many.empty()) numbered = Expanded(many, count);
        if (repeated.empty()) return numbered;
        if (numbered.empty() || repeated.size() <= numbered.size()) return repeated;
        return numbered;
    };
    std::string region;  // the cursor ends at the top-left
    const std::string& index = up ? caps_.ind : caps_.ri;
    const std::string& indexMany = up ? caps_.indn : caps_.rin;
    if (!caps_.csr.empty() && (!index.empty() || !indexMany.empty())) {
        region = Expanded(caps_.csr, shift.top, shift.bottom);
        int edge = up ? shift.bottom : shift.top;
        std::string byCup = Expanded(caps_.cup, edge, 0);
        std::string byVpa = caps_.vpa.empty() ? byCup : Expanded(caps_.vpa, edge);
        if (edge != 0) region += byVpa.size() < byCup.size() ? byVpa : byCup;
        region += repeatOrMany(index, indexMany);
        region += Expanded(caps_.csr, 0, rows_ - 1);
    }
    std::string lines;  // the cursor ends on a known row, its column not known
    int lastRow = -1;
    size_t deleted = 0;  // the bytes of lines that delete them (a move up)
    int insertRow = -1;
    if ((!caps_.dl1.empty() || !caps_.dl.empty()) && (!caps_.il1.empty() || !caps_.il.empty())) {
        auto deleteAt = [&](int row) {
            lines += Addressed(row, 0);
            lines += repeatOrMany(caps_.dl1, caps_.dl);
            lastRow = row;
        };
        auto insertAt = [&](int row) {
            lines += Addressed(row, 0);
            lines += repeatOrMany(caps_.il1, caps_.il);
            lastRow = row;
        };
        bool toBottom = shift.bottom >= rows_ - 1;
        if (up) {
            deleteAt(shift.top);
            deleted = lines.size();
            if (!toBottom) {
                insertAt(shift.bottom - count + 1);
                insertRow = lastRow;
            }
        } else {
            if (!toBottom) deleteAt(shift.bottom - count + 1);
            insertAt(shift.top);
        }
    }
    if (!region.empty() && (lines.empty() || region.size() <= lines.size())) {
        plan.text = std::move(region);
        plan.cursorRow = plan.cursorColumn = 0;
        return plan;
    }
    if (insertRow >= 0) {
        // Only the delete: the rows above where the lines go in are written
        // before they are inserted, while the cursor is near them.
        plan.text.assign(lines, 0, deleted);
        plan.cursorRow = shift.top;
        plan.insertRow = insertRow;
        return plan;
    }
    plan.text = std::move(lines);
    plan.cursorRow = lastRow;
    return plan;
}

// The second half of a move up by deleting and inserting lines: `count`
// lines inserted at `row`. Where the terminal erases in the pen most blanks
// of the rows coming in are drawn in, the lines go in in that pen, and those
// blanks need not be sent.
void ScreenWriter::InsertLines(int row, int count, const uint8_t* memory, bool monochrome,
                               std::string& out) {
    int counts[256] = {};
    int most = -1;
    for (int cell = row * kScreenColumns; cell < (row + count) * kScreenColumns; ++cell) {
        uint8_t attribute = memory[cell * 2 + 1];
        if (memory[cell * 2] != ' ') continue;
        ++counts[attribute];
        if (most < 0 || counts[attribute] > counts[most]) most = attribute;
    }
    bool filled = most >= 0 && columns_ == kScreenColumns && ErasesIn(pens_[monochrome][most]);
    MoveTo(row, 0, memory, monochrome, false, out);
    if (filled)
        SetPen(pens_[monochrome][most], out);
    else if (columns_ > kScreenColumns)
        SetPen(Pen{}, out);  // beyond the PC's columns the terminal's own colours
    std::string many = caps_.il.empty() ? std::string() : Expanded(caps_.il, count);
    std::string repeated;
    if (!caps_.il1.empty()) AppendRepeated(caps_.il1, count, repeated);
    out += !repeated.empty() && (many.empty() || repeated.size() <= many.size()) ? repeated : many;
    // Terminals leave the cursor in its column or take it to the first: here
    // they are the same.
    cursorColumn_ = 0;
    wrapPending_ = false;
    shown_.Shift(RowShift{row, kScreenRows - 1, -count});
    if (filled) shown_.FillRows(row, row + count - 1, ' ', static_cast<uint8_t>(most));
}

// The whole screen anew: cleared in the background most of its blanks have,
// where erasing can give it, so that those blanks need not be sent.
void ScreenWriter::Repaint(const uint8_t* memory, bool monochrome, std::string& out) {
    int counts[256] = {};
    for (int cell = 0; cell < kScreenColumns * kScreenRows; ++cell) {
        uint8_t attribute = memory[cell * 2 + 1];
        if (memory[cell * 2] == ' ') ++counts[attribute];
    }
    int most = 0;
    for (int attribute = 1; attribute < 256; ++attribute)
        if (counts[attribute] > counts[most]) most = attribute;
    penKnown_ = false;
    // Beyond the PC's screen the terminal stays in its own colours.
    bool filled = ErasesIn(pens_[monochrome][most]) && !caps_.clear.empty() &&
                  rows_ == kScreenRows && columns_ == kScreenColumns;
    SetPen(filled ? pens_[monochrome][most] : Pen{}, out);
    out += caps_.clear;
    cursorRow_ = cursorColumn_ = caps_.clear.empty() ? -1 : 0;
    if (filled)
        shown_.Fill(' ', static_cast<uint8_t>(most), monochrome);
    else
        shown_.Forget();
    known_ = true;
}

void ScreenWriter::WriteRun(const uint8_t* memory, bool monochrome, const CellRun& run,
                            std::string& out) {
    const uint8_t* cells = memory + run.row * kScreenColumns * 2;
    int end = run.column + run.length;
    int column = run.column;
    while (column < end) {
        uint8_t attribute = cells[column * 2 + 1];
        bool blank = blank_[monochrome][attribute];
        const Glyph& glyph = glyphs_[blank ? ' ' : cells[column * 2]];
        const Pen& pen = pens_[monochrome][attribute];
        const bool erases = ErasesIn(pen);
        if (IsSpace(glyph) && erases) {
            int stretch = 1;
            while (column + stretch < end) {
                uint8_t a = cells[(column + stretch) * 2 + 1];
                const Glyph& g =
                    glyphs_[blank_[monochrome][a] ? ' ' : cells[(column + stretch) * 2]];
                const Pen& next = pens_[monochrome][a];
                if (!IsSpace(g) || !SameBlank(next, pen) || !ErasesIn(next)) break;
                ++stretch;
            }
            // An erase of a byte at least wins over one blank never.
            if (stretch > 1 && Erase(run.row, column, stretch, end, memory, monochrome, pen, out)) {
                column += stretch;
                continue;
            }
        }
        if (caps_.am && !caps_.xenl && run.row == rows_ - 1 && column == columns_ - 1) {
            WriteLastCell(memory, monochrome, out);
            ++column;
            continue;
        }
        MoveTo(run.row, column, memory, monochrome, true, out);
        // Even a blank is written in its own pen: the terminal keeps a
        // blank's foreground and bold, and a capture of the screen shows them.
        SetPen(pen, out);
        SetLineDrawing(glyph.lineDrawing, out);
        out.append(glyph.bytes, glyph.length);
        ++column;
        ++cursorColumn_;
        if (cursorColumn_ >= columns_) {
            // At the last column the cursor waits to wrap (xenl) or has wrapped.
            cursorColumn_ = -1;
            if (!caps_.xenl) cursorRow_ = -1;
            wrapPending_ = caps_.am && caps_.xenl && cursorRow_ >= 0;
            continue;
        }
        // The cells after it in the same attribute and character set go out as
        // they are, short of the last column and of blanks that may be erased.
        while (column < end && cursorColumn_ < columns_ - 1 && cells[column * 2 + 1] == attribute) {
            const Glyph& next = glyphs_[blank ? ' ' : cells[column * 2]];
            if (next.lineDrawing != glyph.lineDrawing || (erases && IsSpace(next))) break;
            out.append(next.bytes, next.length);
            ++column;
            ++cursorColumn_;
        }
    }
}

// Blanks [column, column + stretch) of a run ending at `end`, all in pens that
// erase as `pen` does, erased where that is shorter than writing them; false
// where it is not.
bool ScreenWriter::Erase(int row, int column, int stretch, int end, const uint8_t* memory,
                         bool monochrome, const Pen& pen, std::string& out) {
    // What follows the stretch to the row's end is written after it anyway.
    const bool toEnd = end == kScreenColumns && columns_ == kScreenColumns;
    const bool more = column + stretch < end;
    const int byEch = caps_.ech.empty() ? -1 : NumberedPiece(kEch, stretch).cost;
    const int byEl = static_cast<int>(caps_.el.size());
    bool el = false;
    int cost = -1;
    if (toEnd && byEl > 0 && (!more || byEch < 0 || byEl < byEch)) {
        el = true;
        cost = byEl;
    } else if (byEch >= 0 && stretch > 4) {
        cost = byEch;
    }
    // Written, the blanks need the terminal's own character set.
    const int written = stretch + (lineDrawing_ != 0 ? static_cast<int>(caps_.rmacs.size()) : 0);
    if (cost > 0 && more) {
        // The cursor has to be moved past the erased cells after, by either.
        int step = caps_.cuf.empty() ? cost + stretch : NumberedPiece(kCuf, stretch).cost;
        if (cost + step >= written) cost = -1;
    }
    if (cost <= 0 || cost >= written) return false;
    MoveTo(row, column, memory, monochrome, false, out);
    SetPen(pen, out);
    if (el)
        out += caps_.el;
    else
        AppendExpanded(caps_.ech, stretch, 0, out);
    return true;
}

// The bottom-right cell of a terminal that wraps as soon as its last column is
// written (am without xenl): written there, a character would scroll the whole
// screen up. It is written one cell to the left instead and pushed into place
// by inserting the character before it; a terminal that cannot insert keeps
// what the cell showed.
void ScreenWriter::WriteLastCell(const uint8_t* memory, bool monochrome, std::string& out) {
    if (caps_.ich1.empty() && caps_.ich.empty()) return;
    const int row = rows_ - 1, last = columns_ - 1;
    for (int column : {last, last - 1}) {
        const uint8_t* cell = memory + (row * kScreenColumns + column) * 2;
        const Glyph& glyph = glyphs_[blank_[monochrome][cell[1]] ? ' ' : cell[0]];
        MoveTo(row, last - 1, memory, monochrome, column == last, out);
        if (column == last - 1) out += caps_.ich1.empty() ? Expanded(caps_.ich, 1) : caps_.ich1;
        SetPen(pens_[monochrome][cell[1]], out);
        SetLineDrawing(glyph.lineDrawing, out);
        out.append(glyph.bytes, glyph.length);
        cursorColumn_ = last;
    }
}

bool ScreenWriter::GapJoins(const uint8_t* memory, bool monochrome, int row, int from,
                            int to) const {
    if (to - from <= 4) return true;
    // Blanks between join only where there are too few to be worth a move and
    // an erase each side.
    if (to - from > 12) return false;
    const uint8_t* cell = memory + (row * kScreenColumns + from) * 2;
    for (int column = from; column < to; ++column, cell += 2)
        if (!IsSpace(glyphs_[blank_[monochrome][cell[1]] ? ' ' : cell[0]])) return false;
    return true;
}

void ScreenWriter::ShowCursor(int row, int column, const uint8_t* memory, bool monochrome,
                              std::string& out) {
    int visible = row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
    if (visible) MoveTo(row, column, memory, monochrome, false, out);
    if (visible != cursorVisible_) {
        out += visible ? caps_.cnorm : caps_.civis;
        cursorVisible_ = visible;
    }
}

void ScreenWriter::Update(const uint8_t* memory, bool monochrome, int cursorRow, int cursorColumn,
                          std::string& out) {
    if (!known_) {
        Repaint(memory, monochrome, out);
    } else if (canScroll_) {
        if (std::optional<RowShift> shift = shown_.FindShift(memory, monochrome)) {
            int insertRow = Scroll(*shift, out);
            if (insertRow < 0) {
                shown_.Shift(*shift);
            } else {
                shown_.Shift(RowShift{shift->top, kScreenRows - 1, shift->lines});
                WriteChanges(shown_.TakeChanges(memory, monochrome, 0, insertRow), memory,
                             monochrome, out);
                InsertLines(insertRow, shift->lines, memory, monochrome, out);
            }
        }
    }
    WriteChanges(shown_.TakeChanges(memory, monochrome), memory, monochrome, out);
    ShowCursor(cursorRow, cursorColumn, memory, monochrome, out);
}

// Runs a few cells apart, or apart by blanks only, are written as one: the
// cells between cost less than a move, or join the blanks to be erased.
void ScreenWriter::WriteChanges(std::span<const CellRun> runs, const uint8_t* memory,
                                bool monochrome, std::string& out) {
    std::optional<CellRun> pending;
    for (const CellRun& run : runs) {
        if (pending && pending->row == run.row &&
            GapJoins(memory, monochrome, run.row, pending->column + pending->length, run.column)) {
            pending->length = run.column + run.length - pending->column;
            continue;
        }
        if (pending) WriteRun(memory, monochrome, *pending, out);
        pending = run;
    }
    if (pending) WriteRun(memory, monochrome, *pending, out);
}

namespace {

// The text in lines of at most `width` characters, broken at blanks where it
// can be, and inside a word only where the word alone is wider.
std::vector<std::string> WrappedLines(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty() && width > 0) {
        const size_t blank = text.find(' ');
        std::string_view word = text.substr(0, blank);
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
        while (!word.empty()) {
            const size_t room = line.empty() ? width : width - std::min(width, line.size() + 1);
            if (room == 0 || (word.size() > room && !line.empty())) {
                lines.push_back(std::move(line));
                line.clear();
                continue;
            }
            if (!line.empty()) line += ' ';
            line += word.substr(0, room);
            word.remove_prefix(std::min(room, word.size()));
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

void ScreenWriter::ShowNotice(std::string_view text, std::string& out) {
    penKnown_ = false;
    SetPen(Pen{}, out);
    out += caps_.clear;
    SetPen(pens_[0][0x07], out);
    cursorRow_ = cursorColumn_ = -1;
    const std::vector<std::string> lines =
        WrappedLines(text, static_cast<size_t>(std::max(columns_, 0)));
    for (int row = 0; row < rows_ && row < static_cast<int>(lines.size()); ++row) {
        out += Expanded(caps_.cup, row, 0);
        // The bottom right cell is left blank: writing it scrolls some terminals.
        const bool bottom = row == rows_ - 1;
        out += std::string_view(lines[size_t(row)]).substr(0, size_t(columns_ - (bottom ? 1 : 0)));
    }
    SetPen(Pen{}, out);
    if (cursorVisible_ != 0) out += caps_.civis;
    Forget();
    cursorVisible_ = 0;
}

void ScreenWriter::Leave(std::string& out) {
    out += caps_.sgr0;
    out += Expanded(caps_.cup, rows_ - 1, 0);
    out += caps_.cnorm;
    Forget();
}

}  // namespace pc
