// Printing from the viewer: the printer menu read from its file, the bytes that
// reach real printer destinations (files, /dev/full, commands), and the faults.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/text_colours.h"
#include "console/text_console.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/video.h"
#include "print/print_document.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"
#include "viewer/viewer_screen.h"

namespace {

std::string PrinterMenu(const std::string& headline) {
    return "HEADLINE \"" + headline +
           "\"\n"
           "SELECTION \"LPT1, then a form feed\"\n"
           "SELECTION \"LPT2, then a form feed\"\n"
           "SELECTION \"LPT3, then a form feed\"\n"
           "SELECTION \"----------------------\"\n"
           "SELECTION \"LPT1\"\n"
           "SELECTION \"LPT2\"\n"
           "SELECTION \"LPT3\"\n"
           "SELECTION \"Nothing either\"\n"
           "POSITION 25 5\n";
}

// Lines as the file holds them: markup, control characters, a line of markup
// only, and a line of 100 characters that the store keeps as 80.
const std::string kLongLine = std::string(60, 'L') + std::string(40, 'M');
const std::string kText =
    "A {highlighted} word, <blinking> and [grey] ones.\r\n"
    "\r\n"
    "<>{}[]\r\n"
    "tab\there, bell\a, back\b, feed\nin the line, ESC\x1b"
    "end\r\n" +
    kLongLine + "\r\n";
const std::string kPrinted =
    "A highlighted word, blinking and grey ones.\r\n"
    "\r\n"
    "\r\n"
    "tab\there, bell\a, back\b, feed\nin the line, ESC\x1b"
    "end\r\n" +
    kLongLine.substr(0, 80) + "\r\n";

void StartAndView(const char* name) {
    StartConsole();
    VideoMemoryOutput = true;
    NormalColor = 15;
    HighlightColor = 14;
    ViewText(name);
}
void StartAndViewTheText() { StartAndView("!text.txt"); }

// F1, then the printer menu's entry chosen with Down and Enter.
std::vector<Key> PrintKeys(int entry) {
    std::vector<Key> keys = {kF1Key};
    for (int i = 1; i < entry; ++i) keys.push_back(kDownKey);
    keys.push_back(kEnterKey);
    return keys;
}

struct PrintTest : ::testing::Test {
    DiskFolder disk;
    DiskFolder printers;  // where LPT1 to LPT3 print, outside the disk

    PrintTest() {
        disk.WriteLines("brevinor.lpt", PrinterMenu("Print the text on"));
        disk.Write("!text.txt", kText);
    }
    pc::MachineSettings Settings(std::array<std::string, 3> destinations) const {
        return {.currentDirectory = disk.Path(), .printerDestinations = destinations};
    }
    pc::MachineSettings FilePrinters() const { return PrintersIn(printers); }
    pc::MachineSettings PrintersIn(const DiskFolder& folder) const {
        return Settings({folder.PathOf("lpt1"), folder.PathOf("lpt2"), folder.PathOf("lpt3")});
    }
    // Views the text with the keys, then leaves with Esc.
    RunResult View(HeadlessPc& pc, std::vector<Key> keys) {
        keys.push_back(kEscKey);
        pc.Keys(keys);
        return pc.Run(StartAndViewTheText);
    }
};

TEST_F(PrintTest, EachPrinterEntryPrintsTheLinesAsStoredOnItsPort) {
    struct EntryCase {
        int entry;
        const char* port;
        bool formFeed;
    };
    const EntryCase cases[] = {{1, "lpt1", true},  {2, "lpt2", true},  {3, "lpt3", true},
                               {5, "lpt1", false}, {6, "lpt2", false}, {7, "lpt3", false}};
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.entry);
        DiskFolder folder;
        HeadlessPc pc(PrintersIn(folder));
        RunResult result = View(pc, PrintKeys(c.entry));
        ASSERT_FALSE(result.halted) << result.report;
        EXPECT_EQ(folder.Read(c.port), kPrinted + (c.formFeed ? "\f" : ""));
        for (const char* other : {"lpt1", "lpt2", "lpt3"}) {
            if (std::string(other) != c.port) {
                EXPECT_FALSE(folder.Exists(other)) << other;
            }
        }
        // The BEL sounded once when the viewer drew its line, not when it was printed.
        EXPECT_EQ(pc.Beeps(), pc.Pictures().front().beepsBefore);
    }
}

