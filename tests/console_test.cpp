// The text console and the screen services on the headless PC.
#include <gtest/gtest.h>

#include "console/screen_services.h"
#include "console/text_console.h"
#include "pc/keyboard.h"
#include "pc/video.h"
#include "support/headless_pc.h"

namespace {

// A fresh PC with the console started: blank screen in 07h, whole-screen window.
struct ConsoleTest : ::testing::Test {
    HeadlessPc pc;
    // The member pc is built before this body runs, so StartConsole finds the fresh machine. The
    // framework makes a new fixture for each test, so no screen content passes between tests.
    ConsoleTest() { StartConsole(); }
};

TEST_F(ConsoleTest, SetWindowTakesOnlyRectanglesOnTheScreen) {
    struct WindowCase {
        const char* name;
        int left, top, right, bottom;
        bool taken;
    };
    // The limits are checked on the full int. Cut to a byte, 257 would become 1 and 266 would
    // become 10, and the last row would look like a good rectangle.
    const WindowCase cases[] = {
        {"the whole screen", 1, 1, 80, 25, true},
        {"one cell", 80, 25, 80, 25, true},
        {"left of 1", 0, 1, 10, 10, false},
        {"top of 0", 1, 0, 10, 10, false},
        {"right past 80", 1, 1, 81, 10, false},
        {"bottom past 25", 1, 1, 10, 26, false},
        {"left past right", 11, 1, 10, 10, false},
        {"top past bottom", 1, 11, 10, 10, false},
        {"negative", -5, -5, 10, 10, false},
        {"byte wrap-around is not taken", 1 + 256, 1, 10 + 256, 10, false},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same state, so a refused call has something to leave alone.
        // Window position 3,3 is screen column 5 + 3 - 1 = 7 and row 6 + 3 - 1 = 8.
        SetWindow(5, 6, 20, 12);
        MoveCursor(3, 3);
        SetWindow(c.left, c.top, c.right, c.bottom);
        if (c.taken) {
            EXPECT_EQ(Window.left, c.left);
            EXPECT_EQ(Window.bottom, c.bottom);
            // An accepted window also moves the cursor to its top-left cell, wherever it was
            // before.
            EXPECT_EQ(pc.CursorColumn(), c.left);
            EXPECT_EQ(pc.CursorRow(), c.top);
        } else {
            EXPECT_EQ(Window.left, 5);
            EXPECT_EQ(Window.right, 20);
            EXPECT_EQ(pc.CursorColumn(), 7);  // the cursor stays where it was
            EXPECT_EQ(pc.CursorRow(), 8);
        }
    }
}

TEST_F(ConsoleTest, MoveCursorIsWindowRelativeAndIgnoredOutside) {
    SetWindow(10, 5, 19, 9);  // 10 columns, 5 rows
    MoveCursor(2, 3);
    EXPECT_EQ(pc.CursorColumn(), 11);
    EXPECT_EQ(pc.CursorRow(), 7);
    // One step outside on each side of the 10 by 5 window, plus a negative column. The position is
    // refused as a whole: with 11,1 the good row is not taken either.
    for (auto [column, row] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 6}, {-1, 2}}) {
        MoveCursor(column, row);
        EXPECT_EQ(pc.CursorColumn(), 11);
        EXPECT_EQ(pc.CursorRow(), 7);
    }
    // The far corner still counts as inside: 10 + 10 - 1 = 19 and 5 + 5 - 1 = 9.
    MoveCursor(10, 5);
    EXPECT_EQ(pc.CursorColumn(), 19);
    EXPECT_EQ(pc.CursorRow(), 9);
}

TEST_F(ConsoleTest, ForegroundAndBackgroundFollowTheirBitRules) {
    struct AttributeCase {
        const char* name;
        uint8_t before;
        bool foreground;
        int colour;
        uint8_t after;
    };
    // The low four bits are the foreground, the next three the background and the top bit blink.
    // Foreground 15 + 128 on 0x17 keeps background 0x10, takes 143 & 15 = 15 and sets 0x80, giving
    // 0x9F. Background 9 on 0x0F keeps only 9 & 7 = 1, giving 0x1F.
    const AttributeCase cases[] = {
        {"foreground keeps the background", 0x4E, true, 1, 0x41},
        {"foreground clears blink", 0xCE, true, 2, 0x42},
        {"foreground 16 or more sets blink", 0x17, true, 15 + 128, 0x9F},
        {"foreground 16 is black, blinking", 0x17, true, 16, 0x90},
        {"foreground 31", 0x70, true, 31, 0xFF},
        {"background keeps foreground and blink", 0x8E, false, 4, 0xCE},
        {"background 15 is light grey", 0x00, false, 15, 0x70},
        {"background takes the low three bits", 0x0F, false, 9, 0x1F},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentAttribute = c.before;
        if (c.foreground)
            SetForeground(c.colour);
        else
            SetBackground(c.colour);
        EXPECT_EQ(CurrentAttribute, c.after);
    }
}

