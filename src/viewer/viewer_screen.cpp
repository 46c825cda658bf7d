#include "viewer/viewer_screen.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_services.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/heap.h"
#include "print/print_document.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace {

constexpr int16_t kScrollBarColumn = kTextColumns + 1, kKeyHelpRow = kTextRows + 1;
// The rows below the top one: a text shows its last row at top + kRowsBelowTop.
constexpr int16_t kRowsBelowTop = kTextRows - 1;

constexpr uint8_t kTrack = 177, kUpTriangle = 30, kDownTriangle = 31, kThumb = 4;
constexpr uint8_t kComma = 44;

// What one call of ViewText owns while it runs.
struct ViewerRecord {
    String80 fileName;
    pc::HeapMark heapMark;
    ScreenSnapshot* snapshot;  // the screen found on entry, in a heap block
    CursorWord cursor;         // the cursor found on entry
    Document document;
    int16_t top;  // the line on row 1 of the text window
    uint8_t key;  // the last key byte read
    bool redraw;  // the next pass draws all 24 rows
};

// The call's share of the 16384-byte stack, counted as the menu loop counts its
// own: the fields at their sizes in the DOS program, not the host's sizeof. The
// file name (81 bytes), the heap mark, the snapshot pointer, the cursor, the
// document's pointers, counts and channel handle, top, key and redraw, the
// argument and the return address.
constexpr int kViewTextFrameBytes = 112;

// Key names red on the grey line, unless the display is monochrome.
void WriteKeyName(std::string_view name) {
    if (!MonochromeDisplay()) SetForeground(kRed);
    WriteText(ConsoleOutput, name);
    SetForeground(kBlack);
}

void DrawKeyHelpLine() {
    SetWindow(1, 1, kScreenColumns, kScreenRows);
    SetBackground(kLightGrey);
    SetForeground(kBlack);
    MoveCursor(1, kKeyHelpRow);
    ClearToLineEnd();
    WriteKeyName("F1");
    WriteText(ConsoleOutput, ":Print; ");
    WriteKeyName("Esc");
    WriteText(ConsoleOutput, ":Exit; ");
    const char arrows[] = {char(kUpTriangle), char(kComma), char(kDownTriangle)};
    WriteKeyName(std::string(arrows, 3) + ",PgUp,PgDn,Home,End");
    WriteText(ConsoleOutput, ":View text");
}

// Draws line n on a row of the text window, which is widened to column 80 for
// the moment: a character in column 79 then leaves the cursor in column 80
// instead of wrapping it to the next row (or scrolling the window on row 24),
// and the renderer writes nothing past column 79. The scroll bar, drawn after
// every key, is not touched.
void DrawTextRow(Document& document, int16_t row, int16_t n) {
    SetWindow(1, 1, kScrollBarColumn, kTextRows);
    MoveCursor(1, row);
    RenderLine(document, n, kTextColumns);
    SetWindow(1, 1, kTextColumns, kTextRows);
}

void DrawTextWindow(ViewerRecord& viewer) {
    ClearWindow();
    for (int16_t i = 1; i <= kTextRows; ++i)
        DrawTextRow(viewer.document, i, static_cast<int16_t>(viewer.top + i - 1));
}

// The thumb's row, (22 * top) div (line count - 23) + 1 in 16-bit signed
// division, before the cursor placement clamps it into 1 to 25. Every document
// of 22 lines or fewer makes the divisor negative and lands on row 1 by the
// clamp; one of 23 lines, whose divisor is zero, fits the window with its last
// row to spare as those do, and has its thumb on row 1 too.
int16_t ThumbRow(int16_t top, int16_t lineCount) {
    int16_t divisor = static_cast<int16_t>(lineCount - kRowsBelowTop);
    if (divisor == 0) return 1;
    int16_t product = static_cast<int16_t>((kRowsBelowTop - 1) * top);
    return static_cast<int16_t>(product / divisor + 1);
}

