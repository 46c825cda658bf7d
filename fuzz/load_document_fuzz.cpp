// LoadDocument on arbitrary file bytes, then every line rendered on the console.
// The store must hold exactly the lines that the line-reading rule, written out
// plainly, gives for the file, as far as the store keeps them (the first 1021
// lines and 23984 characters), then the empty line and the end line, with its
// line starts and filler entries in order; nothing is written outside the two
// blocks, and rendering any line number keeps the cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_console.h"
#include "fuzz_support.h"
#include "pc/dos_files.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace {

constexpr const char* kFileName = "!fuzz.txt";

// The lines the store keeps of a file's lines, before its two end lines.
std::vector<std::string> KeptLines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    int characters = 0;
    for (const std::string& line : lines) {
        if (static_cast<int>(kept.size()) >= kMostTextLines || characters >= kMostTextCharacters)
            break;
        std::string part = line.substr(0, kMostTextCharacters - characters);
        characters += static_cast<int>(part.size());
        kept.push_back(part);
    }
    return kept;
}

std::string StoredLine(const Document& document, int n) {
    int start = LineStart(document, n), end = LineStart(document, n + 1);
    FUZZ_CHECK(0 <= start && start <= end && end <= kBufferBytes,
               "line " + std::to_string(n) + " runs from " + std::to_string(start) + " to " +
                   std::to_string(end));
    return std::string(reinterpret_cast<const char*>(document.buffer) + start, end - start);
}

void CheckStore(const Document& document, std::string_view bytes) {
    std::vector<std::string> expected = KeptLines(fuzz::LinesOf(bytes, 80));
    expected.push_back("");
    expected.push_back(std::string(kEndLine));
    FUZZ_CHECK(document.lineCount == static_cast<int>(expected.size()),
               "line count " + std::to_string(document.lineCount) + ", expected " +
                   std::to_string(expected.size()));
    FUZZ_CHECK(LineStart(document, 1) == 0, "line 1 does not start at 0");
    for (int n = 1; n <= document.lineCount; ++n)
        FUZZ_CHECK(StoredLine(document, n) == expected[n - 1], "line " + std::to_string(n));
    for (int n = document.lineCount + 1; n <= kLineStartEntries && n <= document.lineCount + 24;
         ++n)
        FUZZ_CHECK(LineStart(document, n) == document.fillPosition,
                   "filler entry " + std::to_string(n));
}

void CheckCursorOnTheScreen() {
    uint16_t cursor = pc::ReadCursorPosition();
    FUZZ_CHECK((cursor >> 8) < pc::kScreenRows && (cursor & 0xFF) < pc::kScreenColumns,
               "the cursor left the screen");
}

// Every line, and the numbers around the store's range, as the viewer draws
// them (cut at column 79) and as a console channel would print them.
void RenderEveryLine(Document& document) {
    StartConsole();
    AttachConsole(document.output);
    OpenForWriting(document.output);
    std::vector<int16_t> numbers = {-32768, -1, 0, 1023, 1024, 32767};
    for (int16_t n = 1; n <= document.lineCount + 1; ++n) numbers.push_back(n);
    for (int16_t n : numbers) {
        SetWindow(1, 1, 80, 24);
        MoveCursor(1, 12);
        RenderLine(document, n, 79);
        CheckCursorOnTheScreen();
        SetWindow(1, 1, 79, 24);
        MoveCursor(1, 24);
        RenderLine(document, n);
        CheckCursorOnTheScreen();
    }
    CloseChannel(document.output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteScratchFile(kFileName, bytes);
    pc::ResetMachine({.currentDirectory = fuzz::ScratchFolder()});
    const int fdsBefore = ProcessFdCount();

    // The two blocks as the viewer takes them, or the other way round, so that a
    // write past either one reaches the heap's free part, which the address
    // sanitizer watches.
    Document document{};
    if (size % 2 == 0) {
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts =
            reinterpret_cast<decltype(document.lineStarts)>(pc::TakeBlock(kLineStartBytes));
    } else {
        document.lineStarts =
            reinterpret_cast<decltype(document.lineStarts)>(pc::TakeBlock(kLineStartBytes));
        document.buffer = pc::TakeBlock(kBufferBytes);
    }
    const size_t heapUsed = pc::HeapBytesUsed();

    fuzz::Ending ending = fuzz::RunCatchingEnds([&] { LoadDocument(document, kFileName); });
    FUZZ_CHECK(ending.kind == fuzz::Ending::Kind::Normal,
               "a readable file halted: " + ending.report);
    FUZZ_CHECK(pc::OpenHandleCount() == 0, "the text file was left open");
    FUZZ_CHECK(ProcessFdCount() == fdsBefore, "a descriptor was left open");
    FUZZ_CHECK(pc::HeapBytesUsed() == heapUsed, "loading took heap");
    CheckStore(document, bytes);

    ending = fuzz::RunCatchingEnds([&] { RenderEveryLine(document); });
    FUZZ_CHECK(ending.kind == fuzz::Ending::Kind::Normal, "rendering halted: " + ending.report);
    return 0;
}