TEST_F(ConsoleTest, WritesWrapAtTheWindowEdgeAndScrollAtItsBottom) {
    SetWindow(1, 1, 80, 25);
    // The whole screen is first cleared in 0x1F, so cells outside the small window can later be
    // told from those it scrolled in.
    SetBackground(1);
    SetForeground(15);
    ClearWindow();
    WriteText(ConsoleOutput, "top");
    SetWindow(5, 2, 8, 3);  // four columns, two rows
    SetBackground(4);
    // Eight characters fill the 4 by 2 window exactly, so the scroll comes from filling the last
    // cell and not from a ninth character.
    WriteText(ConsoleOutput, "abcdefgh");
    // "abcd" filled row 2 and wrapped; "h" in the bottom-right cell scrolled the window.
    EXPECT_EQ(pc.CursorColumn(), 5);  // the last cell moved the cursor on, and scrolled
    EXPECT_EQ(pc.CursorRow(), 3);
    // "efgh" moved up to row 2; row 3 is blank in the current attribute, red.
    EXPECT_EQ(pc.Text(2, 4, 3, 9), (Rows{" efgh ", "      "}));
    // Text and Colours take row before column, unlike SetWindow. Columns 4 and 9 lie just outside
    // the window and keep 0x1F; columns 5 to 8 are the scrolled-in row in 0x4F.
    EXPECT_EQ(pc.Colours(3, 4, 3, 9, {{0x1F, 'b'}, {0x4F, 'r'}}), Rows{"brrrrb"});
    EXPECT_EQ(pc.Text(1, 1, 1, 3), Rows{"top"});  // outside the window nothing moves
}

TEST_F(ConsoleTest, WritingTheBottomRightCellOfTheScreenScrollsIt) {
    MoveCursor(1, 1);
    WriteText(ConsoleOutput, "first");
    MoveCursor(80, 25);
    WriteChar(ConsoleOutput, 'z');
    // The character was written on row 25 and is found on row 24, so it was stored before the
    // scroll.
    EXPECT_EQ(pc.Text(24, 80, 24, 80), Rows{"z"});
    EXPECT_EQ(pc.Text(25, 1, 25, 80), Rows{std::string(80, ' ')});
    EXPECT_EQ(pc.Text(1, 1, 1, 5), Rows{"     "});  // "first" scrolled off the top
    EXPECT_EQ(pc.CursorColumn(), 1);
    EXPECT_EQ(pc.CursorRow(), 25);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
    SetWindow(11, 3, 30, 6);
    MoveCursor(5, 1);
    int beeps = pc.Beeps();
    WriteChar(ConsoleOutput, 7);  // the speaker, no move
    EXPECT_EQ(pc.Beeps(), beeps + 1);
    EXPECT_EQ(pc.CursorColumn(), 15);
    WriteText(ConsoleOutput, "\b\b");  // left, erasing nothing
    EXPECT_EQ(pc.CursorColumn(), 13);
    // Only the first two of these five can move, from column 13 to 11; the other three stop at the
    // window's edge and do not go up a row.
    for (int i = 0; i < 5; ++i) WriteChar(ConsoleOutput, 8);
    EXPECT_EQ(pc.CursorColumn(), 11);  // not past the window's first column
    WriteText(ConsoleOutput, "ab\r");
    EXPECT_EQ(pc.CursorColumn(), 11);
    WriteChar(ConsoleOutput, 10);  // down a row, same column
    EXPECT_EQ(pc.CursorRow(), 4);
    EXPECT_EQ(pc.CursorColumn(), 11);
    // Window row 4 is screen row 3 + 4 - 1 = 6, the bottom of the window, so the line end has no
    // row left to move to.
    MoveCursor(4, 4);
    WriteLineEnd(ConsoleOutput);  // on the bottom row: scrolls, first column
    EXPECT_EQ(pc.CursorRow(), 6);
    EXPECT_EQ(pc.CursorColumn(), 11);
    EXPECT_EQ(pc.Text(3, 11, 3, 12), Rows{"  "});  // "ab" on the top row scrolled away
}

