/*
 * Ends a run by exception: EndProgram throws a ProgramHalt, RunError builds its report first, and
 * RunToItsEnd turns what it catches into a RunEnding. Beside that, two file-wide states outlast
 * the unwinding: the closing remarks, kept until taken, and the count of stack bytes, which each
 * StackFrame lowers and gives back.
 */
#include "pc/halt.h"

#include <cstdio>
#include <string_view>

#include "charset/printable_text.h"
#include "pc/headless_backend.h"

namespace pc {

namespace {
int stackLeft = kStackBytes;

// A stable 16-bit "segment" for a source file: the same file reports the same
// segment on every run, and the line is the offset.
uint16_t SegmentOf(std::string_view file) {
    // Only the base name is hashed, so the directory a build names does not change the segment.
    size_t slash = file.find_last_of('/');
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    uint16_t hash = 0x1000;
    for (char c : file) hash = static_cast<uint16_t>(hash * 31 + static_cast<uint8_t>(c));
    return hash;
}
}  // namespace

std::string RunTimeErrorReport(int errorNumber, uint16_t segment, uint16_t offset) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", errorNumber % 1000,
                  segment, offset);
    return text;
}

namespace {
constexpr size_t kMostClosingRemarks = 8;
std::vector<std::string> closingRemarks;
}  // namespace

void AddClosingRemark(std::string remark) {
    // Made printable before the comparison, since the kept remarks are in that form; once eight
    // are held, later ones are dropped.
    remark = Printable(remark, false);
    for (const std::string& kept : closingRemarks)
        if (kept == remark) return;
    if (closingRemarks.size() < kMostClosingRemarks) closingRemarks.push_back(std::move(remark));
}

std::vector<std::string> TakeClosingRemarks() {
    std::vector<std::string> taken;
    taken.swap(closingRemarks);
    return taken;
}

RunEnding RunToItsEnd(const std::function<void()>& body) {
    RunEnding ending;
    try {
        body();
    } catch (const ProgramHalt& halt) {
        ending.kind = RunEnding::Kind::Halted;
        ending.exitCode = halt.exitCode;
        ending.report = halt.report;
    } catch (const KeyScriptExhausted&) {
        ending.kind = RunEnding::Kind::OutOfKeys;
    }
    return ending;
}

void EndProgram(int exitCode, std::string report) {
    throw ProgramHalt{exitCode, std::move(report)};
}

void RunError(int errorNumber, SourcePlace where) {
    EndProgram(errorNumber, RunTimeErrorReport(errorNumber, SegmentOf(where.file_name()),
                                               static_cast<uint16_t>(where.line())));
}

StackFrame::StackFrame(int localBytes, SourcePlace where) : bytes_(localBytes) {
    // With all 16384 bytes free, 15872 bytes of locals leave exactly 512 and pass; 15873 stop with
    // error 202.
    if (stackLeft - localBytes < kStackReserve) {
        bytes_ = 0;
        RunError(RunTimeStop::StackOverflow, where);
    }
    stackLeft -= localBytes;
}

StackFrame::~StackFrame() { stackLeft += bytes_; }

int StackBytesLeft() { return stackLeft; }
// Call with no StackFrame alive: its destructor would add its bytes to the full count.
void ResetStack() { stackLeft = kStackBytes; }

}  // namespace pc
