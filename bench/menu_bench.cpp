// The menu file reader and the menu window on a menu of 19 entries.
#include <benchmark/benchmark.h>

#include "menu/menu_file.h"
#include "menu/menu_window.h"
#include "sample_disk.h"

namespace {

void BM_LoadMenu19Entries(benchmark::State& state) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    int16_t column = 1, row = 1;
    for (auto _ : state) {
        LoadMenu(kSampleMenuName, column, row);
        benchmark::DoNotOptimize(Menu.entryCount);
    }
}
BENCHMARK(BM_LoadMenu19Entries);

// One pass of a menu as the menu loop makes it: read, frame, entries.
void BM_LoadAndDrawMenu19Entries(benchmark::State& state) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    int16_t column = 1, row = 1, selected = 1;
    for (auto _ : state) {
        LoadMenu(kSampleMenuName, column, row);
        DrawMenuFrame(column, row);
        DrawMenuEntries(column, row, selected);
        selected = static_cast<int16_t>(selected % 19 + 1);
    }
}
BENCHMARK(BM_LoadAndDrawMenu19Entries);

// What a selection move draws: the entry rows, with another entry selected.
void BM_DrawMenuEntries19(benchmark::State& state) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    int16_t column = 1, row = 1, selected = 1;
    LoadMenu(kSampleMenuName, column, row);
    DrawMenuFrame(column, row);
    for (auto _ : state) {
        DrawMenuEntries(column, row, selected);
        selected = static_cast<int16_t>(selected % 19 + 1);
    }
}
BENCHMARK(BM_DrawMenuEntries19);

}  // namespace
