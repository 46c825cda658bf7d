// The program at and past its limits, on real files: texts as large as the store
// takes and one line or one character more, a 5 MB line, Ctrl-Z alone, every
// byte value in a text and in a menu, menus of more than 20 entries, menus that
// nest until memory runs out, printers that fail in the middle of a text, and a
// file that would never end. Each ends as the program defines it, and leaves no
// host file descriptor open behind it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "menu/menu_loop.h"
#include "pc/dos_files.h"
#include "pc/heap.h"
#include "pc/video.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"
#include "support/process_fds.h"
#include "viewer/viewer_screen.h"

namespace {

const char kPrinterMenu[] =
    "HEADLINE \"Print on\"\n"
    "SELECTION \"LPT1, then a form feed\"\n"
    "SELECTION \"LPT2, then a form feed\"\n"
    "SELECTION \"LPT3, then a form feed\"\n"
    "POSITION 25 5\n";

std::string Pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// Starts the console and the colours as the program does, then runs the viewer.
void StartAndView() {
    StartConsole();
    VideoMemoryOutput = true;
    NormalColor = 15;
    HighlightColor = 14;
    ViewText("!text.txt");
}

bool AnyPictureShows(const HeadlessPc& machine, const std::string& text) {
    for (const pc::ScreenPicture& picture : machine.Pictures())
        for (const std::string& row : PictureText(picture, 1, 1, 25, 80))
            if (row.find(text) != std::string::npos) return true;
    return false;
}

struct LimitsTest : ::testing::Test {
    DiskFolder disk;
    DiskFolder printers;
    const int fdsBefore = ProcessFdCount();

    LimitsTest() { disk.WriteLines("brevinor.lpt", kPrinterMenu); }
    // Every case leaves the process with the descriptors it had: the machine has
    // closed what a halt left open, as DOS does when a program ends.
    void TearDown() override { EXPECT_EQ(ProcessFdCount(), fdsBefore); }

