// The menu loop on the headless PC: the navigation keys and their beeps, the
// results, sub-menus by nesting with the opener read again, files changed while
// a nested menu is open, and the ends that halt the program.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/program.h"
#include "console/screen_services.h"
#include "console/text_console.h"
#include "menu/menu_loop.h"
#include "pc/backend.h"
#include "pc/heap.h"
#include "pc/video.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"

namespace {

// '.' the screen beneath, 'b' brown on grey, 'k' black on grey, 'r' grey on red,
// 's' shadow.
const std::map<uint8_t, char> kLegend = {
    {0x1F, '.'}, {0x76, 'b'}, {0x70, 'k'}, {0x47, 'r'}, {0x10, 's'}};

void FillScreen(uint8_t c, uint8_t attribute) {
    uint8_t* memory = pc::TextVideoMemory();
    for (int cell = 0; cell < 2000; ++cell) {
        memory[cell * 2] = c;
        memory[cell * 2 + 1] = attribute;
    }
}

// The user at the keyboard between two keys: runs an action just before each
// key wait, such as changing a file or choosing the next key by the screen.
class BetweenKeys final : public pc::Backend {
public:
    BetweenKeys(HeadlessPc& machine, std::function<void(int wait)> action)
        : machine_(machine), action_(std::move(action)) {
        pc::InstallBackend(this);
    }
    ~BetweenKeys() override { pc::InstallBackend(&machine_.Backend()); }
    void Present() override { machine_.Backend().Present(); }
    void WaitForKeys() override {
        action_(++waits_);
        machine_.Backend().WaitForKeys();
    }
    void SoundSpeaker() override { machine_.Backend().SoundSpeaker(); }

private:
    HeadlessPc& machine_;
    std::function<void(int)> action_;
    int waits_ = 0;
};

std::string RowText(const pc::ScreenPicture& picture, int row, int left, int right) {
    return PictureText(picture, row, left, row, right)[0];
}

// Colour letters of one row of a picture.
std::string RowColours(const pc::ScreenPicture& picture, int row, int left, int right) {
    std::string letters;
    for (int column = left; column <= right; ++column) {
        auto found = kLegend.find(picture.cells[((row - 1) * 80 + column - 1) * 2 + 1]);
        letters += found == kLegend.end() ? '?' : found->second;
    }
    return letters;
}

int PictureCursorColumn(const pc::ScreenPicture& picture) { return (picture.cursorDx & 0xFF) + 1; }
int PictureCursorRow(const pc::ScreenPicture& picture) { return (picture.cursorDx >> 8) + 1; }

struct MenuLoopTest : ::testing::Test {
    DiskFolder disk;
    HeadlessPc pc{{.currentDirectory = disk.Path()}};
    int16_t result = 99;

