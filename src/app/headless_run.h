#pragma once
// The program run whole on the headless PC, with a script of keys instead of a
// keyboard: what brevinor-shot pictures and the web export draws its pages from.
#include <string>
#include <vector>

#include "pc/headless_backend.h"
#include "pc/machine.h"

// How a run of the program on the headless PC ended: its exit code and report
// (0 and "" where the keys ran out at a key wait).
struct ProgramEnd {
    int exitCode = 0;
    std::string report;
};

// Runs the program on the headless PC, freshly reset to the settings, with the
// keys, until it ends or the keys run out; the backend keeps the pictures.
ProgramEnd RunOnHeadlessPc(const pc::MachineSettings& settings,
                           const std::vector<pc::KeyEvent>& keys, pc::HeadlessBackend& backend);
