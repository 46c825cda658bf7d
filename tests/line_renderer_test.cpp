// The line renderer on the headless PC: markup as colours cell by cell, on a
// colour and on a monochrome display, control characters, and the cut at a
// screen column that keeps a long line on its row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/screen_services.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "pc/heap.h"
#include "support/headless_pc.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace {

// Colour display: 'w' white on blue, 'W' blinking white on blue, 'y' yellow on
// blue, 'k' black on grey, 'K' blinking white on grey, 'g' white on grey,
// 'v' yellow on grey.
const std::map<uint8_t, char> kColourLegend = {{0x1F, 'w'}, {0x9F, 'W'}, {0x1E, 'y'}, {0x70, 'k'},
                                               {0xFF, 'K'}, {0x7F, 'g'}, {0x7E, 'v'}};
// Monochrome display: 'n' light grey on blue, 'N' blinking light grey on blue,
// 'h' white on blue, 'k' black on grey.
const std::map<uint8_t, char> kMonoLegend = {{0x17, 'n'}, {0x97, 'N'}, {0x1F, 'h'}, {0x70, 'k'}};

// A document built with AppendLine in heap blocks, shown in the viewer's text
// window: columns 1 to 79, rows 1 to 24, NormalColor on blue, cleared.
struct MarkupCase {
    const char* name;
    std::string line;
    std::string text;     // the first cells of the row
    std::string colours;  // the same cells by the legend
};

struct LineRendererTest : ::testing::Test {
    HeadlessPc pc;
    Document document{};

    explicit LineRendererTest(pc::MachineSettings settings = {}) : pc(settings) {
        StartConsole();
        NormalColor = MonochromeDisplay() ? 7 : 15;
        HighlightColor = MonochromeDisplay() ? 15 : 14;
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
        AttachConsole(document.output);
        OpenForWriting(document.output);
        ClearTextWindow();
    }
    void ClearTextWindow() {
        SetWindow(1, 1, 79, 24);
        SetBackground(1);
        SetForeground(NormalColor);
        ClearWindow();
    }
    void Store(const std::vector<std::string>& lines) {
        document.lineCount = 0;
        document.fillPosition = 0;
        for (const std::string& line : lines) AppendLine(document, String80(line));
        SetLineStart(document, document.lineCount + 1, document.fillPosition);
    }
    // Each case's line alone on row 1 of a cleared window: its cells' text
    // and colours by the legend.
    template <size_t N>
    void ExpectMarkupCases(const MarkupCase (&cases)[N], const std::map<uint8_t, char>& legend) {
        for (const MarkupCase& c : cases) {
            SCOPED_TRACE(c.name);
            ClearTextWindow();
            Store({c.line});
            RenderAt(1, 1);
            int width = static_cast<int>(c.colours.size());
            EXPECT_EQ(pc.Text(1, 1, 1, width), Rows{c.text});
            EXPECT_EQ(pc.Colours(1, 1, 1, width, legend), Rows{c.colours});
        }
    }
    // Renders line n from the first column of the row.
    void RenderAt(int row, int16_t n, int16_t lastColumn = 0) {
        MoveCursor(1, row);
        RenderLine(document, n, lastColumn);
    }
};

TEST_F(LineRendererTest, MarkupBecomesColoursAndTakesNoCells) {
    const MarkupCase cases[] = {
        {"braces in the middle", "say {this} now", "say this now  ", "wwwwyyyywwwwww"},
        {"blink until the next markup", "<blink>steady", "blinksteady  ", "WWWWWwwwwwwww"},
        {"blink ended by }", "<a}b", "ab ", "Www"},
        {"{ after < gives highlight without blink", "<a{b", "ab ", "Wyw"},
        {"[ without ] runs to the line end", "a[b c", "ab c  ", "wkkkww"},
        {"[ then ] comes back to normal on blue", "a[b]c", "abc ", "wkww"},
        {"stray ] is normal on blue", "a]b", "ab ", "www"},
        {"> and } alone change nothing visible", ">a}b", "ab ", "www"},
        {"< inside [ blinks on grey", "[a<b>c", "abc ", "kKgw"},
        {"{ inside [ is yellow on grey", "[a{b}c]d", "abcd ", "kvgww"},
        {"the end line: a blinking dot, 11 cells, a blinking dot", std::string(kEndLine),
         ".End of Text.  ", "WwwwwwwwwwwwWww"},
        {"markup characters cannot be written", "<>{}[]", "   ", "www"},
    };
    ExpectMarkupCases(cases, kColourLegend);
}

TEST_F(LineRendererTest, ALineOfMarkupOnlyWritesNothingButKeepsItsColours) {
    Store({"{[", "x"});
    MoveCursor(5, 3);
    RenderLine(document, 1);
    EXPECT_EQ(pc.CursorColumn(), 5);
    EXPECT_EQ(CurrentAttribute, 0x70);  // black on grey, as "[" left it
    WriteText(document.output, "z");
    EXPECT_EQ(pc.Colours(3, 5, 3, 5, kColourLegend), Rows{"k"});
}