    MenuLoopTest() {
        StartConsole();
        FillScreen(250, 0x1F);
    }
    RunResult Run(const std::string& file) {
        return pc.Run([&] { RunMenu(String80(file), result); });
    }
    const pc::ScreenPicture& Picture(size_t index) const { return pc.Pictures().at(index); }
};

const char kNavigationMenu[] =
    "HEADLINE \"Three\"\n"
    "SELECTION one\n"
    "SELECTION two\n"
    "SELECTION three\n"
    "POSITION 10 5\n";

TEST(MenuKeys, FollowTheNavigationTable) {
    struct KeyCase {
        const char* name;
        std::vector<Key> keys;  // Enter or Esc follows where the case does not end itself
        int16_t result;
        int beeps;
    };
    const Key kLeft = Key::Extended(75), kRight = Key::Extended(77), kIns = Key::Extended(82),
              kDel = Key::Extended(83), kShiftTab = Key::Extended(15);
    const KeyCase cases[] = {
        {"Enter chooses the first entry", {kEnterKey}, 1, 0},
        {"Down moves to the next entry", {kDownKey, kEnterKey}, 2, 0},
        {"Up on the first entry beeps and stays", {kUpKey, kEnterKey}, 1, 1},
        {"Down on the last entry beeps and stays", {kDownKey, kDownKey, kDownKey, kEnterKey}, 3, 1},
        {"Up from the last entry", {kEndKey, kUpKey, kEnterKey}, 2, 0},
        {"End goes to the last entry", {kEndKey, kEnterKey}, 3, 0},
        {"PgDn goes to the last entry", {kPgDnKey, kEnterKey}, 3, 0},
        {"End and PgDn on the last entry do not beep",
         {kEndKey, kEndKey, kPgDnKey, kEnterKey},
         3,
         0},
        {"Home goes to the first entry", {kEndKey, kHomeKey, kEnterKey}, 1, 0},
        {"PgUp goes to the first entry", {kDownKey, kPgUpKey, kEnterKey}, 1, 0},
        {"Home and PgUp on the first entry do not beep", {kHomeKey, kPgUpKey, kEnterKey}, 1, 0},
        {"the selection does not wrap round",
         {kUpKey, kUpKey, kEndKey, kDownKey, kDownKey, kEnterKey},
         3,
         4},
        {"other extended keys beep and change nothing",
         {kDownKey, kF1Key, kLeft, kRight, kIns, kDel, kShiftTab, kEnterKey},
         2,
         6},
        {"plain keys do nothing",
         {kDownKey, Key::Byte('x'), Key::Byte(' '), Key::Byte(9), Key::Byte(8), Key::Byte(255),
          kEnterKey},
         2,
         0},
        {"Esc leaves with -1", {kDownKey, kEscKey}, -1, 0},
        {"extended 27 beeps and leaves with -1", {kDownKey, Key::Extended(27)}, -1, 1},
        {"extended 13 beeps and starts a new pass, S kept",
         {kDownKey, Key::Extended(13), kEnterKey},
         2,
         1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder disk;
        disk.WriteLines("nav.mnu", kNavigationMenu);
        HeadlessPc pc({.currentDirectory = disk.Path()});
        StartConsole();
        pc.Keys(c.keys);
        int16_t result = 99;
        RunResult run = pc.Run([&] { RunMenu("nav.mnu", result); });
        EXPECT_FALSE(run.halted) << run.report;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(pc.Beeps(), c.beeps);
        EXPECT_EQ(pc.Backend().KeysLeft(), 0);
    }
}

TEST_F(MenuLoopTest, EachKeyRedrawsTheEntriesWithTheCursorOnTheSelection) {
    disk.WriteLines("nav.mnu", kNavigationMenu);
    pc.Keys({kDownKey, kDownKey, kEnterKey});
    Run("nav.mnu");
    ASSERT_EQ(pc.Pictures().size(), 3u);
    for (int16_t s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        const pc::ScreenPicture& picture = Picture(s - 1);
        for (int16_t row = 1; row <= 3; ++row)
            EXPECT_EQ(RowColours(picture, 7 + row, 11, 15), std::string(5, row == s ? 'k' : 'r'));
        EXPECT_EQ(PictureCursorColumn(picture), 11);
        EXPECT_EQ(PictureCursorRow(picture), 7 + s);
    }
}

TEST_F(MenuLoopTest, ASelectionKeyChangesOnlyTheEntryRows) {
    disk.WriteLines("nav.mnu", std::string(kNavigationMenu) + "STATUS \"[Esc] leaves\"\n");
    pc.Keys({kDownKey, kEscKey});
    Run("nav.mnu");
    ASSERT_EQ(pc.Pictures().size(), 2u);
    const auto& before = Picture(0).cells;
    const auto& after = Picture(1).cells;
    int changed = 0;
    for (int cell = 0; cell < 2000; ++cell) {
        if (before[cell * 2] == after[cell * 2] && before[cell * 2 + 1] == after[cell * 2 + 1])
            continue;
        ++changed;
        int column = cell % 80 + 1, row = cell / 80 + 1;
        EXPECT_TRUE(row >= 8 && row <= 9 && column >= 11 && column <= 15)
            << "column " << column << ", row " << row;
    }
    EXPECT_EQ(changed, 10);  // the labels of entries 1 and 2
}

TEST_F(MenuLoopTest, LeavingPutsBackScreenCursorAndHeap) {
    disk.WriteLines("nav.mnu", kNavigationMenu);
    SetCursor(0x0B27);  // row 12, column 40
    const Rows screen = pc.Text(1, 1, 25, 80);
    const Rows colours = pc.Colours(1, 1, 25, 80, kLegend);
    const size_t heapUsed = pc::HeapBytesUsed();
    for (const Key& leave : {kEscKey, kEnterKey}) {
        pc.Keys({kDownKey, leave});
        RunResult run = Run("nav.mnu");
        EXPECT_FALSE(run.halted);
        EXPECT_EQ(pc.Text(1, 1, 25, 80), screen);
        EXPECT_EQ(pc.Colours(1, 1, 25, 80, kLegend), colours);
        EXPECT_EQ(pc.CursorColumn(), 40);
        EXPECT_EQ(pc.CursorRow(), 12);
        EXPECT_EQ(pc::HeapBytesUsed(), heapUsed);
    }
    EXPECT_EQ(result, 2);
}

// The main menu's entry 2 opens a sub-menu placed beside it; the sub-menu's
// entry 2 has an empty target.
void WriteMenuAndSubMenu(const DiskFolder& disk) {
    disk.WriteLines("main.mnu",
                    "HEADLINE \"Main menu\"\n"
                    "STATUS \"main status\"\n"
                    "SELECTION \"Quit\"\n"
                    "SELECTION \"Open the sub-menu\" sub.mnu\n"
                    "SELECTION \"Also quit\"\n"
                    "POSITION 5 3\n");
    disk.WriteLines("sub.mnu",
                    "HEADLINE \"Sub\"\n"
                    "STATUS \"sub status\"\n"
                    "SELECTION \"Back one\"\n"
                    "SELECTION \"Back two\"\n"
                    "SELECTION \"Back three\" gone.mnu\n"
                    "POSITION 40 12\n");
}

TEST_F(MenuLoopTest, ASubMenuReturnsToItsOpenerReadAgainWithItsSelection) {
    WriteMenuAndSubMenu(disk);
    const size_t heapUsed = pc::HeapBytesUsed();
    // Open the sub-menu from entry 2, leave it through its entry 2 (an empty
    // target), then open it again and leave it with Esc.
    pc.Keys({kDownKey, kEnterKey, kDownKey, kEnterKey, kEnterKey, kEscKey, kEscKey});
    RunResult run = Run("main.mnu");
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, -1);  // the sub-menu's entry 2 did not end the main menu
    ASSERT_EQ(pc.Pictures().size(), 7u);

    // The sub-menu over the main menu, whose headline is brown beneath it.
    const pc::ScreenPicture& inSub = Picture(2);
    EXPECT_EQ(RowText(inSub, 12, 40, 49), "╔═════════");
    EXPECT_EQ(RowText(inSub, 13, 41, 48), "Sub     ");
    EXPECT_EQ(RowText(inSub, 25, 1, 10), "sub status");
    EXPECT_EQ(RowText(inSub, 4, 6, 14), "Main menu");
    EXPECT_EQ(RowColours(inSub, 4, 6, 22), std::string(17, 'b'));
    EXPECT_EQ(PictureCursorColumn(inSub), 41);
    EXPECT_EQ(PictureCursorRow(inSub), 15);

    // Back in the main menu: its own file read again, entry 2 still selected,
    // the headline black again, and the sub-menu's cells put back.
    for (size_t index : {size_t{4}, size_t{6}}) {
        SCOPED_TRACE(index);
        const pc::ScreenPicture& back = Picture(index);
        EXPECT_EQ(RowText(back, 25, 1, 11), "main status");
        EXPECT_EQ(RowColours(back, 4, 6, 22), std::string(17, 'k'));
        EXPECT_EQ(RowText(back, 6, 6, 22), "Quit             ");
        EXPECT_EQ(RowText(back, 7, 6, 22), "Open the sub-menu");
        EXPECT_EQ(RowColours(back, 7, 6, 22), std::string(17, 'k'));
        EXPECT_EQ(RowColours(back, 6, 6, 22), std::string(17, 'r'));
        EXPECT_EQ(PictureCursorColumn(back), 6);
        EXPECT_EQ(PictureCursorRow(back), 7);
        EXPECT_EQ(RowColours(back, 12, 40, 60), std::string(21, '.'));
        EXPECT_EQ(RowText(back, 13, 41, 43), "···");
    }
    EXPECT_EQ(pc::HeapBytesUsed(), heapUsed);
}

TEST_F(MenuLoopTest, AMenuFileChangedWhileASubMenuIsOpenShowsItsNewContents) {
    WriteMenuAndSubMenu(disk);
    BetweenKeys user(pc, [&](int wait) {
        if (wait == 3)  // the sub-menu is on the screen
            disk.WriteLines("main.mnu",
                            "HEADLINE \"Changed\"\n"
                            "SELECTION \"New one\"\n"
                            "SELECTION \"New two\" sub.mnu\n"
                            "SELECTION \"New three\"\n"
                            "SELECTION \"New four\"\n"
                            "POSITION 20 6\n");
    });
    pc.Keys({kDownKey, kEnterKey, kEscKey, kDownKey, kEnterKey});
    RunResult run = Run("main.mnu");
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, 3);  // the selection moved on from entry 2 in the new file
    ASSERT_EQ(pc.Pictures().size(), 5u);
    const pc::ScreenPicture& back = Picture(3);
    EXPECT_EQ(RowText(back, 7, 21, 29), "Changed  ");
    EXPECT_EQ(RowText(back, 12, 21, 29), "New four ");
    EXPECT_EQ(RowColours(back, 10, 21, 29), std::string(9, 'k'));  // entry 2 still selected
    EXPECT_EQ(RowText(back, 25, 1, 11), "           ");            // the new file has no status
}

