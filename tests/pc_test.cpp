// The PC stand-in: the line-reading rule, DOS files and their error codes, the
// heap, the run-time error report and the stack model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/heap.h"
#include "pc/text_file.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"

namespace {

// The bytes as a text file on a fresh PC, opened; `readLine` is called while a
// line is left, then the file is closed.
void ReadEachLine(const std::string& bytes, const std::function<void(pc::TextFile&)>& readLine) {
    // The folder is declared before the machine, so it is still there while the machine that uses
    // it as current directory is torn down.
    DiskFolder disk;
    disk.Write("lines.txt", bytes);
    HeadlessPc machine({.currentDirectory = disk.Path()});
    pc::TextFile file;
    pc::AssignText(file, "lines.txt");
    EXPECT_EQ(pc::ResetText(file), DosError::None);
    // The loop stops at the end of the file or at the first error from TextAtEnd. `readLine` has
    // to read a line on each call, since nothing else here moves the file forward.
    bool atEnd = false;
    while (pc::TextAtEnd(file, atEnd) == DosError::None && !atEnd) readLine(file);
    EXPECT_EQ(pc::CloseText(file), DosError::None);
}

// Gives the lines exactly as ReadTextLine hands them out. `maximum` must not exceed 255, the size
// of the buffer each line is read into.
std::vector<std::string> ReadAllLines(const std::string& bytes, int maximum = 80) {
    std::vector<std::string> lines;
    ReadEachLine(bytes, [&](pc::TextFile& file) {
        uint8_t text[255];
        int length = 0;
        EXPECT_EQ(pc::ReadTextLine(file, text, maximum, length), DosError::None);
        // The string is built from pointer and length, not as a C string, so a line such as
        // "a\0b\xff" keeps all 4 of its bytes instead of ending at the NUL.
        lines.emplace_back(reinterpret_cast<char*>(text), length);
    });
    return lines;
}

// `maximum` comes last and has a default, so a case names it only when it differs from 80.
struct LineCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
    int maximum = 80;
};

// Two cases traced: in "ab\r\n\ncd" the CR ends "ab", the LF right after it is skipped, and the
// second LF becomes the first character of "\ncd". In the LF-only file nothing ends the line, so
// the 80 characters kept are 50 a's, the LF and 29 b's; the last 21 b's and the final LF are
// dropped.
TEST(LineReading, FollowsTheLineRule) {
    const std::string eighty(80, 'x');
    // clang-format off
    const LineCase cases[] = {
        {"CR LF ends a line", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"CR alone ends a line", "ab\rcd\r", {"ab", "cd"}},
        {"only one LF after a CR is skipped", "ab\r\n\ncd", {"ab", "\ncd"}},
        {"LF alone is a character", "ab\ncd", {"ab\ncd"}},
        {"an LF-only file reads as one line cut to the maximum",
         std::string(50, 'a') + "\n" + std::string(50, 'b') + "\n",
         {std::string(50, 'a') + "\n" + std::string(29, 'b')}},
        {"Ctrl-Z ends the file", "ab\r\n\x1a" "cd\r\n", {"ab"}},
        {"Ctrl-Z inside a line ends it and the file", "ab\x1a" "cd", {"ab"}},
        {"a file of only Ctrl-Z has no lines", "\x1a\x1a", {}},
        {"an empty file has none", "", {}},
        {"a last line without a line end is a line", "ab\r\ncd", {"ab", "cd"}},
        {"a line end at the very end adds no empty line", "ab\r\n", {"ab"}},
        {"blank lines stay in their place", "\r\n\r\nab\r\n\r\n", {"", "", "ab", ""}},
        {"a long line keeps its first characters, the rest is skipped",
         eighty + "yyyy\r\nnext\r\n", {eighty, "next"}},
        {"the rest of a long line is skipped up to a CR alone", eighty + "yy\rnext",
         {eighty, "next"}},
        {"a long line cut at Ctrl-Z ends the file", eighty + "yy\x1a" "more", {eighty}},
        {"the maximum is the caller's", "abcdef\r\n", {"abc"}, 3},
        {"NUL and high bytes are ordinary", std::string("a\0b\xff", 4) + "\r\n",
         {std::string("a\0b\xff", 4)}},
        {"a menu line keeps 255 characters", std::string(300, 'm'),
         {std::string(255, 'm')}, 255},
    };
    // clang-format on
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAllLines(c.file, c.maximum), c.lines);
    }
}