TEST_F(PrintTest, AfterPrintingTheViewerIsUntouchedAndWritesOnTheScreenAgain) {
    HeadlessPc pc(FilePrinters());
    std::vector<Key> keys = PrintKeys(1);
    keys.push_back(Key::Byte('x'));
    ASSERT_FALSE(View(pc, keys).halted);
    const auto& pictures = pc.Pictures();
    const pc::ScreenPicture& beforePrint = pictures.at(0);
    const pc::ScreenPicture& afterPrint = pictures.at(keys.size() - 1);
    EXPECT_EQ(afterPrint.cells, beforePrint.cells);  // nothing was written over the viewer
    EXPECT_EQ(afterPrint.cursorDx, beforePrint.cursorDx);
    // The channel is on the console again: the redraw after a plain key lands on
    // the screen, and nothing more reaches the printer.
    EXPECT_EQ(pictures.back().cells, beforePrint.cells);
    EXPECT_EQ(printers.Read("lpt1"), kPrinted + "\f");
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

TEST_F(PrintTest, TwoPrintsAppendAndAnEmptyTextPrintsOnlyTheFormFeed) {
    disk.Write("!text.txt", "");
    HeadlessPc pc(FilePrinters());
    std::vector<Key> keys = PrintKeys(1);
    for (const Key& key : PrintKeys(5)) keys.push_back(key);
    for (const Key& key : PrintKeys(1)) keys.push_back(key);
    ASSERT_FALSE(View(pc, keys).halted);
    EXPECT_EQ(printers.Read("lpt1"), "\f\f");
}

TEST_F(PrintTest, EscOrAnEntryWithoutAPrinterOpensAndWritesNothing) {
    struct NoPrintCase {
        const char* name;
        std::vector<Key> keys;
    };
    const NoPrintCase cases[] = {
        {"Esc in the printer menu", {kF1Key, kEscKey}},
        {"entry 4, the separator", PrintKeys(4)},
        {"entry 8, past the printers", PrintKeys(8)},
    };
    for (const NoPrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessPc pc(FilePrinters());
        ASSERT_FALSE(View(pc, c.keys).halted);
        const auto& pictures = pc.Pictures();
        EXPECT_EQ(pictures.back().cells, pictures.front().cells);
        EXPECT_EQ(pictures.back().cursorDx, pictures.front().cursorDx);
        for (const char* port : {"lpt1", "lpt2", "lpt3"}) EXPECT_FALSE(printers.Exists(port));
        EXPECT_EQ(pc.Beeps(), pictures.front().beepsBefore);  // no redraw
    }
}

// The menu file is changed between two prints by the first print itself: LPT1
// is a command that takes the text and then puts a new printer menu in place.
TEST_F(PrintTest, ThePrinterMenuIsReadAfreshForEachPrint) {
    disk.WriteLines("renamed.lpt", PrinterMenu("Printers, renamed"));
    std::string command = "|cat >/dev/null && cp '" + disk.PathOf("renamed.lpt") + "' '" +
                          disk.PathOf("brevinor.lpt") + "'";
    HeadlessPc pc(Settings({command, "", ""}));
    std::vector<Key> keys = PrintKeys(5);
    keys.push_back(kF1Key);
    keys.push_back(kEscKey);
    ASSERT_FALSE(View(pc, keys).halted);
    const auto& pictures = pc.Pictures();
    EXPECT_EQ(PictureText(pictures.at(1), 6, 26, 6, 42)[0], "Print the text on");
    EXPECT_EQ(PictureText(pictures.at(keys.size() - 1), 6, 26, 6, 42)[0], "Printers, renamed");
}

TEST_F(PrintTest, AMissingPrinterMenuHaltsWith2BeforeAnythingIsDrawn) {
    disk.Remove("brevinor.lpt");
    HeadlessPc pc(FilePrinters());
    pc.Keys({kF1Key});
    RunResult result = pc.Run(StartAndViewTheText);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.report.starts_with("Runtime error 002 at ")) << result.report;
    ASSERT_EQ(pc.KeyWaits(), 1);
    EXPECT_TRUE(std::equal(pc.Pictures().back().cells.begin(), pc.Pictures().back().cells.end(),
                           pc::TextVideoMemory()));
    for (const char* port : {"lpt1", "lpt2", "lpt3"}) EXPECT_FALSE(printers.Exists(port));
}