// Extended 13 ends the pass as Enter on an entry with a target does: the next
// pass reads the file again, so a file changed before that key shows its new
// contents, with the selection kept.
TEST_F(MenuLoopTest, ExtendedScanCode13ReadsTheFileAgain) {
    disk.WriteLines("nav.mnu", kNavigationMenu);
    BetweenKeys user(pc, [&](int wait) {
        if (wait == 2)  // entry 2 selected, extended 13 next
            disk.WriteLines("nav.mnu",
                            "HEADLINE \"Again\"\nSELECTION uno\nSELECTION dos\nSELECTION tres\n"
                            "POSITION 10 5\n");
    });
    pc.Keys({kDownKey, Key::Extended(13), kEnterKey});
    RunResult run = Run("nav.mnu");
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, 2);
    EXPECT_EQ(pc.Beeps(), 1);
    ASSERT_EQ(pc.Pictures().size(), 3u);
    EXPECT_EQ(RowText(Picture(1), 6, 11, 15), "Three");
    const pc::ScreenPicture& again = Picture(2);  // before the Enter
    EXPECT_EQ(RowText(again, 6, 11, 15), "Again");
    EXPECT_EQ((PictureText(again, 8, 11, 10, 15)), (Rows{"uno  ", "dos  ", "tres "}));
    EXPECT_EQ(RowColours(again, 9, 11, 15), "kkkkk");  // entry 2 still selected
    EXPECT_EQ(PictureCursorRow(again), 9);
}