    pc::MachineSettings Settings(size_t heapBytes = pc::kHeapBytes) const {
        return {
            .heapBytes = heapBytes,
            .currentDirectory = disk.Path(),
            .printerDestinations = {printers.PathOf("lpt1"), printers.PathOf("lpt2"), "/dev/full"}};
    }
};

// Shown at the last page (End): rows 22 to 24 are the last line that the store
// kept, the empty line and the end line.
TEST_F(LimitsTest, TextsAtAndPastTheStoresLimitsShowWhatTheStoreKept) {
    struct TextCase {
        const char* name;
        std::string file;
        int lineCount;         // the store's, the two end lines included
        std::string lastLine;  // the last text line kept, as its row shows it
    };
    const std::string dots76(76, '.'), dots60(60, '.');
    const TextCase cases[] = {
        {"the most lines the store takes: 1021", NumberedLines(1021, 8), 1023, "1021...."},
        {"one line more: the 1022nd is left out", NumberedLines(1022, 8), 1023, "1021...."},
        {"the most characters: 23984", NumberedLines(299, 80) + std::string(64, 'z') + "\r\n", 302,
         std::string(64, 'z')},
        {"one character more: it is left out", NumberedLines(299, 80) + std::string(65, 'z'), 302,
         std::string(64, 'z')},
        {"1023 lines of 80 characters: the buffer ends in line 300", NumberedLines(1023, 80), 302,
         "0300" + dots60},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        disk.Write("!text.txt", c.file);
        HeadlessPc machine(Settings());
        machine.Keys({kEndKey, kEscKey});
        RunResult result = machine.Run(StartAndView);
        ASSERT_FALSE(result.halted) << result.report;
        ASSERT_EQ(machine.Pictures().size(), 2u);
        const pc::ScreenPicture& lastPage = machine.Pictures()[1];
        char first[16];
        std::snprintf(first, sizeof first, "%04d", c.lineCount - 23);
        EXPECT_EQ(PictureText(lastPage, 1, 1, 1, 4)[0], first);
        EXPECT_EQ(PictureText(lastPage, 22, 1, 24, 79),
                  (Rows{Pad(c.lastLine, 79), Pad("", 79), Pad(".End of Text.", 79)}));
        EXPECT_EQ(lastPage.cells[(22 * 80 + 79) * 2], 4) << "the thumb on row 23";
        EXPECT_EQ(pc::HeapBytesUsed(), 0u);
        EXPECT_EQ(pc::OpenHandleCount(), 0);
    }
}

TEST_F(LimitsTest, AFiveMegabyteLineWithoutALineEndKeepsItsBeginning) {
    const std::string line(5 * 1024 * 1024, 'x');
    disk.Write("!text.txt", "<" + line);
    disk.Write("long.mnu", "SELECTION \"" + line);
    HeadlessPc machine(Settings());
    machine.Keys({kEscKey, kEnterKey});
    int16_t result = 99;
    RunResult run = machine.Run([&] {
        StartAndView();
        RunMenu("long.mnu", result);
    });
    ASSERT_FALSE(run.halted) << run.report;
    const pc::ScreenPicture& text = machine.Pictures()[0];
    EXPECT_EQ(PictureText(text, 1, 1, 3, 79),
              (Rows{std::string(79, 'x'), Pad("", 79), Pad(".End of Text.", 79)}));
    // The menu line keeps 255 characters, so the quoted label runs to its end
    // and is cut to 80; the target is empty, and Enter ends the menu with 1.
    bool labelShown = false;
    for (const std::string& row : PictureText(machine.Pictures()[1], 1, 1, 25, 80))
        labelShown = labelShown || row.find(std::string(79, 'x')) != std::string::npos;
    EXPECT_TRUE(labelShown);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

TEST_F(LimitsTest, AFileOfOnlyCtrlZHasNoLines) {
    disk.Write("!text.txt", "\x1a\x1a\x1a\r\nnever read\r\n");
    disk.Write("empty.mnu",
               "\x1a"
               "SELECTION \"never read\"\r\n");
    HeadlessPc machine(Settings());
    // The menu has no entry: Enter beeps and opens nothing, Esc leaves with -1.
    machine.Keys({kEscKey, kEnterKey, kEscKey});
    int16_t result = 99;
    RunResult run = machine.Run([&] {
        StartAndView();
        RunMenu("empty.mnu", result);
    });
    ASSERT_FALSE(run.halted) << run.report;
    EXPECT_EQ(PictureText(machine.Pictures()[0], 1, 1, 2, 79),
              (Rows{Pad("", 79), Pad(".End of Text.", 79)}));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(machine.Pictures()[2].beepsBefore, machine.Pictures()[1].beepsBefore + 1);
    EXPECT_FALSE(AnyPictureShows(machine, "never"));
}

// Every byte value but CR and Ctrl-Z, each on a line of its own, then a line of
// all of them, which the store cuts to 80: the viewer scrolls through them all,
// and the printer receives each line as stored, markup left out, control
// characters and NUL as they are.
TEST_F(LimitsTest, EveryByteValueInATextIsShownAndPrintedAsItIs) {
    std::string file, allBytes;
    std::vector<std::string> lines;
    for (int b = 0; b < 256; ++b) {
        if (b == 13 || b == 26) continue;
        lines.push_back(std::string(1, static_cast<char>(b)));
        allBytes += static_cast<char>(b);
    }
    lines.push_back(allBytes.substr(0, 80));
    for (const std::string& line : lines) file += line + "\r\n";
    disk.Write("!text.txt", file.substr(0, file.size() - 80 - 2) + allBytes + "\r\n");
    std::string printed;
    for (const std::string& line : lines) {
        for (char c : line)
            if (std::string("<>{}[]").find(c) == std::string::npos) printed += c;
        printed += "\r\n";
    }
    printed += "\f";

    HeadlessPc machine(Settings());
    std::vector<Key> keys = {kF1Key, kEnterKey, kEndKey, kHomeKey, kPgDnKey, kPgDnKey};
    for (int i = 0; i < 30; ++i) keys.push_back(kDownKey);
    for (int i = 0; i < 30; ++i) keys.push_back(kUpKey);
    keys.push_back(kEscKey);
    machine.Keys(keys);
    const pc::ScreenPicture before = pc::TakePicture(0);
    RunResult result = machine.Run(StartAndView);
    ASSERT_FALSE(result.halted) << result.report;
    EXPECT_EQ(printers.Read("lpt1"), printed);
    // The viewer parks the cursor at the start of row 25 for every key; the
    // second wait is the printer menu's.
    for (size_t i = 0; i < machine.Pictures().size(); ++i)
        if (i != 1) {
            EXPECT_EQ(machine.Pictures()[i].cursorDx, 24 << 8) << "wait " << i;
        }
    EXPECT_EQ(pc::TakePicture(0).cells, before.cells);
    EXPECT_EQ(pc::HeapBytesUsed(), 0u);
}

// Labels, a headline, a status line and targets of every byte value but CR,
// Ctrl-Z and the double quote: the box is drawn however its control characters
// move the cursor, the screen comes back, and a NUL ends a file name as it does
// for DOS, so "!t" NUL "ext" opens "!t".
TEST_F(LimitsTest, EveryByteValueInAMenuIsReadAndDrawnWithoutHarm) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != 13 && b != 26 && b != '"') bytes += static_cast<char>(b);
    std::string menu = "HEADLINE \"" + bytes.substr(0, 60) + "\"\r\n" + "STATUS \"" +
                       bytes.substr(100, 79) + "\"\r\n";
    for (size_t i = 0; i < bytes.size(); i += 64)
        menu += "SELECTION \"" + bytes.substr(i, 64) + "\" \"" + bytes.substr(i, 64) + "\"\r\n";
    menu += std::string("SELECTION nul \"!t\0ext\"\r\n", 24);
    menu += "POSITION 3 2\r\n";
    disk.Write("bytes.mnu", menu);
    disk.WriteLines("!t", "The text before the NUL.\n");

