// The program from start to end on the headless PC: the opening text, the title
// screen with the main menu over it, and the user's screen and cursor put back.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/program.h"
#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "console/screen_services.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "pc/halt.h"
#include "pc/video.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"

namespace {

// A screen no program would draw, and a cursor away from the corner: what the
// user had before brevinor started.
void PaintUsersScreen() {
    // Each cell is a character byte followed by its attribute byte, hence the step of two. Letters
    // repeat every 26 cells and attributes every 5, so a pair comes back only after 130 cells:
    // cell 0 is 'a' on 0x02, cell 26 is 'a' on 0x03, and cell 80, which starts row 2, is 'c' on
    // 0x02. A picture put back one row off would therefore not match.
    uint8_t* memory = pc::TextVideoMemory();
    for (int i = 0; i < pc::kVideoPageBytes; i += 2) {
        memory[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        memory[i + 1] = static_cast<uint8_t>(0x02 + (i / 2) % 5);
    }
    // The row goes in the high byte and the column in the low one, both counted from zero, while
    // the tests read the cursor back counted from one.
    pc::SetCursorPosition((6 << 8) | 4);  // row 7, column 5
}

// Gives each test a fresh folder with the two files a start needs. The tests depend on this
// wording: the first menu entry names a target, the second has none, and POSITION puts the corner
// of the box at column 30, row 10.
struct ProgramTest : ::testing::Test {
    DiskFolder disk;
    ProgramTest() {
        disk.WriteLines("!brevnor.1st", "Welcome to the {disk}.\nPress Esc.\n");
        disk.WriteLines("brevinor.mnu",
                        "HEADLINE \"Main menu\"\n"
                        "SELECTION \"Read the text\" !brevnor.1st\n"
                        "SELECTION Leave\n"
                        "STATUS \"[Esc] leaves\"\n"
                        "POSITION 30, 10\n");
    }
};

// The first Esc leaves the opening text and the second leaves the menu, so the run yields two
// pictures, in that order.
TEST_F(ProgramTest, OpeningTextThenTitleScreenWithTheMainMenuThenTheUsersScreenBack) {
    HeadlessPc machine({.currentDirectory = disk.Path()});
    PaintUsersScreen();
    // Must be taken after the painting and before the run, since it is what the restored screen is
    // compared with at the end.
    pc::ScreenPicture before = pc::TakePicture(0);
    machine.Keys({kEscKey, kEscKey});
    RunResult result = machine.Run(RunProgram);
    EXPECT_FALSE(result.halted) << result.report;
    // An ASSERT, because the checks below index both pictures and must not run if one is absent.
    ASSERT_EQ(machine.Pictures().size(), 2u);

    const pc::ScreenPicture& opening = machine.Pictures()[0];
    // The line in the file is 22 characters long with its braces. They take no room on the screen,
    // so 20 characters and two blanks are expected in the same width.
    EXPECT_EQ(PictureText(opening, 1, 1, 1, 22), Rows{"Welcome to the disk.  "});
    EXPECT_EQ(PictureText(opening, 25, 1, 25, 10), Rows{"F1:Print; "});

    const pc::ScreenPicture& title = machine.Pictures()[1];
    // The banner fills 79 columns, so the blank added here stands for column 80.
    EXPECT_EQ(PictureText(title, 1, 1, 1, 80)[0], pc::ShownText(kTitleBanner) + " ");
    // The attribute of a column in row 1 is at (column - 1) * 2 + 1, so column 80 is byte 159.
    // 0x1F is bright white on blue.
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(title.cells[(column - 1) * 2 + 1], 0x1F) << "column " << column;
    // Outside the menu box and its status line, the title screen is blue blanks.
    EXPECT_EQ(PictureText(title, 2, 1, 9, 80), Rows(8, std::string(80, ' ')));
    // PictureText compares characters only, so the colour of the blank area is sampled in one
    // cell: row 6, column 11, at byte 821.
    EXPECT_EQ(title.cells[(5 * 80 + 10) * 2 + 1], 0x1F);
    EXPECT_EQ(PictureText(title, 10, 30, 10, 31), Rows{"╔═"});

    // The cells hold characters and attributes alike, so this also proves that the user's colours
    // are back.
    EXPECT_EQ(pc::TakePicture(0).cells, before.cells);
    EXPECT_EQ(machine.CursorColumn(), 5);
    EXPECT_EQ(machine.CursorRow(), 7);
}

// Esc leaves the opening text, Down moves to the second entry, which has no target, and Enter
// chooses it. The screen and the cursor's row must be put back just as after Esc in the menu.
TEST_F(ProgramTest, LeavingThroughAnEntryWithoutTargetEndsTheSameWay) {
    HeadlessPc machine({.currentDirectory = disk.Path()});
    PaintUsersScreen();
    pc::ScreenPicture before = pc::TakePicture(0);
    machine.Keys({kEscKey, kDownKey, kEnterKey});
    RunResult result = machine.Run(RunProgram);
    EXPECT_FALSE(result.halted) << result.report;
    EXPECT_EQ(pc::TakePicture(0).cells, before.cells);
    EXPECT_EQ(machine.CursorRow(), 7);
}

TEST_F(ProgramTest, ColoursFollowTheDisplayButTheTitleIsWhiteOnBlueOnBoth) {
    struct DisplayCase {
        uint8_t mode;
        int16_t normal, highlight;
    };
    // Mode 3 is the colour text display and mode 7 the monochrome one. The normal and highlight
    // colours differ between them, yet the title's attribute must be 0x1F in both.
    for (DisplayCase c : {DisplayCase{3, 15, 14}, DisplayCase{7, 7, 15}}) {
        SCOPED_TRACE(c.mode);
        HeadlessPc machine({.videoMode = c.mode, .currentDirectory = disk.Path()});
        machine.Keys({kEscKey, kEscKey});
        machine.Run(RunProgram);
        // Both colours are globals that the run sets, so they are read only after it.
        EXPECT_EQ(NormalColor, c.normal);
        EXPECT_EQ(HighlightColor, c.highlight);
        ASSERT_EQ(machine.Pictures().size(), 2u);
        EXPECT_EQ(machine.Pictures()[1].cells[1], 0x1F);
        EXPECT_EQ(machine.Pictures()[1].mode, c.mode);
    }
}

// Writing 79 characters from column 1 leaves the cursor in column 80 of the same row. An eightieth
// would fill the row and could move the cursor on to the next.
TEST(TitleScreen, TheBannerLeavesTheCursorInColumn80AndNothingScrolls) {
    HeadlessPc machine;
    StartConsole();
    DrawTitleScreen();
    EXPECT_EQ(kTitleBanner.size(), 79u);
    EXPECT_EQ(kTitleBanner[0], ' ');
    EXPECT_EQ(machine.CursorColumn(), 80);
    EXPECT_EQ(machine.CursorRow(), 1);
    // CharAt and AttributeAt take the column first and then the row, the reverse of PictureText.
    // Finding the banner's second character still in row 1 shows that nothing scrolled.
    EXPECT_EQ(machine.CharAt(2, 1), static_cast<uint8_t>(kTitleBanner[1]));
    EXPECT_EQ(machine.AttributeAt(80, 25), 0x1F);
}

TEST_F(ProgramTest, MissingFilesEndTheProgramWithError2) {
    struct MissingCase {
        const char* name;
        const char* removed;
        // The opening text is read first, so without it the run ends before any picture. Without
        // the main menu, the opening text has already been shown once.
        int picturesBefore;
    };
    for (MissingCase c : {MissingCase{"opening text", "!brevnor.1st", 0},
                          MissingCase{"main menu", "brevinor.mnu", 1}}) {
        SCOPED_TRACE(c.name);
        DiskFolder partial;
        // Copies the fixture's files except the removed one. The conversion to std::string makes
        // the comparison one of text, where two plain pointers would be compared by address.
        for (const char* name : {"!brevnor.1st", "brevinor.mnu"})
            if (std::string(name) != c.removed) partial.Write(name, disk.Read(name));
        HeadlessPc machine({.currentDirectory = partial.Path()});
        machine.Keys({kEscKey, kEscKey});
        RunResult result = machine.Run(RunProgram);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.report.starts_with("Runtime error 002 at ")) << result.report;
        EXPECT_EQ(static_cast<int>(machine.Pictures().size()), c.picturesBefore);
    }
}

// No keys are queued, and the count of key waits must stay zero: the run has to end before it asks
// for one, with the user's screen untouched.
TEST_F(ProgramTest, NoHeapForTheStartSnapshotEndsWith203BeforeAnythingIsDrawn) {
    HeadlessPc machine({.heapBytes = 8191, .currentDirectory = disk.Path()});
    PaintUsersScreen();
    pc::ScreenPicture before = pc::TakePicture(0);
    RunResult result = machine.Run(RunProgram);
    EXPECT_EQ(result.exitCode, 203);
    EXPECT_EQ(pc::TakePicture(0).cells, before.cells);
    EXPECT_EQ(machine.KeyWaits(), 0);
}

// Esc gets past the opening text, so the break arrives in the menu. The report is then just ^C,
// with no run-time error line.
TEST_F(ProgramTest, CtrlBreakInTheMainMenuEndsWith255AndLeavesTheScreen) {
    HeadlessPc machine({.currentDirectory = disk.Path()});
    machine.Keys({kEscKey, Key::Break()});
    RunResult result = machine.Run(RunProgram);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.report, "^C\r\n");
    // No clean-up runs: the title screen and the menu stay as they were.
    EXPECT_EQ(machine.Text(1, 2, 1, 9), Rows{"brevinor"});
}

}  // namespace