// Line lengths run from 0 to 82, so lengths 81 and 82 also exercise the cut to 80. Odd lines end
// in CR LF and even ones in CR alone, which lets either kind of line end fall near a buffer edge.
TEST(LineReading, LongFilesCrossTheReadBuffer) {
    std::string file;
    std::vector<std::string> expected;
    // Sizing the file by the buffer constant, not by a fixed count of lines, keeps it at three
    // buffers or more if the constant changes.
    for (int i = 0; file.size() < 3 * pc::kTextFileBufferBytes; ++i) {
        // The letter repeats every 26 lines and the length every 83, so a lost, doubled or shifted
        // line shows up in the comparison.
        std::string line(i % 83, static_cast<char>('a' + i % 26));
        file += line + (i % 2 ? "\r\n" : "\r");
        expected.push_back(line.substr(0, 80));
    }
    EXPECT_EQ(ReadAllLines(file), expected);
}

// What the measure says of each line: all its characters, its LFs, its last one.
struct MeasureCase {
    const char* name;
    std::string file;
    std::vector<std::string> measures;  // "length lineFeeds last" a line
};

// Reads with room for only 4 characters, so that most of a longer line is skipped. The measure
// must still count the skipped part, while `length` stays at what was stored.
std::vector<std::string> MeasureAllLines(const std::string& bytes) {
    std::vector<std::string> measures;
    ReadEachLine(bytes, [&](pc::TextFile& file) {
        uint8_t text[4];
        int length = 0;
        pc::LineMeasure measure;
        EXPECT_EQ(pc::ReadTextLine(file, text, 4, length, measure), DosError::None);
        // For "abcdef" followed by Ctrl-Z the measure says 6 and the stored length is 4; for "ab"
        // both are 2.
        EXPECT_EQ(length, std::min<int64_t>(measure.length, 4));
        measures.push_back(std::to_string(measure.length) + " " +
                           std::to_string(measure.lineFeeds) + " " + std::to_string(measure.last));
    });
    return measures;
}

// The third number is the code of the last character, 0 for an empty line. "abcdef\ngh\n\r\n"
// gives "10 2 10": 6 + 1 + 2 + 1 characters, two of them LFs, the last one an LF, which is 10.
TEST(LineReading, MeasuresTheWholeLineBeyondItsMaximum) {
    std::string across;  // LFs on both sides of the read buffer's edge
    // Three bytes for each "ab\n" make the line about 300 bytes longer than the buffer, whatever
    // the remainder of the division, so it cannot fit in one fill.
    const int crossing = pc::kTextFileBufferBytes / 3 + 100;
    for (int i = 0; i < crossing; ++i) across += "ab\n";
    const MeasureCase cases[] = {
        {"a short line", "ab\r\n", {"2 0 98"}},
        {"an empty line has no last character", "\r\nab", {"0 0 0", "2 0 98"}},
        {"the skipped rest counts, its LFs too", "abcdef\ngh\n\r\n", {"10 2 10"}},
        {"a line across the read buffer",
         across + "z\r",
         {std::to_string(3 * crossing + 1) + " " + std::to_string(crossing) + " 122"}},
        {"the LF after a CR is no part of the line", "ab\r\n\ncd", {"2 0 98", "3 1 100"}},
        {"Ctrl-Z ends the line",
         "abcdef\x1a"
         "gh",
         {"6 0 102"}},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureAllLines(c.file), c.measures);
    }
}