    HeadlessPc machine(Settings());
    const pc::ScreenPicture before = pc::TakePicture(0);
    machine.Keys({kDownKey, kEndKey, kUpKey, kHomeKey, kEndKey, kEnterKey, kEscKey, kEscKey});
    int16_t result = 99;
    RunResult run = machine.Run([&] {
        StartConsole();
        RunMenu("bytes.mnu", result);
    });
    ASSERT_FALSE(run.halted) << run.report;
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(AnyPictureShows(machine, "The text before the NUL."));
    EXPECT_EQ(pc::TakePicture(0).cells, before.cells);
    EXPECT_EQ(pc::TakePicture(0).cursorDx, before.cursorDx);
    EXPECT_EQ(pc::HeapBytesUsed(), 0u);
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

// The tables hold 20 entries: SELECTION lines after the 20th are skipped whole,
// so their labels neither show nor widen the box, and End selects entry 20.
TEST_F(LimitsTest, SelectionLinesPastTheTwentiethAreSkipped) {
    for (int lines : {21, 100}) {
        SCOPED_TRACE(lines);
        std::string menu = "POSITION 1 1\n";
        for (int i = 1; i <= lines; ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "e%02d", i);
            menu += i <= 20 ? std::string("SELECTION ") + label + "\n"
                            : "SELECTION \"never in the tables " + std::to_string(i) + "\" x.mnu\n";
        }
        disk.WriteLines("many.mnu", menu);
        HeadlessPc machine(Settings());
        machine.Keys({kEndKey, kEnterKey});
        int16_t result = 99;
        RunResult run = machine.Run([&] {
            StartConsole();
            RunMenu("many.mnu", result);
        });
        ASSERT_FALSE(run.halted) << run.report;
        EXPECT_EQ(result, 20);
        const pc::ScreenPicture& first = machine.Pictures()[0];
        EXPECT_EQ(PictureText(first, 1, 1, 1, 6)[0], "╔═══╗ ");
        EXPECT_EQ(PictureText(machine.Pictures()[1], 23, 2, 23, 4)[0], "e20");
        EXPECT_FALSE(AnyPictureShows(machine, "never"));
    }
}

