// One pass of the menu's key loop per iteration: a selection move and what the
// menu draws for it, headless and with the terminal backend's update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "key_cycle_backend.h"
#include "menu/menu_loop.h"
#include "pc/keyboard.h"
#include "sample_disk.h"

namespace {

void MenuPasses(benchmark::State& state, bool onTerminal) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    MeasuredScreen screen(state, onTerminal);
    if (screen.Failed()) return;
    {
        KeyCycleBackend backend(state, {pc::scan::Down, pc::scan::Up}, screen.Backend());
        int16_t result = 0;
        RunMenu(kSampleMenuName, result);
    }
}

void BM_MenuPass_DownUp(benchmark::State& state) { MenuPasses(state, false); }
void BM_MenuPassOnTerminal_DownUp(benchmark::State& state) { MenuPasses(state, true); }
BENCHMARK(BM_MenuPass_DownUp);
BENCHMARK(BM_MenuPassOnTerminal_DownUp);

}  // namespace