TEST_F(ConsoleTest, ClearsInsertsAndDeletesStayInTheWindow) {
    // Each row is filled with its own digit, so the expected texts show where a row came from.
    // Columns 1, 2, 11 and 12 stay outside the window set below and must keep their digits.
    for (int row = 1; row <= 6; ++row) {
        MoveCursor(1, row);
        WriteText(ConsoleOutput, std::string(12, static_cast<char>('0' + row)));
    }
    SetWindow(3, 2, 10, 5);
    CurrentAttribute = 0x4E;
    MoveCursor(1, 2);  // screen row 3
    // Rows 3 and 4 move down inside the window, and the window's part of row 5 is pushed out and
    // lost: the 5s do not come back with the deletes below.
    InsertLine();
    EXPECT_EQ(pc.Text(1, 1, 6, 12), (Rows{"111111111111", "222222222222", "33        33",
                                          "443333333344", "554444444455", "666666666666"}));
    EXPECT_EQ(pc.Colours(3, 2, 3, 11, {{0x07, '.'}, {0x4E, 'r'}}), Rows{".rrrrrrrr."});
    EXPECT_EQ(pc.CursorRow(), 3);  // the cursor stays
    // The first delete takes out the blank row just inserted, the second the 3s. The 4s end on row
    // 3, and blanks come in at the window's bottom, not from row 6.
    DeleteLine();
    DeleteLine();
    EXPECT_EQ(pc.Text(2, 1, 6, 12), (Rows{"222222222222", "334444444433", "44        44",
                                          "55        55", "666666666666"}));
    // Window column 5 is screen column 7, so the clear covers columns 7 to 10 and stops at the
    // window's right edge.
    MoveCursor(5, 1);
    ClearToLineEnd();
    EXPECT_EQ(pc.Text(2, 1, 2, 12), Rows{"222222    22"});
    EXPECT_EQ(pc.CursorColumn(), 7);
    ClearWindow();
    EXPECT_EQ(pc.Text(1, 1, 6, 12), (Rows{"111111111111", "22        22", "33        33",
                                          "44        44", "55        55", "666666666666"}));
    EXPECT_EQ(pc.CursorColumn(), 3);
    EXPECT_EQ(pc.CursorRow(), 2);
}

TEST_F(ConsoleTest, StartUpNormalisesTheVideoMode) {
    // Modes 0, 2, 3 and 7 are kept; the other two tried, 4 and 0x13, are switched to 3.
    for (auto [before, after] : {std::pair{0, 0}, {2, 2}, {3, 3}, {4, 3}, {7, 7}, {0x13, 3}}) {
        pc::Video().mode = static_cast<uint8_t>(before);
        StartConsole();
        EXPECT_EQ(pc::VideoMode(), after) << "mode " << before;
    }
}

TEST_F(ConsoleTest, CtrlBreakIsActedOnAtTheNextKeyRead) {
    MoveCursor(1, 3);
    WriteText(ConsoleOutput, "typed");
    pc.Keys({Key::Byte('a'), Key::Break(), Key::Byte('b')});
    // A break ends the program inside ReadKeyByte, so the code under test goes through Run, which
    // returns the exit code and report. The failure line after the second read is reached only if
    // that read comes back.
    RunResult result = pc.Run([] {
        EXPECT_EQ(ReadKeyByte(), 'a');
        ReadKeyByte();
        ADD_FAILURE() << "the key read after a break returned";
    });
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.report, "^C\r\n");
    EXPECT_EQ(pc.Text(3, 1, 3, 7), Rows{"typed^C"});
    EXPECT_EQ(pc.CursorRow(), 4);
    EXPECT_EQ(pc.CursorColumn(), 1);
}

TEST_F(ConsoleTest, CtrlBreakIsActedOnAtTheNextConsoleWriteAndDropsWaitingKeys) {
    pc.Keys({Key::Byte('a')});
    RunResult result = pc.Run([] {
        // One byte is left waiting and the break flag is set by hand, so the write is the first
        // call that can notice the break. It must both end the program and empty the waiting byte.
        pc::PushKeyByte('x');
        pc::breakPending = 1;
        WriteChar(ConsoleOutput, 'w');
    });
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(pc.Text(1, 1, 1, 3), Rows{"^C "});  // the write itself never happened
    EXPECT_FALSE(pc::KeyWaiting());
}

