#pragma once
// The ends of a run: a normal end with an exit code, the run-time error report,
// and the model of the 16384-byte call stack whose exhaustion is error 202.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos_error.h"
#include "pc/source_place.h"

namespace pc {

// Exit codes of the platform's own ends, beside the program's: a setting the PC
// cannot be built with (a code page that cannot be had), and a fault of ours.
constexpr int kSettingExitCode = 2;
constexpr int kInternalFaultExitCode = 70;

// Thrown to end the program; main and the headless PC catch it. No clean-up of
// the program's own runs on the way: nothing that unwinds draws or restores.
struct ProgramHalt {
    int exitCode;
    std::string report;  // what DOS leaves on standard output, "" for a normal end
};

// "Runtime error 002 at 1A2B:0042." and CR LF; the location names the call site.
std::string RunTimeErrorReport(int errorNumber, uint16_t segment, uint16_t offset);

[[noreturn]] void EndProgram(int exitCode, std::string report = "");

// How a part of the program came to its end: it returned, it halted (its exit
// code and report), or, on the headless PC, its key script ran out at a key wait.
struct RunEnding {
    enum class Kind { Returned, Halted, OutOfKeys } kind = Kind::Returned;
    int exitCode = 0;
    std::string report;
};
// Runs the part and catches the ends a run can have: the one place they are
// caught. Anything else thrown goes on to the caller.
RunEnding RunToItsEnd(const std::function<void()>& body);

// A line for standard error once the program has ended and the terminal is
// back: what the report alone cannot say (which file of an archive could not
// be unpacked, and why). Kept until taken, at most a few. A remark names files
// of the disk: it is kept as Printable text, so that whichever tool writes it
// out, nothing in it acts on the terminal.
void AddClosingRemark(std::string remark);
std::vector<std::string> TakeClosingRemarks();
[[noreturn]] void RunError(int errorNumber, SourcePlace where = SourcePlace::current());
[[noreturn]] inline void RunError(DosError error, SourcePlace where = SourcePlace::current()) {
    RunError(static_cast<int>(error), where);
}
[[noreturn]] inline void RunError(RunTimeStop stop, SourcePlace where = SourcePlace::current()) {
    RunError(static_cast<int>(stop), where);
}

// The run-time failure rule: a failed file or device operation ends the program.
inline void CheckIo(DosError error, SourcePlace where = SourcePlace::current()) {
    if (error != DosError::None) RunError(error, where);
}

// The call stack of the program as DOS gave it: 16384 bytes. A routine that
// would leave less than 512 bytes beyond its own locals stops with error 202.
constexpr int kStackBytes = 16384;
constexpr int kStackReserve = 512;

class StackFrame {
public:
    explicit StackFrame(int localBytes, SourcePlace where = SourcePlace::current());
    ~StackFrame();
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

private:
    int bytes_;
};

int StackBytesLeft();
void ResetStack();

}  // namespace pc