TEST_F(MenuLoopTest, AFileReadAgainWithFewerEntriesMovesTheSelectionOntoThem) {
    WriteMenuAndSubMenu(disk);
    disk.WriteLines("main.mnu",
                    "HEADLINE \"Main menu\"\n"
                    "SELECTION \"Quit\"\n"
                    "SELECTION \"Quit too\"\n"
                    "SELECTION \"Open the sub-menu\" sub.mnu\n"
                    "POSITION 5 3\n");
    BetweenKeys user(pc, [&](int wait) {
        if (wait == 3) disk.WriteLines("main.mnu", "SELECTION Only\nPOSITION 5 3\n");
    });
    // Entry 3 opens the sub-menu, whose own entry 3 names a missing file; after
    // the sub-menu the main menu has one entry, and Enter must choose that one.
    pc.Keys({kEndKey, kEnterKey, kEscKey, kEnterKey});
    RunResult run = Run("main.mnu");
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, 1);
    ASSERT_EQ(pc.Pictures().size(), 4u);
    const pc::ScreenPicture& back = Picture(3);
    EXPECT_EQ(RowText(back, 6, 6, 9), "Only");
    EXPECT_EQ(RowColours(back, 6, 6, 9), "kkkk");
    EXPECT_EQ(PictureCursorColumn(back), 6);
    EXPECT_EQ(PictureCursorRow(back), 6);
}