void DrawScrollBar(const ViewerRecord& viewer) {
    int16_t lineCount = viewer.document.lineCount;
    SetBackground(kLightGrey);
    SetForeground(kBlue);
    SetWindow(1, 1, kScreenColumns, kScreenRows);
    for (int16_t i = 1; i <= kTextRows; ++i) {
        PlaceCursor(kScrollBarColumn, i);
        WriteChar(ConsoleOutput, kTrack);
    }
    if (viewer.top != 1) {
        PlaceCursor(kScrollBarColumn, 1);
        WriteChar(ConsoleOutput, kUpTriangle);
    }
    if (viewer.top + kRowsBelowTop < lineCount) {
        PlaceCursor(kScrollBarColumn, kTextRows);
        WriteChar(ConsoleOutput, kDownTriangle);
    }
    PlaceCursor(kScrollBarColumn, ThumbRow(viewer.top, lineCount));
    WriteChar(ConsoleOutput, kThumb);
}

// Applies an extended key; returns whether the text window is to be drawn again.
bool ApplyKey(ViewerRecord& viewer, uint8_t scanCode) {
    Document& document = viewer.document;
    int16_t& top = viewer.top;
    const int16_t lastTop = static_cast<int16_t>(document.lineCount - kRowsBelowTop);
    switch (scanCode) {
    case scan::Home:
        if (top == 1) return false;
        top = 1;
        return true;
    case scan::PgUp:
        if (top - kTextRows >= 1) {
            top = static_cast<int16_t>(top - kTextRows);
        } else if (top == 1) {
            Beep();
            return false;
        } else {
            top = 1;
        }
        return true;
    case scan::Up:
        if (top == 1) {
            Beep();
        } else {
            top = static_cast<int16_t>(top - 1);
            MoveCursor(1, 1);
            InsertLine();
            DrawTextRow(document, 1, top);
        }
        return false;
    case scan::Down:
        // A document of 23 lines fits the window as one of 24 does: nothing below.
        if (top == lastTop || document.lineCount <= kRowsBelowTop) {
            Beep();
        } else {
            top = static_cast<int16_t>(top + 1);
            MoveCursor(1, 1);
            DeleteLine();
            DrawTextRow(document, kTextRows, static_cast<int16_t>(top + kRowsBelowTop));
        }
        return false;
    case scan::End:
        if (document.lineCount <= kTextRows)
            Beep();
        else
            top = lastTop;
        return true;
    case scan::PgDn:
        if (top + kTextRows <= lastTop) {
            top = static_cast<int16_t>(top + kTextRows);
        } else if (lastTop > top) {
            top = lastTop;
        } else {
            Beep();
            return false;
        }
        return true;
    case scan::F1:
        pc::NoteOpener(viewer.fileName.View());  // the printer menu is opened from this text
        PrintDocument(document);
        return false;
    default: Beep(); return true;
    }
}

// One pass of the display loop; the key that ended it is left in the record.
void ShowPass(ViewerRecord& viewer) {
    SetWindow(1, 1, kTextColumns, kTextRows);
    SetBackground(kBlue);
    SetForeground(NormalColor);
    if (viewer.redraw) DrawTextWindow(viewer);
    DrawScrollBar(viewer);
    SetBackground(kBlue);
    SetForeground(NormalColor);
    SetWindow(1, 1, kTextColumns, kTextRows);
    viewer.redraw = true;
    PlaceCursor(1, kKeyHelpRow);
    viewer.key = ReadKeyByte();
    if (viewer.key != kExtendedKey) return;
    viewer.key = ReadKeyByte();
    viewer.redraw = ApplyKey(viewer, viewer.key);
}

}  // namespace

void ViewText(const String80& fileName) {
    pc::StackFrame frame(kViewTextFrameBytes);
    ViewerRecord viewer;
    viewer.fileName = fileName;
    viewer.heapMark = pc::MarkHeap();
    viewer.snapshot = TakeSnapshotBlock();
    viewer.document.buffer = pc::TakeBlock(kBufferBytes);
    viewer.document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
    viewer.document.lineCount = 0;
    viewer.document.fillPosition = 0;
    SaveScreen(*viewer.snapshot);
    GetCursor(viewer.cursor);

    AttachConsole(viewer.document.output);
    OpenForWriting(viewer.document.output);
    viewer.top = 1;
    DrawKeyHelpLine();
    SetWindow(1, 1, kTextColumns, kTextRows);
    SetBackground(kBlue);
    ClearWindow();
    LoadDocument(viewer.document, viewer.fileName);

    viewer.redraw = true;
    do {
        ShowPass(viewer);
    } while (viewer.key != kEsc);

    RestoreScreen(*viewer.snapshot);
    SetCursor(viewer.cursor);
    pc::ReleaseHeap(viewer.heapMark);
    CloseChannel(viewer.document.output);
}
