// One pass of the viewer's display loop per iteration: the key, what the
// viewer draws for it, and (in the terminal runs) the update of a real
// terminal backend before the next key, sent to /dev/null. Keys alternate so
// that the viewer never reaches an end: Down and Up scroll one line each,
// PgDn and PgUp and End and Home redraw all 24 rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "key_cycle_backend.h"
#include "pc/keyboard.h"
#include "sample_disk.h"
#include "viewer/viewer_screen.h"

namespace {

using pc::scan::Down, pc::scan::End, pc::scan::Home, pc::scan::PgDn, pc::scan::PgUp, pc::scan::Up;

void ViewerPasses(benchmark::State& state, std::vector<uint8_t> keys, bool onTerminal) {
    SampleDisk disk;
    disk.ResetMachineOnDisk();
    MeasuredScreen screen(state, onTerminal);
    if (screen.Failed()) return;
    {
        KeyCycleBackend backend(state, std::move(keys), screen.Backend());
        ViewText(kSampleTextName);
        if (backend.Beeps() != 0)
            state.SkipWithError("a key beeped: the pass is not the one meant");
    }
}

void BM_ViewerPass_DownUp(benchmark::State& state) { ViewerPasses(state, {Down, Up}, false); }
void BM_ViewerPass_PgDnPgUp(benchmark::State& state) { ViewerPasses(state, {PgDn, PgUp}, false); }
void BM_ViewerPass_EndHome(benchmark::State& state) { ViewerPasses(state, {End, Home}, false); }
BENCHMARK(BM_ViewerPass_DownUp);
BENCHMARK(BM_ViewerPass_PgDnPgUp);
BENCHMARK(BM_ViewerPass_EndHome);

void BM_ViewerPassOnTerminal_DownUp(benchmark::State& state) {
    ViewerPasses(state, {Down, Up}, true);
}
void BM_ViewerPassOnTerminal_PgDnPgUp(benchmark::State& state) {
    ViewerPasses(state, {PgDn, PgUp}, true);
}
void BM_ViewerPassOnTerminal_EndHome(benchmark::State& state) {
    ViewerPasses(state, {End, Home}, true);
}
BENCHMARK(BM_ViewerPassOnTerminal_DownUp);
BENCHMARK(BM_ViewerPassOnTerminal_PgDnPgUp);
BENCHMARK(BM_ViewerPassOnTerminal_EndHome);

}  // namespace