TEST_F(MenuLoopTest, AMenuWithoutEntriesNeverOpensWhatEarlierFilesLeft) {
    // The first menu fills slots 1 to 3 with targets that name missing files.
    disk.WriteLines("full.mnu",
                    "SELECTION a stale1.mnu\nSELECTION b stale2.mnu\nSELECTION c stale3.mnu\n");
    disk.WriteLines("empty.mnu", "HEADLINE \"Nothing here\"\nPOSITION 10 5\n");
    pc.Keys({kEscKey, kEnterKey, kDownKey, kDownKey, kEnterKey, kEndKey, kEnterKey, kPgDnKey,
             kUpKey, kHomeKey, kEnterKey, kEscKey});
    RunResult run = pc.Run([&] {
        RunMenu("full.mnu", result);
        RunMenu("empty.mnu", result);
    });
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(pc.Beeps(), 7);  // each Enter, each Down, the Up
    // Enter opened nothing, so the headline never turned brown.
    EXPECT_EQ(RowColours(pc.Pictures().back(), 6, 11, 22), std::string(12, 'k'));
}

TEST_F(MenuLoopTest, ATextEntryOpensTheViewerAndTheMenuIsReadAgainAfterIt) {
    disk.WriteLines("texts.mnu",
                    "HEADLINE Texts\nSELECTION Quit\nSELECTION Read !read.txt\nPOSITION 10 5\n");
    disk.WriteLines("!read.txt", "A line to read.\n");
    BetweenKeys user(pc, [&](int wait) {
        if (wait == 3)  // the viewer is on the screen
            disk.WriteLines("texts.mnu",
                            "HEADLINE Later\nSELECTION Quit\nSELECTION Again !read.txt\n"
                            "POSITION 10 5\n");
    });
    pc.Keys({kDownKey, kEnterKey, kEscKey, kUpKey, kEnterKey});
    RunResult run = Run("texts.mnu");
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, 1);
    ASSERT_EQ(pc.Pictures().size(), 5u);
    EXPECT_EQ(RowText(Picture(2), 1, 1, 15), "A line to read.");
    const pc::ScreenPicture& back = Picture(3);
    EXPECT_EQ(RowText(back, 6, 11, 15), "Later");
    EXPECT_EQ(RowText(back, 9, 11, 15), "Again");
    EXPECT_EQ(RowColours(back, 9, 11, 15), "kkkkk");  // entry 2 still selected
}

