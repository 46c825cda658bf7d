// The program started and ended on a terminal: the code page and the machine
// set up, the terminal opened, the program run, and the terminal given back on
// every way out before the report of a halt is written.
#include "terminal/terminal_run.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "charset/code_page.h"
#include "pc/halt.h"
#include "pc/signals.h"
#include "pc/video.h"
#include "terminal/terminal.h"

namespace pc {

namespace {

void WriteOut(const std::string& text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::unique_ptr<Backend> OpenTerminalOnStream(std::FILE* output, const char* terminalType, int rows,
                                              int columns, std::string& problem) {
    auto terminal = std::make_unique<Terminal>();
    if (!terminal->OpenOnStream(output, terminalType, rows, columns, problem)) return nullptr;
    terminal->ChooseColours(false);
    return terminal;
}

int RunOnTerminal(const MachineSettings& settings, void (*program)()) {
    std::string problem;
    if (!LoadCodePage(settings.codePage, problem)) {
        std::fprintf(stderr, "brevinor: %s.\n", problem.c_str());
        return kSettingExitCode;
    }
    ResetMachine(settings);
    InstallSignalHandlers();
    // The character set is all the program takes from the locale.
    std::setlocale(LC_CTYPE, "");

    Terminal terminal;
    if (!terminal.Open(problem)) {
        terminal.Restore();
        std::fprintf(stderr, "brevinor: %s.\n", problem.c_str());
        return 1;
    }
    if (!terminal.HasColours() && !settings.colourForced) Video().mode = kMonochromeTextMode;
    terminal.ChooseColours(VideoMode() == kMonochromeTextMode);
    InstallBackend(&terminal);

    int exitCode = 0;
    std::string report, fault;
    try {
        RunEnding ending = RunToItsEnd(program);
        exitCode = ending.exitCode;
        report = ending.report;
    } catch (const std::bad_alloc&) {
        exitCode = kInternalFaultExitCode;
        fault = "out of memory";
    } catch (const std::exception& error) {
        exitCode = kInternalFaultExitCode;
        fault = error.what();
    } catch (...) {
        exitCode = kInternalFaultExitCode;
        fault = "an unknown exception";
    }
    // The last screen, for a terminal without an alternate screen to leave.
    if (fault.empty()) terminal.Present();
    InstallBackend(nullptr);
    terminal.Restore();
    WriteOut(report);
    for (const std::string& remark : TakeClosingRemarks())
        std::fprintf(stderr, "brevinor: %s\n", remark.c_str());
    if (!fault.empty()) std::fprintf(stderr, "brevinor: internal fault: %s\n", fault.c_str());
    return exitCode;
}

}  // namespace pc