TEST_F(PrintTest, ADeviceWithNoRoomGives159) {
    HeadlessPc pc(Settings({"/dev/full", "", ""}));
    RunResult result = View(pc, PrintKeys(1));
    EXPECT_EQ(result.exitCode, 159);
    EXPECT_TRUE(result.report.starts_with("Runtime error 159 at ")) << result.report;
    // The printer menu had put the viewer back; no clean-up of the viewer ran.
    EXPECT_TRUE(std::equal(pc.Pictures().front().cells.begin(), pc.Pictures().front().cells.end(),
                           pc::TextVideoMemory()));
}

// A file destination that may grow to 30 bytes only: the 31st byte fails, and
// the 30 before it have reached the printer, since nothing is held back.
TEST_F(PrintTest, AFaultInTheMiddleLeavesEveryEarlierByteDelivered) {
    HeadlessPc pc(FilePrinters());
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 30;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    RunResult result = View(pc, PrintKeys(1));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result.exitCode, 159);
    EXPECT_EQ(printers.Read("lpt1"), kPrinted.substr(0, 30));
}

TEST_F(PrintTest, CommandPrintersGetTheTextOrReportAWriteFault) {
    struct CommandCase {
        const char* name;
        std::string command;
        int entry;
        int exitCode;
    };
    const CommandCase cases[] = {
        {"a command that takes it all", "|cat > '" + printers.PathOf("out") + "'", 1, 0},
        {"a command that exits at once", "|true", 1, 160},
        {"a command that fails without reading", "|exit 3", 1, 160},
        {"a command that fails after reading", "|cat >/dev/null; exit 1", 5, 160},
        {"a command that is not there", "|no-such-printer-command-here", 1, 160},
        // Entry 5 sends no form feed: the text is kPrinted, and one byte of it is left.
        {"a command that reads all but the last byte",
         "|head -c " + std::to_string(kPrinted.size() - 1) + " > '" + printers.PathOf("short") +
             "'",
         5, 160},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessPc pc(Settings({c.command, "", ""}));
        RunResult result = View(pc, PrintKeys(c.entry));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.report;
        if (c.exitCode == 0) {
            EXPECT_EQ(printers.Read("out"), kPrinted + "\f");
        } else {
            EXPECT_TRUE(result.report.starts_with("Runtime error 160 at ")) << result.report;
        }
    }
    EXPECT_EQ(printers.Read("short"), kPrinted.substr(0, kPrinted.size() - 1));
}

// A port with nothing set up and no printer device prints on the print
// system's default printer through lp, where lpstat names one; else it stays
// not ready. The print system here is a stand-in on PATH that records what it
// is given.
TEST_F(PrintTest, AnUnsetPortPrintsOnThePrintSystemsDefaultPrinter) {
    if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
    DiskFolder tools;
    const std::string recorded = tools.PathOf("recorded");
    tools.Write(
        "lp", "#!/bin/sh\necho \"$@\" > '" + recorded + ".args'\ncat > '" + recorded + ".text'\n");
    struct SystemCase {
        const char* name;
        std::string lpstatSays;  // "" for no lpstat and no lp on PATH
        int exitCode;
    };
    const SystemCase cases[] = {
        {"a default printer", "system default destination: office", 0},
        {"no default printer", "no system default destination", 152},
        {"no print system", "", 152},
    };
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder path;
        if (!c.lpstatSays.empty()) {
            path.Write("lpstat", "#!/bin/sh\necho '" + c.lpstatSays + "'\n");
            path.Write("lp", tools.Read("lp"));
            for (const char* tool : {"lpstat", "lp"})
                std::filesystem::permissions(path.PathOf(tool), std::filesystem::perms::owner_all);
        }
        // Without a print system PATH holds nothing else that could be one.
        std::string searched = c.lpstatSays.empty() ? path.Path() : path.Path() + ":" + savedPath;
        setenv("PATH", searched.c_str(), 1);
        HeadlessPc pc(Settings({"", "", ""}));
        RunResult result = View(pc, PrintKeys(1));
        setenv("PATH", savedPath.c_str(), 1);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.report;
        if (c.exitCode == 0) {
            EXPECT_EQ(tools.Read("recorded.args"), "-s\n");
            EXPECT_EQ(tools.Read("recorded.text"), kPrinted + "\f");
        } else {
            EXPECT_EQ(pc::TakeClosingRemarks(),
                      (std::vector<std::string>{
                          "LPT1 (not set: no /dev/lp0, and no default printer of a print system "
                          "to print on through lp): device not ready",
                          "to print on LPT1, set BREVINOR_LPT1 to a file, a device or |command, "
                          "as brevinor(1) says: BREVINOR_LPT1=printed.txt, "
                          "BREVINOR_LPT1=/dev/usb/lp0 or BREVINOR_LPT1='|lp -d PRINTER'"}));
        }
    }
}