// Assigning a name does not open the file. Asking for the end and reading then share one error
// code, while closing has a different one.
TEST(LineReading, ChannelsThatAreNotOpenReportTheirNumbers) {
    HeadlessPc machine;
    pc::TextFile file;
    pc::AssignText(file, "never-opened");
    bool atEnd = false;
    uint8_t text[80];
    int length = 0;
    EXPECT_EQ(pc::TextAtEnd(file, atEnd), DosError::FileNotOpenForInput);
    EXPECT_EQ(pc::ReadTextLine(file, text, 80, length), DosError::FileNotOpenForInput);
    EXPECT_EQ(pc::CloseText(file), DosError::FileNotOpen);
}

TEST(DosFiles, OpeningForReadingGivesDosErrorCodes) {
    DiskFolder disk;
    disk.Write("MENU.MNU", "x");
    disk.Write("sub/Text.TXT", "x");
    disk.MakeFolder("folder");
    // A plain POSIX open of a FIFO for reading waits for a writer. No writer exists here, so an
    // open that waited would hang the test instead of failing it.
    disk.MakeFifo("pipe");
    HeadlessPc machine({.currentDirectory = disk.Path()});
    struct OpenCase {
        const char* name;
        const char* file;
        DosError error;
    };
    const OpenCase cases[] = {
        {"exact name", "MENU.MNU", DosError::None},
        {"name in another case", "menu.mnu", DosError::None},
        {"backslash as a separator, case ignored in each part", "SUB\\text.txt", DosError::None},
        {"missing file", "nothere.mnu", DosError::FileNotFound},
        {"missing path", "nofolder\\x.mnu", DosError::PathNotFound},
        {"a file used as a folder", "MENU.MNU/x", DosError::PathNotFound},
        {"a folder", "folder", DosError::AccessDenied},
        {"a FIFO never blocks", "pipe", DosError::AccessDenied},
        {"a host device", "/dev/zero", DosError::AccessDenied},
        {"a DOS device name", "CON", DosError::AccessDenied},
        {"a DOS device name with an extension", "lpt1.txt", DosError::AccessDenied},
        {"an empty name", "", DosError::FileNotFound},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        int handle = -1;
        EXPECT_EQ(pc::OpenForReading(c.file, handle), c.error);
        if (c.error == DosError::None) {
            EXPECT_EQ(pc::CloseHandle(handle), DosError::None);
        }
    }
    // The refused opens count here too: one that kept its handle would leave the total above 0.
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

TEST(DosFiles, AnUnreadableFileIsAccessDenied) {
    // Permission bits do not stop root, so the open below would succeed and the test would fail
    // for no fault of the code.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    DiskFolder disk;
    disk.Write("secret", "x");
    chmod((disk.Path() + "/secret").c_str(), 0);
    HeadlessPc machine({.currentDirectory = disk.Path()});
    int handle = -1;
    EXPECT_EQ(pc::OpenForReading("secret", handle), DosError::AccessDenied);
}

TEST(DosFiles, TooManyOpenFilesIsError4) {
    DiskFolder disk;
    disk.Write("a", "x");
    HeadlessPc machine({.currentDirectory = disk.Path()});
    int handle = -1;
    // Each open overwrites `handle`, so the earlier numbers are lost and CloseAllHandles is the
    // way to give them all back. The loop uses up exactly kDosHandles, and the next open must be
    // refused.
    for (int i = 0; i < pc::kDosHandles; ++i)
        ASSERT_EQ(pc::OpenForReading("a", handle), DosError::None);
    EXPECT_EQ(pc::OpenForReading("a", handle), DosError::TooManyOpenFiles);
    pc::CloseAllHandles();
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

TEST(DosFiles, ALinkOnAFolderDiskLeadsWhereItsRealPathIs) {
    DiskFolder host;
    host.Write("outside.txt", "x");
    host.Write("disk/!readme.txt", "x");
    host.Write("disk/sub/!deep.txt", "x");
    // The disk is a folder inside the test's own folder, which gives the links something real to
    // reach outside the disk.
    const std::string disk = host.PathOf("disk");
    // A relative link target is resolved from the folder that holds the link, so ".." in these
    // targets means `host`, one level above the disk.
    symlink("!readme.txt", (disk + "/!alias.txt").c_str());
    symlink(".", (disk + "/self").c_str());
    symlink("sub", (disk + "/under").c_str());
    symlink("../outside.txt", (disk + "/!out.txt").c_str());
    symlink("..", (disk + "/up").c_str());
    symlink("nothing", (disk + "/!dangling.txt").c_str());
    symlink("../disk/sub/!deep.txt", (disk + "/!round.txt").c_str());
    struct PlaceCase {
        const char* name;
        std::string path;
        pc::HostPlace place;
        // Compared only for places inside the disk; in the other cases the "" is a filler.
        const char* below;
    };
    const PlaceCase cases[] = {
        {"a file", disk + "/!readme.txt", pc::HostPlace::Inside, "!readme.txt"},
        {"a link to a file beside it", disk + "/!alias.txt", pc::HostPlace::Inside, "!readme.txt"},
        {"a link to the disk's own folder", disk + "/self", pc::HostPlace::Inside, ""},
        {"through a link to the folder, twice", disk + "/self/self/!readme.txt",
         pc::HostPlace::Inside, "!readme.txt"},
        {"a link to a folder below", disk + "/under/!deep.txt", pc::HostPlace::Inside,
         "sub/!deep.txt"},
        {"out of the disk and back in", disk + "/!round.txt", pc::HostPlace::Inside,
         "sub/!deep.txt"},
        {"a link to a file outside", disk + "/!out.txt", pc::HostPlace::Outside, ""},
        {"a link to the folder above", disk + "/up", pc::HostPlace::Outside, ""},
        {"a link to nothing", disk + "/!dangling.txt", pc::HostPlace::Nowhere, ""},
        {"nothing there", disk + "/missing", pc::HostPlace::Nowhere, ""},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting value differs from every expected one, so the link to the disk's own folder
        // passes only if the call really stores "".
        std::string below = "unset";
        EXPECT_EQ(pc::PlaceOnFolderDisk(disk, c.path, &below), c.place);
        if (c.place == pc::HostPlace::Inside) {
            EXPECT_EQ(below, c.below);
        }
    }
    // A disk at the host's top holds every host file.
    EXPECT_EQ(pc::PlaceOnFolderDisk("/", host.PathOf("outside.txt")), pc::HostPlace::Inside);
}

// The blocks take 1000 + 4000 + 4000 of 10000 bytes, which leaves 1000. Releasing to the mark
// keeps only the first block, so 9000 are free again and a block of exactly that size starts where
// `second` did.
TEST(Heap, MarkAndReleaseForgetEveryBlockTakenSince) {
    HeadlessPc machine({.heapBytes = 10000});
    uint8_t* first = pc::TakeBlock(1000);
    pc::HeapMark mark = pc::MarkHeap();
    uint8_t* second = pc::TakeBlock(4000);
    EXPECT_EQ(second, first + 1000);
    pc::TakeBlock(4000);
    EXPECT_EQ(pc::HeapBytesFree(), 1000u);
    pc::ReleaseHeap(mark);
    EXPECT_EQ(pc::HeapBytesFree(), 9000u);
    EXPECT_EQ(pc::TakeBlock(9000), second);
}

// 24001 rounds up to 24008 and 2 rounds up to 8, which makes 24016 bytes used.
TEST(Heap, BlocksOfAnySizeStartOnEightByteBoundaries) {
    HeadlessPc machine({.heapBytes = 40000});
    uint8_t* odd = pc::TakeBlock(24001);
    uint8_t* next = pc::TakeBlock(2);
    EXPECT_EQ(next, odd + 24008);
    // The distance between blocks does not prove alignment on its own; the address itself shows
    // that the heap's start is aligned as well.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % 8, 0u);
    EXPECT_EQ(pc::HeapBytesUsed(), 24016u);
}

TEST(Heap, EveryNewHeapStartsZeroedWhateverTheLastOneHeld) {
    // Written, released and written again below the top, then a new heap of the
    // same size and of another: each block of it reads as zeros, as calloc's.
    for (size_t next : {size_t{10000}, size_t{12000}}) {
        SCOPED_TRACE(next);
        pc::ResetHeap(10000);
        std::fill_n(pc::TakeBlock(3000), 3000, 0xAA);
        pc::ReleaseHeap(0);
        // The second block covers only the first 1000 bytes, so 2000 bytes of 0xAA remain above
        // the heap's top. A reset that cleared no further than the top would leave them behind.
        std::fill_n(pc::TakeBlock(1000), 1000, 0x55);
        pc::ResetHeap(next);
        const uint8_t* block = pc::TakeBlock(next);
        EXPECT_EQ(std::count(block, block + next, 0), static_cast<long>(next));
    }
    // This test sizes the heap itself, without a HeadlessPc, so it resets it once more instead of
    // leaving its last size to later tests.
    pc::ResetHeap();
}

// After 6000 bytes there are 4000 left, so 4001 is the smallest request that cannot fit.
TEST(Heap, ABlockThatDoesNotFitHaltsWith203) {
    HeadlessPc machine({.heapBytes = 10000});
    RunResult result = machine.Run([] {
        pc::TakeBlock(6000);
        pc::TakeBlock(4001);
    });
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.exitCode, 203);
    EXPECT_TRUE(result.report.starts_with("Runtime error 203 at ")) << result.report;
}

// The code is padded to three digits, and the address is two groups of four upper-case hex digits.
// A real halt's address is not known beforehand, so that report is checked by length and pattern.
TEST(RunTimeErrors, TheReportHasItsExactForm) {
    EXPECT_EQ(pc::RunTimeErrorReport(2, 0x1a2b, 0x42), "Runtime error 002 at 1A2B:0042.\r\n");
    EXPECT_EQ(pc::RunTimeErrorReport(203, 0, 0xffff), "Runtime error 203 at 0000:FFFF.\r\n");
    HeadlessPc machine;
    RunResult result = machine.Run([] { pc::CheckIo(DosError::PathNotFound); });
    EXPECT_EQ(result.exitCode, 3);
    ASSERT_EQ(result.report.size(), std::string("Runtime error 003 at XXXX:XXXX.\r\n").size());
    EXPECT_TRUE(std::regex_match(
        result.report, std::regex("Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")));
}

// Endless nesting ends with error 202 once the stack is used up; each level
// gives its bytes back on the way out.
void Nest(int localBytes, int& depth) {
    // The frame takes its bytes when constructed and gives them back when destroyed, so it has to
    // stay a named local that lives as long as the call below it.
    pc::StackFrame frame(localBytes);
    // `depth` goes up only after the frame was granted, so the level that runs out of stack is not
    // counted. The limit of 1000 ends the recursion even if no halt comes.
    if (++depth < 1000) Nest(localBytes, depth);
}

TEST(RunTimeErrors, EndlessNestingStopsWith202) {
    HeadlessPc machine;
    int depth = 0;
    RunResult result = machine.Run([&] { Nest(256, depth); });
    EXPECT_EQ(result.exitCode, 202);
    // The reserve is not available to frames, and the division drops a remainder too small for
    // another 256 bytes.
    EXPECT_EQ(depth, (pc::kStackBytes - pc::kStackReserve) / 256);
    // The halt has to leave through every nested level so that each frame's destructor runs;
    // otherwise bytes would still be missing here.
    EXPECT_EQ(pc::StackBytesLeft(), pc::kStackBytes);
}

}  // namespace
