// The terminal backend's screen update on its own: video memory alternates
// between two viewer screens and each Present brings an xterm-256color of
// 80 x 25 up to date, on /dev/null for the time and on a file for the bytes.
// A full repaint alternates two pages (every text row changes); a one-line
// scroll alternates the first page and the one a line further on.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "key_cycle_backend.h"
#include "pc/headless_backend.h"
#include "pc/keyboard.h"
#include "pc/video.h"
#include "sample_disk.h"
#include "viewer/viewer_screen.h"

namespace {

// The viewer's screens at its key waits: top 1, after Down top 2, after Up top
// 1 again, after PgDn top 25.
std::vector<pc::ScreenPicture> ViewerScreens(const SampleDisk& disk) {
    disk.ResetMachineOnDisk();
    pc::HeadlessBackend headless;
    pc::InstallBackend(&headless);
    for (uint8_t scanCode : {pc::scan::Down, pc::scan::Up, pc::scan::PgDn})
        headless.AddKey({pc::KeyEvent::Kind::Extended, scanCode});
    headless.AddKey({pc::KeyEvent::Kind::Byte, pc::kEsc});
    ViewText(kSampleTextName);
    pc::InstallBackend(nullptr);
    return headless.Pictures();
}

void Show(const pc::ScreenPicture& picture) {
    std::copy(picture.cells.begin(), picture.cells.end(), pc::TextVideoMemory());
    pc::SetCursorPosition(picture.cursorDx);
}

long FileSize(std::FILE* file) {
    std::fflush(file);
    struct stat status {};
    return fstat(fileno(file), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

// Bytes the terminal is sent for one update from `from` to `to`, over a few.
double BytesPerUpdate(benchmark::State& state, const pc::ScreenPicture& from,
                      const pc::ScreenPicture& to) {
    constexpr int kUpdates = 20;
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    double bytes = 0;
    {
        std::unique_ptr<pc::Backend> terminal = OpenMeasuredTerminal(state, file);
        if (terminal) {
            Show(from);
            terminal->Present();
            long before = FileSize(file);
            for (int i = 0; i < kUpdates; ++i) {
                Show(i % 2 == 0 ? to : from);
                terminal->Present();
            }
            bytes = static_cast<double>(FileSize(file) - before) / kUpdates;
        }
    }
    std::fclose(file);
    return bytes;
}

void Updates(benchmark::State& state, int fromPicture, int toPicture) {
    SampleDisk disk;
    std::vector<pc::ScreenPicture> screens = ViewerScreens(disk);
    const pc::ScreenPicture& from = screens.at(static_cast<size_t>(fromPicture));
    const pc::ScreenPicture& to = screens.at(static_cast<size_t>(toPicture));
    double bytes = BytesPerUpdate(state, from, to);

    MeasuredScreen screen(state, true);
    if (pc::Backend* terminal = screen.Backend()) {
        Show(from);
        terminal->Present();
        bool forth = true;
        for (auto _ : state) {
            Show(forth ? to : from);
            terminal->Present();
            forth = !forth;
        }
    }
    state.counters["bytes_per_update"] = bytes;
}

void BM_TerminalUpdate_FullRepaint(benchmark::State& state) { Updates(state, 0, 3); }
void BM_TerminalUpdate_OneLineScroll(benchmark::State& state) { Updates(state, 0, 1); }
BENCHMARK(BM_TerminalUpdate_FullRepaint);
BENCHMARK(BM_TerminalUpdate_OneLineScroll);

// An update with nothing changed: what every key wait costs at the least.
void BM_TerminalUpdate_NothingChanged(benchmark::State& state) { Updates(state, 0, 0); }
BENCHMARK(BM_TerminalUpdate_NothingChanged);

}  // namespace