namespace {

// After a run-time report caused by a file or a printer, one line names it,
// the file that named it, and why.
TEST(ClosingRemarks, NameTheFileOrPrinterThatEndedTheProgram) {
    // One row is one whole run: the files and printer it starts with, the keys pressed, and the
    // exit code and single remark that must follow.
    struct RemarkCase {
        const char* name;
        std::string menu;  // the main menu; "" for none
        std::vector<Key> keys;
        std::string printer;  // BREVINOR_LPT1
        int exitCode;
        std::string remark;
    };
    // Serves as the start of a main menu and of the printer menu alike.
    const std::string head = "HEADLINE \"Main\"\r\n";
    // clang-format off
    const RemarkCase cases[] = {
        {"no main menu at start", "", {kEscKey}, "", 2, "brevinor.mnu: file not found"},
        {"a missing text", head + "SELECTION \"Gone\" !missing.txt\r\n", {kEscKey, kEnterKey}, "",
         2, "!missing.txt (opened from brevinor.mnu): file not found"},
        {"a missing sub-menu", head + "SELECTION \"More\" sub\\more.mnu\r\n",
         {kEscKey, kEnterKey}, "", 3, "sub\\more.mnu (opened from brevinor.mnu): path not found"},
        {"no printer menu for F1", head, {kF1Key}, "", 2,
         "brevinor.lpt (opened from !brevnor.1st): file not found"},
        {"a printer command that fails", head, {kF1Key, kEnterKey}, "|exit 3", 160,
         "LPT1 (BREVINOR_LPT1=|exit 3): device write fault; the command ended with exit status "
         "3 before it took the whole text, and wrote nothing on its standard error"},
    };
    // clang-format on
    for (const RemarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder disk;
        disk.Write("!brevnor.1st", "Opening\r\n");
        // An empty menu means that the file is not written at all, which is what the first case
        // needs.
        if (!c.menu.empty()) disk.Write("brevinor.mnu", c.menu);
        // The printer menu exists only where a printer is set, so F1 in the case without one fails
        // on the missing brevinor.lpt. F1 is pressed in the opening text, which is why the remark
        // names !brevnor.1st as the opener.
        if (c.printer.size()) disk.Write("brevinor.lpt", head + "SELECTION \"LPT1\"\r\n");
        HeadlessPc machine({.currentDirectory = disk.Path(), .printerDestinations = {c.printer}});
        machine.Keys(c.keys);
        RunResult result = machine.Run(RunProgram);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.report;
        // The whole list is compared, so a second remark would fail the test as well.
        EXPECT_EQ(pc::TakeClosingRemarks(), std::vector<std::string>{c.remark});
    }
}

// A printer command that fails is named with how it ended and the last lines
// it wrote on its standard error, as a terminal can show them; however much it
// writes there, it is never kept waiting and the remark stays a line.
TEST(ClosingRemarks, NameHowAPrinterCommandEndedAndWhatItSaid) {
    const std::string head = "HEADLINE \"Main\"\r\n";
    const struct {
        const char* name;
        std::string command;
        // At most 160 characters of a line are expected: 300 zeros come out as 160, and the
        // megabyte line as "...", 152 x's and the 8 characters of " the end".
        std::string ending;  // the remark after "LPT1 (BREVINOR_LPT1=...): device write fault"
    } cases[] = {
        {"a command that says why",
         "|cat >/dev/null; echo 'lpr: nosuch: no such printer' >&2; exit 1",
         "; the command ended with exit status 1; it wrote on its standard error: lpr: nosuch: no "
         "such printer"},
        {"one that quits before reading", "|echo gone >&2; exit 4",
         "; the command ended with exit status 4 before it took the whole text; it wrote on its "
         "standard error: gone"},
        {"the last three of many lines", "|cat >/dev/null; seq 1 1000 >&2; exit 2",
         "; the command ended with exit status 2; the last lines it wrote on its standard error: "
         "998 / 999 / 1000"},
        {"controls escaped", "|cat >/dev/null; printf '\\033]2;OWNED\\007 said\\r\\n' >&2; exit 1",
         "; the command ended with exit status 1; it wrote on its standard error: "
         "\\x1B]2;OWNED\\x07 "
         "said"},
        {"a megabyte before it reads, then a line",
         "|head -c 1000000 /dev/zero | tr '\\0' x >&2; echo >&2; echo last words >&2; "
         "cat >/dev/null; exit 1",
         "; the command ended with exit status 1; it wrote on its standard error: last words"},
        {"a megabyte on one line, shown by its end",
         "|cat >/dev/null; head -c 1000000 /dev/zero | tr '\\0' x >&2; echo ' the end' >&2; exit 1",
         "; the command ended with exit status 1; it wrote on its standard error: ..." +
             std::string(152, 'x') + " the end"},
        {"a long line cut", "|cat >/dev/null; printf '%0300d\\n' 0 >&2; exit 1",
         "; the command ended with exit status 1; it wrote on its standard error: " +
             std::string(160, '0')},
        {"ended by a signal", "|cat >/dev/null; kill -9 $$",
         "; the command ended by signal 9, and wrote nothing on its standard error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder disk;
        disk.Write("!brevnor.1st", "Opening\r\n");
        disk.Write("brevinor.mnu", head);
        disk.Write("brevinor.lpt", head + "SELECTION \"LPT1\"\r\n");
        HeadlessPc machine({.currentDirectory = disk.Path(), .printerDestinations = {c.command}});
        // F1 in the opening text brings up the printer menu, and Enter takes its only entry, LPT1.
        machine.Keys({kF1Key, kEnterKey});
        RunResult result = machine.Run(RunProgram);
        EXPECT_EQ(result.exitCode, 160) << result.report;
        // The command is passed through pc::Printable, as the remark shows it, while the endings
        // are spelled out literally, such as \x1B for the escape character that printf sends.
        EXPECT_EQ(
            pc::TakeClosingRemarks(),
            std::vector<std::string>{"LPT1 (BREVINOR_LPT1=" + pc::Printable(c.command, false) +
                                     "): device write fault" + c.ending});
    }
}

// Where the program ends for want of a disk, the closing remark says that the
// folder holds none and names the sample disk, one that is there: the installed
// one, else (these tests run from the build) the source tree's; the report and
// the exit status stay those of the missing file.
TEST(ClosingRemarks, SayThatAFolderHoldsNoDisk) {
    // With an error code, is_directory answers false for a path it cannot examine instead of
    // throwing. The canonical call has none, so it throws if the source tree's disk is not there
    // either.
    std::error_code error;
    const std::string sampleDisk =
        std::filesystem::is_directory(BREVINOR_SAMPLE_DISK, error)
            ? std::string(BREVINOR_SAMPLE_DISK)
            : std::filesystem::canonical(std::string(BREVINOR_SOURCE_DIR) + "/disk").string();
    // Starts with a blank because the folder's path is put directly before it.
    const std::string noDisk =
        " holds no disk: neither !brevnor.1st nor brevinor.mnu; name a "
        "disk's folder, archive or image, as in: brevinor " +
        sampleDisk + " (the sample disk)";
    // FOLDER stands for a path that is known only once the loop has made the folder. In the last
    // case one of the two files is there, so the folder counts as a disk and only the missing file
    // is named.
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> remarks;
    } cases[] = {
        {"an empty folder", {}, {"!brevnor.1st: file not found", "FOLDER" + noDisk}},
        {"other files only", {"README.TXT"}, {"!brevnor.1st: file not found", "FOLDER" + noDisk}},
        {"a main menu without an opening text", {"brevinor.mnu"}, {"!brevnor.1st: file not found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder disk;
        // Every file gets the same one-line menu, since the remarks turn on which names are
        // present.
        for (const std::string& file : c.files) disk.Write(file, "SELECTION \"Leave\"\r\n");
        HeadlessPc machine({.currentDirectory = disk.Path()});
        RunResult result = machine.Run(RunProgram);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.report.starts_with("Runtime error 002 at ")) << result.report;
        // The cases are const, so the path is filled in on a copy: the six letters of FOLDER give
        // way to the folder's path and the rest of the remark stays.
        std::vector<std::string> remarks = c.remarks;
        for (std::string& remark : remarks)
            if (remark.starts_with("FOLDER")) remark.replace(0, 6, disk.Path());
        EXPECT_EQ(pc::TakeClosingRemarks(), remarks);
    }
}

}  // namespace
