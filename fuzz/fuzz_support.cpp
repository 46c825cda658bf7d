/*
 * Gives the fuzz targets their files on disk, a plain line cutter to compare with, and checks on
 * how a run ended. A target writes its input with WriteScratchFile, runs program code through
 * RunCatchingEnds and can hand the Ending to CheckDefinedHalt. A failed check goes to Fail, which
 * aborts the process. The scratch folder is made by the first call that needs it and shared by
 * later ones.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "pc/halt.h"
#include "pc/headless_backend.h"
#include "support/disk_folder.h"

namespace fuzz {

void Fail(const char* file, int line, const char* condition, const std::string& what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, condition, what.c_str());
    std::fflush(stderr);
    std::abort();
}

const std::string& ScratchFolder() {
    static DiskFolder folder;
    return folder.Path();
}

std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/" + name; }

void WriteScratchFile(const std::string& name, std::string_view bytes) {
    std::FILE* file = std::fopen(ScratchPath(name).c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "cannot write " + ScratchPath(name));
    // Empty input still leaves an empty file, replacing the previous one; its view may hold a null
    // pointer, which fwrite must not get.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void RemoveScratchFile(const std::string& name) { std::remove(ScratchPath(name).c_str()); }

std::vector<std::string> LinesOf(std::string_view bytes, size_t maximum) {
    constexpr char kCr = 13, kLf = 10, kCtrlZ = 26;
    std::vector<std::string> lines;
    size_t i = 0;
    // "ab" CR LF "cd" Ctrl-Z gives "ab" and "cd", and a CR at the very end starts no further line.
    // An LF without a CR before it stays in the line as a character.
    while (i < bytes.size() && bytes[i] != kCtrlZ) {
        std::string line;
        while (i < bytes.size() && bytes[i] != kCr && bytes[i] != kCtrlZ) {
            if (line.size() < maximum) line += bytes[i];
            ++i;
        }
        if (i < bytes.size() && bytes[i] == kCr) {
            ++i;
            if (i < bytes.size() && bytes[i] == kLf) ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

Ending RunCatchingEnds(const std::function<void()>& body) {
    Ending ending;
    pc::RunEnding run = pc::RunToItsEnd(body);
    if (run.kind == pc::RunEnding::Kind::Halted) ending.kind = Ending::Kind::Halted;
    if (run.kind == pc::RunEnding::Kind::OutOfKeys) ending.kind = Ending::Kind::OutOfKeys;
    ending.exitCode = run.exitCode;
    ending.report = run.report;
    return ending;
}

void CheckDefinedHalt(const Ending& ending, const std::vector<int>& numbers) {
    if (ending.kind != Ending::Kind::Halted) return;
    // Code 255 is settled by its "^C" report alone, before the numbers given are looked at.
    if (ending.exitCode == 255) {
        FUZZ_CHECK(ending.report == "^C\r\n", "Ctrl-Break left: " + ending.report);
        return;
    }
    bool known = false;
    for (int number : numbers) known = known || number == ending.exitCode;
    FUZZ_CHECK(known, "a halt with an unexpected number: " + ending.report);
    static const std::regex kReport("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    FUZZ_CHECK(std::regex_match(ending.report, kReport), "a malformed report: " + ending.report);
    char number[8];
    std::snprintf(number, sizeof number, "%03d", ending.exitCode);
    // "Runtime error " takes 14 characters, so the three digits start at 14. The match above
    // guarantees the report is long enough for compare not to throw.
    FUZZ_CHECK(ending.report.compare(14, 3, number) == 0,
               "the report's number is not the exit code: " + ending.report);
}

}  // namespace fuzz
