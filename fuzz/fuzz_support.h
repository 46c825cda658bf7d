#pragma once
// What the fuzz targets share: a scratch folder for the files a run reads, the
// line-reading rule written out plainly as an oracle, the checks that stop a
// run loudly, and the ways a run of the program may end.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "support/process_fds.h"

namespace fuzz {

// Stops the process with the failed condition and a message: libFuzzer keeps
// the input that did it, and a corpus replay fails.
[[noreturn]] void Fail(const char* file, int line, const char* condition, const std::string& what);
#define FUZZ_CHECK(condition, what) \
    do { \
        if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, #condition, (what)); \
    } while (false)

// A folder of this process's own, removed when the process ends.
const std::string& ScratchFolder();
std::string ScratchPath(const std::string& name);
void WriteScratchFile(const std::string& name, std::string_view bytes);
void RemoveScratchFile(const std::string& name);

// The lines of a file by the line-reading rule, each cut to the maximum: up to
// the next CR or Ctrl-Z, the rest of the line skipped up to and including its
// CR, one LF directly after that CR skipped too; nothing after a Ctrl-Z.
std::vector<std::string> LinesOf(std::string_view bytes, size_t maximum);

// How a run of a part of the program ended.
struct Ending {
    enum class Kind { Normal, Halted, OutOfKeys } kind = Kind::Normal;
    int exitCode = 0;
    std::string report;
};

// Runs the body and tells how it ended: a return, a halt of the program, or
// the headless key script running out. Anything else propagates.
Ending RunCatchingEnds(const std::function<void()>& body);

// A halt must be one the program defines: Ctrl-Break with "^C", or a run-time
// error report "Runtime error NNN at SSSS:OOOO." CR LF whose number is the exit
// code and one of the numbers given.
void CheckDefinedHalt(const Ending& ending, const std::vector<int>& numbers);

}  // namespace fuzz
