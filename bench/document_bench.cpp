// The document store and the line renderer: loading the largest text the store
// takes, drawing one line, and drawing the 24 rows of a full viewer screen.
#include <benchmark/benchmark.h>

#include "console/text_console.h"
#include "pc/heap.h"
#include "sample_disk.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace {

// A document with its two blocks from the heap, as the viewer takes them.
Document TakeDocument() {
    Document document{};
    document.buffer = pc::TakeBlock(kBufferBytes);
    document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
    AttachConsole(document.output);
    OpenForWriting(document.output);
    return document;
}

void BM_LoadDocument_LargestText(benchmark::State& state) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    Document document = TakeDocument();
    for (auto _ : state) {
        LoadDocument(document, kLargestTextName);
        benchmark::DoNotOptimize(document.lineCount);
    }
    state.counters["lines"] = document.lineCount;
    state.counters["characters"] = document.fillPosition;
}
BENCHMARK(BM_LoadDocument_LargestText);

void BM_RenderLine(benchmark::State& state) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    Document document = TakeDocument();
    LoadDocument(document, kSampleTextName);
    SetWindow(1, 1, 80, 24);
    int16_t n = 1;
    for (auto _ : state) {
        MoveCursor(1, 12);
        RenderLine(document, n, 79);
        n = static_cast<int16_t>(n % 340 + 1);
    }
}
BENCHMARK(BM_RenderLine);

// What the viewer does for a full redraw: clear the text window, then the 24
// rows, each drawn in a window one column wider so that no line wraps.
void BM_FullRedraw24Rows(benchmark::State& state) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    Document document = TakeDocument();
    LoadDocument(document, kSampleTextName);
    int16_t top = 1;
    for (auto _ : state) {
        SetWindow(1, 1, 79, 24);
        SetBackground(1);
        ClearWindow();
        for (int16_t row = 1; row <= 24; ++row) {
            SetWindow(1, 1, 80, 24);
            MoveCursor(1, row);
            RenderLine(document, static_cast<int16_t>(top + row - 1), 79);
        }
        top = static_cast<int16_t>(top % 300 + 1);
    }
}
BENCHMARK(BM_FullRedraw24Rows);

}  // namespace