// Menus that nest without end hold a snapshot block and a stack frame at each
// level, until the stack or the heap has no room for the next one; a viewer in
// the cycle (a text whose printer menu names the menu again) takes its three
// blocks at each level too, so the heap runs out first.
TEST_F(LimitsTest, ScreensThatNestWithoutEndStopWithTheirRunTimeError) {
    disk.WriteLines("!brevnor.1st", "Opening.\n");
    disk.WriteLines("brevinor.mnu", "SELECTION other other.mnu\nSELECTION text !text.txt\n");
    disk.WriteLines("other.mnu", "SELECTION back brevinor.mnu\n");
    disk.WriteLines("!text.txt", "A text.\n");
    struct NestCase {
        const char* name;
        size_t heapBytes;
        const char* printerMenu;
        std::vector<Key> cycle;  // the keys of one level
        int exitCode;
    };
    const NestCase cases[] = {
        {"two menus: the stack runs out first", pc::kHeapBytes, kPrinterMenu, {kEnterKey}, 202},
        {"two menus on a smaller heap", 100 * 1024, kPrinterMenu, {kEnterKey}, 203},
        {"a menu, its text and the printer menu",
         pc::kHeapBytes,
         "SELECTION \"the main menu again\" brevinor.mnu\n",
         {kDownKey, kEnterKey, kF1Key, kEnterKey},
         203},
    };
    for (const NestCase& c : cases) {
        SCOPED_TRACE(c.name);
        disk.WriteLines("brevinor.lpt", c.printerMenu);
        HeadlessPc machine(Settings(c.heapBytes));
        std::vector<Key> keys = {kEscKey};
        for (int level = 0; level < 200; ++level)
            keys.insert(keys.end(), c.cycle.begin(), c.cycle.end());
        machine.Keys(keys);
        RunResult result = machine.Run(RunProgram);
        ASSERT_TRUE(result.halted);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::string start = "Runtime error " + std::to_string(c.exitCode) + " at ";
        EXPECT_TRUE(result.report.starts_with(start)) << result.report;
        EXPECT_GT(machine.KeyWaits(), 8);
        EXPECT_EQ(pc::OpenHandleCount(), 0);  // it stopped between files, none was open
    }
}

// The printer fails after the text has begun: /dev/full takes nothing, and a
// command that reads 100 bytes and ends leaves the rest unread, which the close
// reports as a write fault. What it took is the text's beginning; its shell has
// been waited for.
TEST_F(LimitsTest, APrinterThatFailsInTheMiddleOfTheTextStopsTheProgram) {
    const std::string text = NumberedLines(250, 80);
    disk.Write("!text.txt", text);
    const std::string firstHundred = text.substr(0, 100);
    struct FailCase {
        const char* name;
        std::string destination;
        int exitCode;
    };
    const FailCase cases[] = {
        {"a device with no room", "/dev/full", 159},
        {"a command that reads a little and ends",
         "|head -c 100 > '" + printers.PathOf("out") + "'", 160},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        pc::MachineSettings settings = Settings();
        settings.printerDestinations[0] = c.destination;
        HeadlessPc machine(settings);
        machine.Keys({kF1Key, kEnterKey, kEscKey});
        RunResult result = machine.Run(StartAndView);
        ASSERT_TRUE(result.halted);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::string start = "Runtime error " + std::to_string(c.exitCode) + " at ";
        EXPECT_TRUE(result.report.starts_with(start)) << result.report;
        EXPECT_EQ(machine.KeyWaits(), 2);
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD) << "a printer command was not waited for";
    }
    EXPECT_EQ(printers.Read("out"), firstHundred);
}

// A regular file that never reaches its end, such as the kernel's message log,
// which blocks a reader until the next message: reading it must end the program
// with an error instead of waiting for ever. Run in a child process, so that a
// regression fails the test instead of hanging it. The log is read only when it
// is readable (as root), and a reader takes the messages it reads.
TEST_F(LimitsTest, AFileThatWouldBlockEndsTheProgramInsteadOfHanging) {
    int probe = open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
    if (probe < 0) GTEST_SKIP() << "/proc/kmsg cannot be read here";
    close(probe);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeadlessPc machine(Settings());
        machine.Keys({kEnterKey});
        disk.WriteLines("kmsg.mnu", "SELECTION log /proc/kmsg\n");
        int16_t result = 0;
        RunResult run = machine.Run([&] {
            StartConsole();
            RunMenu("kmsg.mnu", result);
        });
        _exit(run.halted ? run.exitCode : 0);
    }
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 200 && done == 0; ++waited) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "reading the file hung";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
}

}  // namespace
