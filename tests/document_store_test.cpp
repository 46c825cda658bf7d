// The document store: text files loaded from real files into the two heap
// blocks, the end lines, the filler entries, and texts beyond the store's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/heap.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"
#include "viewer/document_store.h"

namespace {

constexpr uint8_t kGuard = 0xA5;      // the bytes around the blocks
constexpr uint8_t kUntouched = 0x5A;  // the line-start table before loading
constexpr int kGuardBytes = 64;

// A document in its two heap blocks, each followed by a guard block, so that a
// write past either block shows. The line-start table starts out filled with a
// pattern, so that entries the store never writes show too.
struct DocumentStoreTest : ::testing::Test {
    DiskFolder disk;
    HeadlessPc pc{{.currentDirectory = disk.Path()}};
    Document document{};
    uint8_t* bufferGuard = nullptr;
    uint8_t* lineStartGuard = nullptr;

    DocumentStoreTest() {
        document.buffer = pc::TakeBlock(kBufferBytes);
        bufferGuard = pc::TakeBlock(kGuardBytes);
        document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
        lineStartGuard = pc::TakeBlock(kGuardBytes);
        std::fill_n(bufferGuard, kGuardBytes, kGuard);
        std::fill_n(lineStartGuard, kGuardBytes, kGuard);
        FillLineStarts();
    }

    void FillLineStarts() {
        std::fill_n(reinterpret_cast<uint8_t*>(document.lineStarts), kLineStartBytes, kUntouched);
    }
    void Load(const std::string& bytes) {
        disk.Write("!text.txt", bytes);
        RunResult result = pc.Run([&] { LoadDocument(document, "!text.txt"); });
        ASSERT_FALSE(result.halted) << result.report;
    }
    std::string Line(int n) const {
        int start = LineStart(document, n), end = LineStart(document, n + 1);
        return std::string(reinterpret_cast<const char*>(document.buffer) + start, end - start);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int n = 1; n <= document.lineCount; ++n) lines.push_back(Line(n));
        return lines;
    }
    bool Untouched(int n) const {
        return static_cast<uint16_t>(LineStart(document, n)) == kUntouched * 0x101;
    }
    // The filler entries: every entry after the last line and up to 24 of them
    // hold the fill position, and none after them is written.
    void ExpectFillerEntries() const {
        int last = std::min<int>(document.lineCount + 24, kLineStartEntries);
        for (int n = document.lineCount + 1; n <= last; ++n)
            ASSERT_EQ(LineStart(document, n), document.fillPosition) << "entry " << n;
        for (int n = last + 1; n <= kLineStartEntries; ++n)
            ASSERT_TRUE(Untouched(n)) << "entry " << n;
    }
    void ExpectGuardsWhole() const {
        for (int i = 0; i < kGuardBytes; ++i) {
            ASSERT_EQ(bufferGuard[i], kGuard) << "past the buffer, byte " << i;
            ASSERT_EQ(lineStartGuard[i], kGuard) << "past the line starts, byte " << i;
        }
    }
};

const std::string kEnd(kEndLine);

TEST_F(DocumentStoreTest, TheEdgeCasesGiveTheirLineStartsAndFillPosition) {
    struct StoreCase {
        const char* name;
        std::string file;
        std::vector<std::string> lines;   // the two end lines included
        std::vector<int16_t> lineStarts;  // entries 1 to line count
        int16_t fillPosition;
    };
    const StoreCase cases[] = {
        {"an empty file", "", {"", kEnd}, {0, 0}, 17},
        {"three lines of 2, 0 and 3 characters",
         "ab\r\n\r\ncde\r\n",
         {"ab", "", "cde", "", kEnd},
         {0, 2, 2, 5, 5},
         22},
        {"blank lines stay in their place",
         "\r\nx\r\n\r\n\r\ny\r\n",
         {"", "x", "", "", "y", "", kEnd},
         {0, 0, 1, 1, 1, 2, 2},
         19},
        {"a last line without a line end", "ab\r\ncd", {"ab", "cd", "", kEnd}, {0, 2, 4, 4}, 21},
        {"a line end at the very end adds no line",
         "ab\r\ncd\r\n",
         {"ab", "cd", "", kEnd},
         {0, 2, 4, 4},
         21},
        {"LF alone is a character of the line", "ab\ncd\r\n", {"ab\ncd", "", kEnd}, {0, 5, 5}, 22},
        {"a line of 100 characters keeps 80",
         std::string(100, 'x') + "\r\nz\r\n",
         {std::string(80, 'x'), "z", "", kEnd},
         {0, 80, 81, 81},
         98},
        {"nothing after a Ctrl-Z is read",
         "ab\r\n\x1a"
         "cd\r\n",
         {"ab", "", kEnd},
         {0, 2, 2},
         19},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        FillLineStarts();
        Load(c.file);
        EXPECT_EQ(Lines(), c.lines);
        ASSERT_EQ(document.lineCount, static_cast<int16_t>(c.lineStarts.size()));
        for (int n = 1; n <= document.lineCount; ++n)
            EXPECT_EQ(LineStart(document, n), c.lineStarts[n - 1]) << "entry " << n;
        EXPECT_EQ(document.fillPosition, c.fillPosition);
        ExpectFillerEntries();
    }
}