TEST_F(MenuLoopTest, AMissingFileNamedByAnEntryEndsTheProgramWithError2) {
    for (const char* target : {"nothere.mnu", "!nothere.txt"}) {
        SCOPED_TRACE(target);
        disk.WriteLines("broken.mnu", std::string("SELECTION \"Nowhere\" ") + target + "\n");
        pc.Keys({kEnterKey});
        RunResult run = Run("broken.mnu");
        EXPECT_TRUE(run.halted);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.report.rfind("Runtime error 002 at ", 0), 0u) << run.report;
    }
}

TEST_F(MenuLoopTest, AMissingMenuFileEndsTheProgramBeforeAnythingIsDrawn) {
    const Rows screen = pc.Text(1, 1, 25, 80);
    const Rows colours = pc.Colours(1, 1, 25, 80, kLegend);
    RunResult run = Run("absent.mnu");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(pc.Text(1, 1, 25, 80), screen);
    EXPECT_EQ(pc.Colours(1, 1, 25, 80, kLegend), colours);
}

void WriteMenusNamingEachOther(const DiskFolder& disk) {
    disk.WriteLines("a.mnu", "STATUS \"in a\"\nSELECTION \"to b\" b.mnu\nPOSITION 5 5\n");
    disk.WriteLines("b.mnu", "STATUS \"in b\"\nSELECTION \"to a\" a.mnu\nPOSITION 30 10\n");
}

TEST_F(MenuLoopTest, MenusNamingEachOtherNestAndWalkBackInReverse) {
    WriteMenusNamingEachOther(disk);
    const size_t heapUsed = pc::HeapBytesUsed();
    const Rows screen = pc.Text(1, 1, 25, 80);
    pc.Keys({kEnterKey, kEnterKey, kEnterKey, kEscKey, kEscKey, kEscKey, kEscKey});
    RunResult run = Run("a.mnu");
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, -1);
    const char* seen[] = {"in a", "in b", "in a", "in b", "in a", "in b", "in a"};
    ASSERT_EQ(pc.Pictures().size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(RowText(Picture(i), 25, 1, 4), seen[i]) << i;
    EXPECT_EQ(pc.Text(1, 1, 25, 80), screen);
    EXPECT_EQ(pc::HeapBytesUsed(), heapUsed);
}

TEST(MenuNesting, EndlessNestingEndsWithARunTimeError) {
    struct DepthCase {
        const char* name;
        size_t heapBytes;
        int exitCode;
    };
    const DepthCase cases[] = {
        {"the stack runs out first with the whole heap", pc::kHeapBytes, 202},
        {"a small heap runs out first", 10 * 8192, 203},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder disk;
        WriteMenusNamingEachOther(disk);
        HeadlessPc pc({.heapBytes = c.heapBytes, .currentDirectory = disk.Path()});
        StartConsole();
        pc.Keys(std::vector<Key>(200, kEnterKey));
        int16_t result = 99;
        RunResult run = pc.Run([&] { RunMenu("a.mnu", result); });
        EXPECT_TRUE(run.halted);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.report.rfind("Runtime error " + std::to_string(c.exitCode) + " at ", 0), 0u)
            << run.report;
        EXPECT_GT(pc.KeyWaits(), 8);
    }
}