// Each gives its code, and the closing line says why where the code alone
// does not: a file's folder that is missing.
TEST_F(PrintTest, ADestinationThatCannotBeOpenedGivesItsCode) {
    printers.MakeFolder("a-folder");
    struct OpenCase {
        const char* name;
        std::string destination;
        int exitCode;
        std::string remark;
    };
    const std::string missing = printers.PathOf("missing");
    std::vector<OpenCase> cases = {
        {"a file in a missing folder", missing + "/lpt1", 152,
         "LPT1 (BREVINOR_LPT1=" + missing + "/lpt1): device not ready; the folder " + missing +
             " does not exist"},
        {"a file two missing folders down", missing + "/deeper/lpt1", 152,
         "LPT1 (BREVINOR_LPT1=" + missing + "/deeper/lpt1): device not ready; the folder " +
             missing + "/deeper does not exist"},
        {"a folder", printers.PathOf("a-folder"), 162,
         "LPT1 (BREVINOR_LPT1=" + printers.PathOf("a-folder") + "): hardware failure"},
    };
    if (!std::filesystem::exists("/dev/lp0"))
        cases.push_back({"the default /dev/lp0, which this machine lacks", "", 152,
                         "LPT1 (not set: no /dev/lp0, and no default printer of a print system "
                         "to print on through lp): device not ready"});
    // No print system either, whatever this machine has: PATH holds nothing.
    DiskFolder nothing;
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", nothing.Path().c_str(), 1);
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessPc pc(Settings({c.destination, "", ""}));
        RunResult result = View(pc, PrintKeys(1));
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::vector<std::string> remarks = pc::TakeClosingRemarks();
        ASSERT_FALSE(remarks.empty());
        EXPECT_EQ(remarks.front(), c.remark);
        EXPECT_FALSE(printers.Exists("missing"));
    }
    setenv("PATH", savedPath.c_str(), 1);
}

// The printer menu of the sample disk: its six printers in their entries, and
// entry 4 between them printing nothing.
TEST(SampleDisk, ThePrinterMenuHasItsPrintersInTheirEntries) {
    const std::string sampleDisk = std::string(BREVINOR_SOURCE_DIR) + "/disk";
    struct EntryCase {
        int entry;
        const char* port;
        bool formFeed;
    };
    const EntryCase cases[] = {{1, "lpt1", true},   {2, "lpt2", true},  {3, "lpt3", true},
                               {4, nullptr, false}, {5, "lpt1", false}, {6, "lpt2", false},
                               {7, "lpt3", false}};
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.entry);
        DiskFolder printers;
        HeadlessPc pc({.currentDirectory = sampleDisk,
                       .printerDestinations = {printers.PathOf("lpt1"), printers.PathOf("lpt2"),
                                               printers.PathOf("lpt3")}});
        // Entry 4 opens a note on the choices; Esc leaves it, the printer menu and
        // the viewer. After a printer entry the first Esc leaves the viewer.
        std::vector<Key> keys = PrintKeys(c.entry);
        keys.insert(keys.end(), {kEscKey, kEscKey, kEscKey});
        pc.Keys(keys);
        RunResult result = pc.Run([] { StartAndView("!viewer.txt"); });
        ASSERT_FALSE(result.halted) << result.report;
        for (const char* port : {"lpt1", "lpt2", "lpt3"}) {
            if (c.port == nullptr || std::string(port) != c.port) {
                EXPECT_FALSE(printers.Exists(port)) << port;
                continue;
            }
            std::string printed = printers.Read(port);
            EXPECT_TRUE(printed.starts_with("\r\n  Texts: reading and scrolling\r\n")) << printed;
            EXPECT_EQ(printed.ends_with("\r\n\f"), c.formFeed);
        }
    }
}

}  // namespace