TEST_F(DocumentStoreTest, TheLargestFileTheTableTakesEndsAtEntry1024) {
    Load(NumberedLines(kMostTextLines));
    EXPECT_EQ(document.lineCount, 1023);
    EXPECT_EQ(Line(1021), "1021....");
    EXPECT_EQ(Line(1022), "");
    EXPECT_EQ(Line(1023), kEnd);
    EXPECT_EQ(document.fillPosition, 1021 * 8 + 17);
    EXPECT_EQ(LineStart(document, 1024), document.fillPosition);
    ExpectGuardsWhole();
}

TEST_F(DocumentStoreTest, FillerEntriesNearTheTableEndStopAtEntry1024) {
    struct FillerCase {
        int fileLines;
        int fillerEntries;
    };
    for (FillerCase c : {FillerCase{998, 24}, {999, 23}, {1010, 12}, {1020, 2}}) {
        SCOPED_TRACE(c.fileLines);
        FillLineStarts();
        Load(NumberedLines(c.fileLines));
        EXPECT_EQ(document.lineCount, c.fileLines + 2);
        int written = 0;
        for (int n = document.lineCount + 1; n <= kLineStartEntries; ++n)
            written += Untouched(n) ? 0 : 1;
        EXPECT_EQ(written, c.fillerEntries);
        ExpectFillerEntries();
        ExpectGuardsWhole();
    }
}

// Beyond the limits the store keeps the text's beginning, up to 1021 lines and
// 23984 characters, and still closes it with the empty line and the end line.
TEST_F(DocumentStoreTest, TextsBeyondTheLimitsKeepWhatFitsAndStillEnd) {
    struct LimitCase {
        const char* name;
        std::string file;
        int16_t lineCount;
        std::string lastTextLine;  // the line before the two end lines
        int16_t fillPosition;
    };
    std::string exactlyFull = NumberedLines(299, 80) + std::string(64, 'f') + "\r\n";
    const LimitCase cases[] = {
        {"one line more than the table takes", NumberedLines(1022), 1023, "1021....",
         1021 * 8 + 17},
        {"far more lines than the table takes", NumberedLines(3000, 1), 1023, "1", 1021 + 17},
        {"more characters than the buffer holds", NumberedLines(310, 80), 302,
         "0300" + std::string(60, '.'), 24001},
        {"a buffer filled exactly takes no later line, not even an empty one",
         exactlyFull + "\r\nlater\r\n", 302, std::string(64, 'f'), 24001},
        {"a line that just fits is kept whole", NumberedLines(299, 80) + "short\r\n", 302, "short",
         299 * 80 + 5 + 17},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        FillLineStarts();
        Load(c.file);
        ASSERT_EQ(document.lineCount, c.lineCount);
        EXPECT_EQ(Line(c.lineCount - 2), c.lastTextLine);
        EXPECT_EQ(Line(c.lineCount - 1), "");
        EXPECT_EQ(Line(c.lineCount), kEnd);
        EXPECT_EQ(document.fillPosition, c.fillPosition);
        EXPECT_LE(LineStart(document, c.lineCount + 1), kBufferBytes);
        ExpectFillerEntries();
        ExpectGuardsWhole();
    }
}