TEST_F(ConsoleTest, ExtendedKeysComeAsZeroThenTheScanCode) {
    pc.Keys({Key::Extended(72), Key::Byte(13)});
    pc.Run([] {
        EXPECT_EQ(ReadKeyByte(), 0);
        EXPECT_EQ(ReadKeyByte(), 72);
        EXPECT_EQ(ReadKeyByte(), 13);
    });
    // Three reads but two waits: the first read of the extended key leaves its scan code behind
    // for the next. A caller that gets 0 must read once more, or it will take the scan code for a
    // key.
    EXPECT_EQ(pc.KeyWaits(), 2);  // the scan code was waiting already
}

TEST_F(ConsoleTest, ChannelsReportWritesAndClosesWhenNotOpen) {
    OutputChannel channel;
    AttachConsole(channel);
    // Attaching a channel does not open it. Each failing call ends its program with its own exit
    // code, so each needs a Run of its own; after OpenForWriting the same channel writes directly.
    EXPECT_EQ(pc.Run([&] { WriteChar(channel, 'x'); }).exitCode, 105);
    EXPECT_EQ(pc.Run([&] { CloseChannel(channel); }).exitCode, 103);
    OpenForWriting(channel);
    WriteText(channel, "ok");
    EXPECT_EQ(pc.Text(1, 1, 1, 2), Rows{"ok"});
}

TEST_F(ConsoleTest, ShadowCellIsDarkShadeBlackOnBlueAndKeepsTheAttribute) {
    SetWindow(1, 1, 10, 3);
    MoveCursor(3, 1);
    SetBackground(4);
    // 30 sets blink and foreground 14 over background 4, which gives 0xCE. ShadowCell must draw in
    // 0x10 and then put this value back.
    SetForeground(14 + 16);  // blinking yellow on red: none of it reaches the shadow
    ShadowCell();
    EXPECT_EQ(pc.Text(1, 1, 1, 5), Rows{"  ▓  "});
    EXPECT_EQ(pc.Colours(1, 1, 1, 5, {{0x07, '.'}, {0x10, 's'}}), Rows{"..s.."});
    EXPECT_EQ(CurrentAttribute, 0xCE);
    EXPECT_EQ(pc.CursorColumn(), 4);
    MoveCursor(10, 1);  // the window's last column: the cursor wraps
    ShadowCell();
    EXPECT_EQ(pc.CursorColumn(), 1);
    EXPECT_EQ(pc.CursorRow(), 2);
    // The shade is drawn on row 3 and then scrolls up to row 2, while the two drawn on row 1 leave
    // the window at the top.
    MoveCursor(10, 3);  // the bottom-right cell: the window scrolls
    ShadowCell();
    EXPECT_EQ(pc.Text(1, 1, 3, 10), (Rows{"          ", "         ▓", "          "}));
    EXPECT_EQ(pc.CursorRow(), 3);
}

TEST_F(ConsoleTest, PlaceCursorClampsTheRowOnly) {
    SetWindow(5, 5, 10, 10);  // screen coordinates, not the window's
    struct PlaceCase {
        int16_t column, row;
        int screenColumn, screenRow;
    };
    // The row is limited as a signed number: -300 gives 1, where its low byte, 212, would have
    // given 25. The columns here are all within 1 to 80, which leaves that range to the caller.
    const PlaceCase cases[] = {
        {80, 0, 80, 1}, {1, 30, 1, 25}, {80, 12, 80, 12}, {1, -300, 1, 1}, {40, 25, 40, 25},
    };
    for (const PlaceCase& c : cases) {
        PlaceCursor(c.column, c.row);
        EXPECT_EQ(pc.CursorColumn(), c.screenColumn);
        EXPECT_EQ(pc.CursorRow(), c.screenRow);
    }
}

TEST_F(ConsoleTest, PutCharAtCursorFillsTheCellWithoutMovingOrScrolling) {
    MoveCursor(1, 1);
    WriteText(ConsoleOutput, "first");
    SetBackground(7);
    SetForeground(4);
    MoveCursor(80, 25);  // where a console write would scroll the screen
    // Unlike WriteChar, this stores the character and attribute without advancing, so the
    // bottom-right cell can be filled while row 1 stays in place. The attribute is background 7
    // and foreground 4, 0x74.
    PutCharAtCursor('z');
    EXPECT_EQ(pc.CharAt(80, 25), 'z');
    EXPECT_EQ(pc.AttributeAt(80, 25), 0x74);
    EXPECT_EQ(pc.Text(1, 1, 1, 5), Rows{"first"});
    EXPECT_EQ(pc.CursorColumn(), 80);
    EXPECT_EQ(pc.CursorRow(), 25);
    MoveCursor(3, 3);
    PutCharAtCursor(7);  // a glyph, not the speaker
    EXPECT_EQ(pc.CharAt(3, 3), 7);
    EXPECT_EQ(pc.Beeps(), 0);
    EXPECT_EQ(pc.CursorColumn(), 3);
}