// Within one redraw the lines after an open "[" start in NormalColor but keep
// the grey background; a line drawn after the viewer set blue starts on blue.
TEST_F(LineRendererTest, AnOpenBracketCarriesItsBackgroundToTheNextLines) {
    Store({"a[b", "cd", "e]f", "gh"});
    for (int16_t n = 1; n <= 4; ++n) RenderAt(n, n);
    EXPECT_EQ(pc.Text(1, 1, 4, 3), (Rows{"ab ", "cd ", "ef ", "gh "}));
    EXPECT_EQ(pc.Colours(1, 1, 4, 3, kColourLegend), (Rows{"wkw", "ggw", "gww", "www"}));
    SetBackground(1);
    RenderAt(6, 2);
    EXPECT_EQ(pc.Colours(6, 1, 6, 2, kColourLegend), Rows{"ww"});
}

TEST_F(LineRendererTest, LineNumbersOutsideTheDocumentWriteNothingAndKeepTheColour) {
    Store({"one", "two"});
    for (int16_t n : {int16_t(3), int16_t(1000), int16_t(0), int16_t(-5)}) {
        SCOPED_TRACE(n);
        MoveCursor(7, 2);
        CurrentAttribute = 0xCE;
        RenderLine(document, n);
        EXPECT_EQ(CurrentAttribute, 0xCE);
        EXPECT_EQ(pc.CursorColumn(), 7);
        EXPECT_EQ(pc.Text(2, 1, 2, 79), Rows{std::string(79, ' ')});
    }
}

TEST_F(LineRendererTest, ControlCharactersAreWrittenUnchanged) {
    Store({"ab\bc\ad", "x\ny", "abc\rZ"});
    RenderAt(1, 1);
    EXPECT_EQ(pc.Text(1, 1, 1, 4), Rows{"acd "});  // 8 moved left, 7 took no cell
    EXPECT_EQ(pc.Beeps(), 1);
    RenderAt(3, 2);
    EXPECT_EQ(pc.Text(3, 1, 4, 2), (Rows{"x ", " y"}));  // 10 went down a row
    RenderAt(6, 3);
    EXPECT_EQ(pc.Text(6, 1, 6, 3), Rows{"Zbc"});  // 13 went back to the first column
}

// The viewer draws a row in a window widened to column 80 and cuts at column
// 79: a line of 79 or 80 characters stays on its row, and nothing lands in 80.
TEST_F(LineRendererTest, ACutAtAColumnKeepsTheLineOnItsRow) {
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += static_cast<char>('0' + i % 10);
    const std::string seventyNine = eighty.substr(0, 79);
    Store({eighty, seventyNine, seventyNine + "[", "[" + seventyNine, "ab\bc"});
    SetWindow(1, 1, 80, 24);
    for (int16_t n = 1; n <= 3; ++n) RenderAt(n, n, 79);
    // Markup past the cut still sets the colours.
    EXPECT_EQ(CurrentAttribute, 0x70);
    RenderAt(4, 4, 79);
    EXPECT_EQ(pc.Text(1, 1, 5, 80), (Rows{seventyNine + " ", seventyNine + " ", seventyNine + " ",
                                          seventyNine + " ", std::string(80, ' ')}));
    EXPECT_EQ(pc.Colours(4, 78, 4, 79, kColourLegend), Rows{"kk"});
    EXPECT_EQ(pc.CursorRow(), 4);  // nothing wrapped
    EXPECT_EQ(pc.CursorColumn(), 80);
    // Cursor movers are written past the cut: 8 brings column 79 back.
    MoveCursor(78, 6);
    RenderLine(document, 5, 79);
    EXPECT_EQ(pc.Text(6, 78, 6, 80), Rows{"ac "});
}

struct MonochromeRendererTest : LineRendererTest {
    MonochromeRendererTest() : LineRendererTest({.videoMode = 7}) {}
};

TEST_F(MonochromeRendererTest, MarkupUsesTheMonochromeColours) {
    EXPECT_EQ(NormalColor, 7);
    const MarkupCase cases[] = {
        {"every markup character in turn", "<a>b{c}d[e]f", "abcdef ", "Nnhnknn"},
        {"the end line", std::string(kEndLine), ".End of Text. ", "NnnnnnnnnnnnNn"},
        {"[ then < blinks light grey on grey", "[a<b", "ab ", "k?n"},
    };
    ExpectMarkupCases(cases, kMonoLegend);
    EXPECT_EQ(pc.AttributeAt(2, 1), 0xF7);  // the '?' above: blinking light grey on grey
}

}  // namespace
