/*
 * Turns a screen's wait for a key into the benchmark's iteration count: WaitForKeys updates the
 * screen, then asks state_ whether to go on. The screen given must outlive the KeyCycleBackend.
 */
#include "key_cycle_backend.h"

#include <clocale>

#include "pc/keyboard.h"
#include "terminal/terminal_run.h"

KeyCycleBackend::KeyCycleBackend(benchmark::State& state, std::vector<uint8_t> scanCodes,
                                 pc::Backend* screen)
    : state_(state), scanCodes_(std::move(scanCodes)), screen_(screen) {
    pc::InstallBackend(this);
}

KeyCycleBackend::~KeyCycleBackend() { pc::InstallBackend(nullptr); }

void KeyCycleBackend::Present() {
    if (screen_) screen_->Present();
}

void KeyCycleBackend::WaitForKeys() {
    Present();
    // KeepRunning starts the clock on its first call, so drawing before the first wait is untimed.
    // With two codes, next_ at 0, 1, 2 pushes the first, the second, the first; scanCodes_ must
    // not be empty.
    if (state_.KeepRunning())
        pc::PushExtendedKey(scanCodes_[next_++ % scanCodes_.size()]);
    else
        pc::PushKeyByte(pc::kEsc);
}

std::unique_ptr<pc::Backend> OpenMeasuredTerminal(benchmark::State& state, std::FILE* output) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::string problem;
    std::unique_ptr<pc::Backend> terminal =
        pc::OpenTerminalOnStream(output, "xterm-256color", 25, 80, problem);
    if (!terminal) state.SkipWithError(problem.c_str());
    return terminal;
}

MeasuredScreen::MeasuredScreen(benchmark::State& state, bool onTerminal) {
    if (!onTerminal) return;
    devNull_ = std::fopen("/dev/null", "w");
    terminal_ = OpenMeasuredTerminal(state, devNull_);
    failed_ = !terminal_;
}

MeasuredScreen::~MeasuredScreen() {
    // Released by hand, since members go only after this body, when the stream would already be
    // closed.
    terminal_.reset();
    if (devNull_) std::fclose(devNull_);
}