TEST_F(ConsoleTest, BeepSoundsWithoutTouchingScreenOrCursor) {
    MoveCursor(7, 7);
    pc::ScreenPicture before = pc::TakePicture(0);
    Beep();
    EXPECT_EQ(pc.Beeps(), 1);
    EXPECT_EQ(pc::TakePicture(0).cells, before.cells);
    EXPECT_EQ(pc.CursorColumn(), 7);
}

// Fills the first 4096 bytes of the page with a pattern no screen would have.
void FillPattern(uint8_t* memory, uint8_t seed) {
    // The value is cut to a byte. Since 7 is odd, the pattern repeats only after 256 bytes, so a
    // copy shifted by less than that would not match.
    for (int i = 0; i < pc::kVideoPageBytes; ++i) memory[i] = static_cast<uint8_t>(i * 7 + seed);
}

TEST_F(ConsoleTest, SnapshotsRoundTripOnBothSegments) {
    for (uint8_t mode : {uint8_t(3), uint8_t(7)}) {
        SCOPED_TRACE(mode);
        pc::Video().mode = mode;
        uint8_t* shown = pc::TextVideoMemory();
        // The page the mode does not show: mode 7 shows the monochrome page, so its other page is
        // the colour one. It gets its own seed so that a save or restore on the wrong page is
        // noticed.
        uint8_t* other = mode == 7 ? pc::Video().colourPage.data() : pc::Video().monoPage.data();
        FillPattern(shown, 1);
        FillPattern(other, 99);
        ScreenSnapshot snapshot;
        SaveScreen(snapshot);
        // The 80 by 25 cells take 4000 bytes, so 3999 is the last visible one; 4000 and 4095 show
        // that the unseen end of the page is saved too.
        for (int i : {0, 1, 3999, 4000, 4095}) EXPECT_EQ(snapshot.bytes[i], shown[i]);
        EXPECT_EQ(snapshot.bytes[4095] & 0xFF00, 0);
        SetWindow(1, 1, 80, 25);
        ClearWindow();
        // The page is overwritten with a seed that matches the saved pattern nowhere, so each byte
        // has to come from the snapshot, including those past the window that ClearWindow reaches.
        FillPattern(shown, 50);
        RestoreScreen(snapshot);
        for (int i = 0; i < pc::kVideoPageBytes; ++i) {
            // ASSERT stops at the first wrong byte, where EXPECT could report thousands.
            ASSERT_EQ(shown[i], static_cast<uint8_t>(i * 7 + 1)) << i;
            ASSERT_EQ(other[i], static_cast<uint8_t>(i * 7 + 99)) << i;
        }
    }
}

TEST_F(ConsoleTest, RestoreScreenLeavesTheCursorAtTheWindowTopLeft) {
    MoveCursor(30, 20);
    ScreenSnapshot snapshot;
    SaveScreen(snapshot);
    CursorWord saved = 0;
    GetCursor(saved);
    // The word holds the row in its high byte and the column in its low byte, both counted from 0:
    // row 20, column 30 is 19 * 256 + 29 = 4893.
    EXPECT_EQ(saved, (19 << 8) | 29);
    SetWindow(40, 10, 60, 15);
    CurrentAttribute = 0x4F;
    RestoreScreen(snapshot);
    EXPECT_EQ(pc.CursorColumn(), 40);
    EXPECT_EQ(pc.CursorRow(), 10);
    // The cleared window does not remain: the whole page is the snapshot again.
    EXPECT_EQ(pc.AttributeAt(45, 12), 0x07);
    // The snapshot does not bring the cursor back, so a caller reads it with GetCursor before and
    // sets it after RestoreScreen; the other order would lose it. Column 30 is outside the window
    // of 40 to 60, so SetCursor works in screen positions.
    SetCursor(saved);
    EXPECT_EQ(pc.CursorColumn(), 30);
    EXPECT_EQ(pc.CursorRow(), 20);
}

}  // namespace