TEST(MenuPosition, BoxesOffTheScreenOrPastTheByteRangeNeverBreakTheMenu) {
    const char* positions[] = {"257 5", "5 261",         "-1 -1",       "0 0",
                               "70 20", "-32768 -32768", "32767 32767", "32767 -32768"};
    for (const char* position : positions) {
        SCOPED_TRACE(position);
        DiskFolder disk;
        disk.WriteLines("far.mnu", std::string("HEADLINE \"A headline\"\nSTATUS \"[far]\"\n"
                                               "SELECTION one\nSELECTION two\nSELECTION three\n"
                                               "POSITION ") +
                                       position + "\n");
        HeadlessPc pc({.currentDirectory = disk.Path()});
        StartConsole();
        FillScreen(250, 0x1F);
        SetCursor(0x0102);
        const Rows screen = pc.Text(1, 1, 25, 80);
        const Rows colours = pc.Colours(1, 1, 25, 80, kLegend);
        pc.Keys({kDownKey, kUpKey, kHomeKey, kEndKey, kEnterKey});
        int16_t result = 99;
        RunResult run = pc.Run([&] { RunMenu("far.mnu", result); });
        EXPECT_FALSE(run.halted) << run.report;
        EXPECT_EQ(result, 3);
        EXPECT_EQ(pc.Text(1, 1, 25, 80), screen);
        EXPECT_EQ(pc.Colours(1, 1, 25, 80, kLegend), colours);
        EXPECT_EQ(pc.CursorColumn(), 3);
        EXPECT_EQ(pc.CursorRow(), 2);
    }
}

TEST(MenuPosition, APositionPastTheByteRangeDoesNotWrapOntoTheScreen) {
    // Column 257 is column 1 in a byte, row 261 is row 5: neither may put the
    // box's corner where the wrapped numbers would.
    for (auto [position, column, row] : {std::tuple{"257 5", 1, 5}, std::tuple{"5 261", 5, 5}}) {
        SCOPED_TRACE(position);
        DiskFolder disk;
        disk.WriteLines("far.mnu", std::string("SELECTION one\nPOSITION ") + position + "\n");
        HeadlessPc pc({.currentDirectory = disk.Path()});
        StartConsole();
        pc.Keys({kEscKey});
        int16_t result = 99;
        pc.Run([&] { RunMenu("far.mnu", result); });
        ASSERT_EQ(pc.Pictures().size(), 1u);
        EXPECT_NE(pc.Pictures()[0].cells[((row - 1) * 80 + column - 1) * 2], 201);
    }
}

// The whole program on the headless PC: the main menu over the title screen;
// however it is left, the user's screen and cursor come back and the program
// ends normally. Any screen without the banner on row 1 (the opening text) is
// left with Esc.
TEST(MenuMain, RunsOverTheTitleScreenAndLeavingItEndsTheProgram) {
    for (const Key& leave : {kEscKey, kEnterKey}) {
        DiskFolder disk;
        disk.WriteLines("brevinor.mnu", "HEADLINE \"Main menu\"\nSELECTION Leave\nPOSITION 20 8\n");
        disk.WriteLines("!brevnor.1st", "An opening text.\n");
        HeadlessPc pc({.currentDirectory = disk.Path()});
        FillScreen('u', 0x07);  // the user's screen
        pc::SetCursorPosition(0x1005);
        int menuWaits = 0;
        auto bannerShown = [] {
            const uint8_t* memory = pc::TextVideoMemory();
            for (size_t i = 0; i < kTitleBanner.size(); ++i)
                if (memory[i * 2] != static_cast<uint8_t>(kTitleBanner[i])) return false;
            return true;
        };
        BetweenKeys user(pc, [&](int) {
            if (bannerShown()) {
                ++menuWaits;
                pc.Keys({leave});
            } else {
                pc.Keys({kEscKey});
            }
        });
        RunResult run = pc.Run(RunProgram);
        EXPECT_FALSE(run.halted) << run.report;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(menuWaits, 1);
        // The menu's box over the blue title screen at the key wait.
        const pc::ScreenPicture& menu = pc.Pictures().back();
        EXPECT_EQ(RowText(menu, 8, 20, 23), "╔═══");
        EXPECT_EQ(RowText(menu, 9, 21, 29), "Main menu");
        EXPECT_EQ(menu.cells[((8 - 1) * 80 + 18) * 2 + 1], 0x1F);  // title screen beside the box
        EXPECT_EQ(pc.Text(1, 1, 25, 80), Rows(25, std::string(80, 'u')));
        EXPECT_EQ(pc::ReadCursorPosition(), 0x1005);
    }
}

}  // namespace
