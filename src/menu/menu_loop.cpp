#include "menu/menu_loop.h"

#include "console/screen_services.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "menu/menu_file.h"
#include "menu/menu_window.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/heap.h"
#include "viewer/viewer_screen.h"

namespace {

constexpr uint8_t kTextMark = 33;  // "!"

// What one call of RunMenu owns while it runs.
struct MenuCall {
    String80 fileName;
    pc::HeapMark heapMark;
    ScreenSnapshot* snapshot;  // the screen found on entry, in a heap block
    CursorWord cursor;         // the cursor found on entry
    int16_t x, y;              // the box position, as this pass read it
    int16_t selected;          // S, kept from pass to pass
    uint8_t key;               // the last key byte read
};

// The call's share of the 16384-byte stack, counted as the viewer counts its
// own: the fields at their sizes in the DOS program (a String80 81 bytes, a
// pointer 4, an integer 2), not the host's sizeof. The file name, the heap
// mark, the snapshot pointer, the cursor, the box position, the selection and
// the key, the copy of the target handed to a nested screen (81 bytes), the
// arguments and the return address: about 200 bytes, rounded up.
constexpr int kRunMenuFrameBytes = 256;

// The last entry that can be selected; a menu without entries keeps S at 1.
int16_t LastEntry() { return Menu.entryCount < 1 ? int16_t{1} : Menu.entryCount; }

// A file read again may have fewer entries than S: S then moves to the last
// one, so that it never names a slot that this file did not fill.
void KeepSelectionInRange(int16_t& selected) {
    if (selected > LastEntry()) selected = LastEntry();
    if (selected < 1) selected = 1;
}

// Up and Down stop at the ends with a beep; Home, PgUp, End and PgDn never beep.
void MoveSelection(int16_t& selected, uint8_t scanCode) {
    switch (scanCode) {
    case scan::Home:
    case scan::PgUp: selected = 1; break;
    case scan::Up:
        if (selected <= 1)
            Beep();
        else
            --selected;
        break;
    case scan::Down:
        if (selected >= Menu.entryCount)
            Beep();
        else
            ++selected;
        break;
    case scan::End:
    case scan::PgDn: selected = LastEntry(); break;
    default: Beep();
    }
}

// Rewrites the headline in brown, the mark of a menu left for another screen, and
// opens the selected entry's target. Returns true when the target is empty: the
// menu then ends with the entry's number.
bool OpenEntry(const String80& menuFile, int16_t selected) {
    MoveCursor(2, 2);
    SetForeground(kBrown);
    SetBackground(kLightGrey);
    WriteText(ConsoleOutput, Menu.headline);
    // A copy: the nested screen fills the menu tables with files of its own.
    String80 target = MenuEntryAt(selected).target;
    if (target.Empty()) return true;
    pc::NoteOpener(menuFile.View());
    if (target[0] == kTextMark) {
        ViewText(target);
    } else {
        int16_t unused = 0;
        RunMenu(target, unused);
    }
    return false;
}

// One pass: the file read and the menu drawn afresh, then keys until one ends
// the pass. Returns true when the menu is to be left, with its result.
bool RunPass(MenuCall& call, int16_t& result) {
    LoadMenu(call.fileName, call.x, call.y);
    KeepSelectionInRange(call.selected);
    DrawMenuFrame(call.x, call.y);
    for (;;) {
        DrawMenuEntries(call.x, call.y, call.selected);
        call.key = ReadKeyByte();
        if (call.key == kExtendedKey) {
            call.key = ReadKeyByte();
            MoveSelection(call.selected, call.key);
        } else if (call.key == kEnter) {
            // A menu without entries has nothing to open, and its slots hold
            // what earlier files left there.
            if (call.selected > Menu.entryCount) {
                Beep();
                continue;
            }
            if (OpenEntry(call.fileName, call.selected)) {
                result = call.selected;
                return true;
            }
            return false;
        }
        // An extended key whose scan code is 27 or 13 ends the pass too, after
        // its beep: 27 leaves the menu, 13 starts a new pass.
        if (call.key == kEsc) {
            result = -1;
            return true;
        }
        if (call.key == kEnter) return false;
    }
}

}  // namespace

void RunMenu(const String80& fileName, int16_t& result) {
    pc::StackFrame frame(kRunMenuFrameBytes);
    MenuCall call{};
    call.fileName = fileName;
    call.heapMark = pc::MarkHeap();
    call.snapshot = TakeSnapshotBlock();
    SaveScreen(*call.snapshot);
    GetCursor(call.cursor);
    call.selected = 1;

    int16_t outcome = -1;
    while (!RunPass(call, outcome)) {}

    RestoreScreen(*call.snapshot);
    SetCursor(call.cursor);
    pc::ReleaseHeap(call.heapMark);
    result = outcome;
}
