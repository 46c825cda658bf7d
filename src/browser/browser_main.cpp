// The program in a web browser: the page puts the reader's disk into the
// in-memory file system and runs the program on it, as the command line runs
// it on a disk it names; the page asks here for the screen and brings its keys.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "browser/browser_backend.h"
#include "browser/browser_keys.h"
#include "browser/browser_screen.h"
#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "disks/disk_open.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/settings.h"
#include "pc/video.h"
#include "picture/screen_markup.h"
#include "picture/screen_raster.h"

namespace {

// Where each printer port prints: a file the page offers for download.
const char* const kPrinterFiles[3] = {"/printer/LPT1.PRN", "/printer/LPT2.PRN",
                                      "/printer/LPT3.PRN"};

// What the terminal would show once the program has ended: the report of a halt
// (DOS's last lines), then the lines on standard error.
std::string closingLines;
std::string screenMarkup;
uint8_t screenPixels[picture::kPictureWidth * picture::kPictureHeight * 4];

void CloseWith(const std::string& line) { closingLines += "brevinor: " + line + "\n"; }

}  // namespace

extern "C" {

// Runs the program on the disk (a folder, an archive or a FAT image of the
// in-memory file system) until it ends; returns its exit code, as brevinor's
// command would (66 for a disk that cannot be opened).
EMSCRIPTEN_KEEPALIVE int brevinor_run(const char* disk, int codePage, int monochrome) {
    closingLines.clear();
    pc::MachineSettings settings = pc::SettingsFromEnvironment(
        monochrome ? pc::DisplayChoice::Monochrome : pc::DisplayChoice::Colour);
    settings.codePage = codePage;
    for (int port = 0; port < 3; ++port) settings.printerDestinations[port] = kPrinterFiles[port];
    std::string problem;
    if (!pc::OpenDisk(disk, settings, problem)) {
        CloseWith(pc::Printable(problem, false));
        return kNoDiskExitStatus;
    }
    if (!pc::LoadCodePage(settings.codePage, problem)) {
        CloseWith(problem + ".");
        return pc::kSettingExitCode;
    }
    pc::ResetMachine(settings);
    pc::BrowserBackend backend;
    pc::InstallBackend(&backend);
    int exitCode = 0;
    try {
        pc::RunEnding ending = pc::RunToItsEnd(RunProgram);
        exitCode = ending.exitCode;
        closingLines = ending.report;
    } catch (const std::bad_alloc&) {
        exitCode = pc::kInternalFaultExitCode;
        CloseWith("internal fault: out of memory");
    } catch (const std::exception& error) {
        exitCode = pc::kInternalFaultExitCode;
        CloseWith(std::string("internal fault: ") + error.what());
    } catch (...) {
        exitCode = pc::kInternalFaultExitCode;
        CloseWith("internal fault: an unknown exception");
    }
    backend.Present();
    pc::InstallBackend(nullptr);
    for (const std::string& remark : pc::TakeClosingRemarks()) CloseWith(remark);
    return exitCode;
}

// The style of the colour classes of the screen's runs, as the exported pages
// have them.
EMSCRIPTEN_KEEPALIVE const char* brevinor_colour_style() {
    static const std::string style = picture::HtmlColourStyle();
    return style.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* brevinor_closing_lines() { return closingLines.c_str(); }

// The screen as the canvas shows it: 640 x 400 RGBA pixels.
EMSCRIPTEN_KEEPALIVE uint8_t* brevinor_screen_pixels(int blinkingShown, int cursorShown) {
    pc::DrawScreenPixels(pc::TakePicture(0), blinkingShown != 0, cursorShown != 0, screenPixels);
    return screenPixels;
}

EMSCRIPTEN_KEEPALIVE const char* brevinor_screen_markup() {
    screenMarkup = pc::ScreenMarkup(pc::TakePicture(0));
    return screenMarkup.c_str();
}

// The 0-based row and column of the cursor, row * 256 + column; -1 off the screen.
EMSCRIPTEN_KEEPALIVE int brevinor_cursor() {
    int row = pc::ReadCursorPosition() >> 8, column = pc::ReadCursorPosition() & 0xFF;
    return row < pc::kScreenRows && column < pc::kScreenColumns ? row * 256 + column : -1;
}

EMSCRIPTEN_KEEPALIVE void brevinor_break() { pc::breakPending = 1; }

// A key of the page: a named key (name not empty) or a character typed, with
// the modifiers as bits (1 Shift, 2 Ctrl, 4 Alt). True where the PC has a code
// for it, which is then waiting in the keyboard queue.
EMSCRIPTEN_KEEPALIVE int brevinor_key(const char* name, int character, int modifiers) {
    pc::KeyModifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0};
    std::optional<pc::BiosKey> key =
        *name ? pc::BiosKeyOfNamedKey(name, held)
              : pc::BiosKeyOfCharacter(static_cast<char32_t>(character), held);
    if (!key) return 0;
    if (key->extended)
        pc::PushExtendedKey(key->code);
    else
        pc::PushKeyByte(key->code);
    return 1;
}

}  // extern "C"