TEST_F(DocumentStoreTest, AppendLineTakesNothingBeyondTheBlocks) {
    document.lineCount = 0;
    document.fillPosition = kBufferBytes - 3;
    AppendLine(document, "abcdef");
    EXPECT_EQ(document.lineCount, 1);
    EXPECT_EQ(document.fillPosition, kBufferBytes);  // "abc" went in, "def" had no room
    AppendLine(document, "more");
    EXPECT_EQ(document.fillPosition, kBufferBytes);
    EXPECT_EQ(LineStart(document, 2), kBufferBytes);

    document.lineCount = kMostLines;
    AppendLine(document, "x");
    EXPECT_EQ(document.lineCount, kMostLines);
    EXPECT_TRUE(Untouched(kLineStartEntries));
    ExpectGuardsWhole();
}

TEST_F(DocumentStoreTest, AFileThatCannotBeOpenedEndsTheProgramWithItsDosError) {
    disk.MakeFolder("!folder");
    struct OpenCase {
        const char* name;
        int exitCode;
    };
    for (OpenCase c : {OpenCase{"!missing.txt", 2}, {"nothere/!a.txt", 3}, {"!folder", 5}}) {
        SCOPED_TRACE(c.name);
        RunResult result = pc.Run([&] { LoadDocument(document, c.name); });
        EXPECT_TRUE(result.halted);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.report.starts_with("Runtime error 00")) << result.report;
    }
}

// The store's one reading of a cut text: the viewer keeps the same as without
// asking, and the text is cut exactly where something of the file is left out.
TEST_F(DocumentStoreTest, ACutTextIsOneThatLeavesSomethingOfTheFileOut) {
    const std::string full80(80, 'x');
    auto lines = [](int count, const std::string& line) {
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += line + "\r\n";
        return bytes;
    };
    // 299 lines of 80 and one of 64: exactly the 23984 characters the store holds.
    const std::string fullCharacters = lines(299, full80) + std::string(64, 'y') + "\r\n";
    struct CutCase {
        const char* name;
        std::string file;
        bool cut;
    };
    const CutCase cases[] = {
        {"a short text", "a\r\nb\r\n", false},
        {"the characters filled exactly, nothing after", fullCharacters, false},
        {"the characters filled, an empty line after", fullCharacters + "\r\n", true},
        {"the last line kept loses its end", lines(299, full80) + std::string(65, 'y'), true},
        {"the lines filled exactly", lines(kMostTextLines, "a"), false},
        {"a line past the lines' limit", lines(kMostTextLines + 1, "a"), true},
        {"a line longer than 80 is cut by its string, not by the store", std::string(200, 'z'),
         false},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file);
        const std::vector<std::string> viewed = Lines();
        bool cut = !c.cut;
        RunResult result =
            pc.Run([&] { cut = LoadDocumentTellingCut(document, String80("!text.txt")); });
        ASSERT_FALSE(result.halted) << result.report;
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(Lines(), viewed);
    }
    ExpectGuardsWhole();
}

TEST_F(DocumentStoreTest, TheFileIsClosedAfterLoading) {
    int before = pc::OpenHandleCount();
    Load("a\r\nb\r\n");
    EXPECT_EQ(pc::OpenHandleCount(), before);
}

}  // namespace

// Once the store is full nothing later in the file is used, so it is not read:
// the bytes this process reads stay far below the file's size. Measured by the
// kernel's count of bytes read (rchar).
long BytesReadSoFar() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    long count = -1;
    char key[32];
    long value = 0;
    while (io && std::fscanf(io, "%31s %ld", key, &value) == 2)
        if (std::string(key) == "rchar:") count = value;
    if (io) std::fclose(io);
    return count;
}

TEST_F(DocumentStoreTest, AFullStoreReadsNoFurther) {
    const std::string tail(8 << 20, 'x');  // one long line after the store is full
    struct FullCase {
        const char* name;
        std::string file;
    };
    const FullCase cases[] = {
        {"all lines taken", NumberedLines(kMostTextLines) + tail},
        {"all characters taken", NumberedLines(310, 80) + tail},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        disk.Write("!text.txt", c.file);
        long before = BytesReadSoFar();
        RunResult result = pc.Run([&] { LoadDocument(document, "!text.txt"); });
        long read = BytesReadSoFar() - before;
        ASSERT_FALSE(result.halted) << result.report;
        EXPECT_EQ(Line(document.lineCount), kEnd);
        EXPECT_LT(read, 1 << 20) << "the rest of the file was read";
        EXPECT_EQ(pc::OpenHandleCount(), 0);
    }
}
