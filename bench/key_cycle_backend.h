#pragma once
// A PC whose keyboard presses a cycle of extended keys for as long as a
// benchmark runs, and then Esc: every key wait is one iteration, so that one
// iteration is one pass of a screen's key loop, from the key to the next wait.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pc/backend.h"

class KeyCycleBackend final : public pc::Backend {
public:
    // `screen`, when given, is brought up to date at every key wait, as the
    // terminal is before every key; otherwise nothing is shown.
    KeyCycleBackend(benchmark::State& state, std::vector<uint8_t> scanCodes,
                    pc::Backend* screen = nullptr);
    ~KeyCycleBackend() override;

    void Present() override;
    void WaitForKeys() override;
    void SoundSpeaker() override { ++beeps_; }

    int Beeps() const { return beeps_; }

private:
    benchmark::State& state_;
    std::vector<uint8_t> scanCodes_;
    size_t next_ = 0;
    pc::Backend* screen_;
    int beeps_ = 0;
};

// The terminal backend on /dev/null (or another stream): an xterm-256color of
// 80 x 25 in a UTF-8 locale. Ends the benchmark with an error when it cannot
// be opened.
std::unique_ptr<pc::Backend> OpenMeasuredTerminal(benchmark::State& state, std::FILE* output);

// The screen a pass is measured on: none, or the terminal backend on /dev/null.
// It gives back the terminal, then the stream, when it goes.
class MeasuredScreen {
public:
    MeasuredScreen(benchmark::State& state, bool onTerminal);
    ~MeasuredScreen();
    MeasuredScreen(const MeasuredScreen&) = delete;
    MeasuredScreen& operator=(const MeasuredScreen&) = delete;

    // Whether the terminal was asked for and could not be opened.
    bool Failed() const { return failed_; }
    pc::Backend* Backend() const { return terminal_.get(); }

private:
    std::FILE* devNull_ = nullptr;
    std::unique_ptr<pc::Backend> terminal_;
    bool failed_ = false;
};
