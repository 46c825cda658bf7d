// The terminal backend on ncursesw: video memory shown at the top-left of the
// terminal's alternate screen, keys read from the terminal and decoded by our
// own decoder, signals turned into flags that the key wait acts on.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

// From terminfo (term.h), which is not included: it makes a macro of every
// capability name ("lines", "columns", ...).
extern "C" int tputs(const char* text, int affectedLines, int (*putCharacter)(int));

#include "platform/backend.h"
#include "platform/code_page.h"
#include "platform/halt.h"
#include "platform/keyboard.h"
#include "platform/terminal_cells.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_settings.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_type.h"
#include "platform/video.h"

namespace pc {

namespace {

// Exit code for an end that is no end of the PC's program: a fault of our own.
constexpr int kInternalFaultExitCode = 70;
// Exit code for a platform setting the PC cannot be built with.
constexpr int kSettingExitCode = 2;

long MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// ---- What each byte is shown as, in the code page in use ----

struct Glyph {
    wchar_t character;
    attr_t attributes;  // A_ALTCHARSET for the terminal's line drawing
};

// How the cells of one attribute byte are shown, worked out once.
struct CellStyle {
    attr_t attributes = A_NORMAL;
    short pair = 0;
    bool blank = false;  // the character does not show
};

// The glyph where the locale can show it in one column; else the terminal's
// line drawing; else "?".
Glyph GlyphFor(uint8_t c) {
    char32_t u = CodePageToUnicode(c);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    wchar_t wide = static_cast<wchar_t>(u);
    if (std::wcrtomb(bytes, wide, &state) != static_cast<size_t>(-1) && wcwidth(wide) == 1)
        return {wide, A_NORMAL};
    if (char letter = LineDrawingLetterOf(u)) {
        wchar_t text[CCHARW_MAX + 1] = {};
        attr_t attributes = A_NORMAL;
        short pair = 0;
        if (getcchar(NCURSES_WACS(letter), text, &attributes, &pair, nullptr) == OK && text[0])
            return {text[0], attributes & A_ALTCHARSET};
    }
    return {L'?', A_NORMAL};
}

// Sends a string capability of the terminal, if it has it, straight to the
// terminal, ahead of anything ncurses still holds: for a mode of the terminal
// that nothing ncurses sends depends on.
std::FILE* capabilityOutput = nullptr;
int PutCapabilityByte(int c) { return std::fputc(c, capabilityOutput); }
void SendCapability(std::FILE* output, const char* name) {
    char* text = tigetstr(const_cast<char*>(name));
    if (!output || !text || text == reinterpret_cast<char*>(-1)) return;
    capabilityOutput = output;
    TerminalWriteScope writing;
    tputs(text, 1, PutCapabilityByte);
    std::fflush(output);
}

// The bytes of string capabilities as the terminal is to be sent them, padding
// worked out: for a way out that has no time to ask terminfo.
std::string* capabilityText = nullptr;
int AppendCapabilityByte(int c) {
    capabilityText->push_back(static_cast<char>(c));
    return c;
}
std::string CapabilitiesText(std::initializer_list<const char*> names) {
    std::string text;
    capabilityText = &text;
    for (const char* name : names) {
        char* capability = tigetstr(const_cast<char*>(name));
        if (capability && capability != reinterpret_cast<char*>(-1))
            tputs(capability, 1, AppendCapabilityByte);
    }
    capabilityText = nullptr;
    return text;
}

// The one-line request of a terminal too small for the PC's screen; a shorter
// wording where the long one does not fit.
std::string EnlargeNotice(int columns, int rows) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "brevinor needs a terminal of at least %d x %d; this one is %d x %d. "
                  "Please enlarge it.",
                  kScreenColumns, kScreenRows, columns, rows);
    if (static_cast<int>(std::strlen(text)) > columns)
        std::snprintf(text, sizeof text, "Please enlarge the terminal to %d x %d (now %d x %d).",
                      kScreenColumns, kScreenRows, columns, rows);
    return text;
}

// ---- The terminal ----

class Terminal final : public Backend {
public:
    ~Terminal() override { Restore(); }

    // Opens the controlling terminal for the PC; false with the reason if
    // there is none that ncurses can drive.
    bool Open(std::string& problem);
    // Opens a terminal of the given type and size that is sent its output on
    // a stream and has no keyboard; false with the reason if ncurses does not
    // know the type.
    bool OpenOnStream(std::FILE* output, const char* type, int rows, int columns,
                      std::string& problem);
    // Chooses how colours are shown, once the video mode is settled: a
    // monochrome display, or a terminal without colours, shows none.
    void ChooseColours(bool monochrome);
    // Whether the terminal can show the colours of the PC.
    bool HasColours() const { return AvailableColours() != TerminalColours::None; }
    // Gives the terminal back as it was found: normal screen, keypad off, the
    // tty in its own mode again. Safe to call more than once.
    void Restore();

    void Present() override;
    void WaitForKeys() override;
    void SoundSpeaker() override {
        TerminalWriteScope writing;
        beep();
    }

private:
    TerminalColours AvailableColours() const;
    void StartCurses();
    void TuneTty();
    bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenColumns; }
    void ShowEnlargeNotice();
    void ShowCursor();
    void WorkOutStyles();
    void ReadyPair(short pair);
    void ScrollRows(const RowShift& shift);
    const cchar_t& CellFor(uint8_t c, uint8_t attribute, bool monochrome);
    void HandOver(const uint8_t* memory, const CellRun& run, bool monochrome);
    void FollowResize();
    void HandOverDecodedKeys();
    void WaitForInput();
    void ArmEmergencyRestore();
    void Suspend();
    [[noreturn]] void EndBySignal();

    int ttyFd_ = -1;
    int emergencyFd_ = -1;  // the terminal again, not blocking: for a way out in haste
    FILE* output_ = nullptr;
    FILE* input_ = nullptr;
    SCREEN* screen_ = nullptr;
    termios ttyMode_{};
    bool open_ = false;
    TerminalColours colours_ = TerminalColours::None;
    Glyph glyphs_[256]{};
    CellStyle styles_[2][256]{};  // by display (colour, monochrome) and attribute
    bool pairReady_[16 * 8]{};   // init_pair done
    // By display, attribute and character. The cells are left unset until made,
    // so that only the pages of the few attributes a screen shows take memory.
    static constexpr size_t kCells = 2 * 256 * 256;
    std::unique_ptr<cchar_t[]> cells_{new cchar_t[kCells]};
    std::bitset<kCells> cellMade_;
    ShownCells shown_;
    int cursorVisibility_ = -1;
    KeyDecoder decoder_;
};

bool Terminal::Open(std::string& problem) {
    ttyFd_ = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (ttyFd_ < 0 && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        ttyFd_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (ttyFd_ < 0 || tcgetattr(ttyFd_, &ttyMode_) != 0) {
        problem = "there is no terminal to show the screen on";
        return false;
    }
    // Asked before anything is sent, so that a terminal that cannot show the
    // screen is left untouched.
    TerminalCapabilities capabilities;
    TerminalModes modes;
    if (!ReadTerminalType(nullptr, ttyFd_, capabilities, modes, problem)) return false;
    output_ = fdopen(fcntl(ttyFd_, F_DUPFD_CLOEXEC, 0), "w");
    input_ = fdopen(fcntl(ttyFd_, F_DUPFD_CLOEXEC, 0), "r");
    use_tioctl(TRUE);  // the window's size wins over stale LINES and COLUMNS
    if (output_ && input_) screen_ = newterm(nullptr, output_, input_);
    if (!screen_) {
        const char* type = std::getenv("TERM");
        problem = std::string("the terminal type \"") + (type ? type : "") + "\" is not known";
        return false;
    }
    emergencyFd_ = open("/dev/tty", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    ArmEmergencyRestore();
    WatchTerminal(ttyFd_);
    StartCurses();
    TuneTty();
    return true;
}

// What a crash, or an ending signal that meets a stuck terminal write, sends
// on its way out: normal attributes, the cursor shown, keypad and alternate
// screen left; and the tty mode found at start.
void Terminal::ArmEmergencyRestore() {
    std::string bytes = CapabilitiesText({"sgr0", "cnorm", "rmkx", "rmcup"});
    pc::ArmEmergencyRestore(emergencyFd_ >= 0 ? emergencyFd_ : ttyFd_, bytes.data(), bytes.size(),
                            ttyMode_);
}

bool Terminal::OpenOnStream(std::FILE* output, const char* type, int rows, int columns,
                            std::string& problem) {
    output_ = fdopen(fcntl(fileno(output), F_DUPFD_CLOEXEC, 0), "w");
    input_ = std::fopen("/dev/null", "re");
    if (output_ && input_) screen_ = newterm(type, output_, input_);
    if (!screen_) {
        problem = std::string("the terminal type \"") + type + "\" is not known";
        return false;
    }
    StartCurses();
    resizeterm(rows, columns);
    return true;
}

void Terminal::StartCurses() {
    open_ = true;
    set_term(screen_);
    cbreak();  // keys come at once; Ctrl-C still raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Application cursor mode (ESC O A and so on), sent as it is: our own
    // decoder reads the keys, so ncurses's keypad() and its table of key
    // sequences would only cost start-up time.
    SendCapability(output_, "smkx");
    set_escdelay(25);  // keys are decoded here, but should ncurses ever read one
    typeahead(-1);  // an update is never cut short by waiting keys
    scrollok(stdscr, FALSE);
    for (int c = 0; c < 256; ++c) glyphs_[c] = GlyphFor(static_cast<uint8_t>(c));
}

// Ctrl-S and Ctrl-Q, Ctrl-V and Ctrl-O, and Ctrl-\\ (the PC's key byte 28,
// not a quit) become keys like the others, and every byte comes through with
// all 8 bits. Ctrl-Z still suspends, as terminal users expect.
void Terminal::TuneTty() {
    termios mode{};
    if (tcgetattr(ttyFd_, &mode) != 0) return;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ISTRIP);
    mode.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cflag |= CS8;
    tcsetattr(ttyFd_, TCSANOW, &mode);
    def_prog_mode();
}

// Eight colours need 64 pairs, sixteen 128: one for every foreground on every
// background.
TerminalColours Terminal::AvailableColours() const {
    if (!has_colors()) return TerminalColours::None;
    int colours = tigetnum(const_cast<char*>("colors"));
    int pairs = tigetnum(const_cast<char*>("pairs"));
    if (colours >= 16 && pairs >= 16 * 8) return TerminalColours::Sixteen;
    if (colours >= 8 && pairs >= 8 * 8) return TerminalColours::Eight;
    return TerminalColours::None;
}

void Terminal::ChooseColours(bool monochrome) {
    colours_ = monochrome ? TerminalColours::None : AvailableColours();
    if (colours_ != TerminalColours::None && start_color() != OK) colours_ = TerminalColours::None;
    WorkOutStyles();
    if (colours_ == TerminalColours::None) return;
    // Pair 0 is black on black, like every other pair a pair of PC colours.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
}

// A pair of PC colours is made known to ncurses the first time a cell shows
// it: a screen shows a dozen of the 128, and each costs as much as a cell.
void Terminal::ReadyPair(short pair) {
    if (pair <= 0 || pairReady_[pair]) return;
    int count = static_cast<int>(colours_);
    init_pair(pair, static_cast<short>(pair % count), static_cast<short>(pair / count));
    pairReady_[pair] = true;
}

void Terminal::Restore() {
    if (open_) {
        open_ = false;
        curs_set(1);
        SendCapability(output_, "rmkx");
        {
            TerminalWriteScope writing;
            endwin();  // the normal screen back, the tty in the mode found at start
        }
        delscreen(screen_);
        screen_ = nullptr;
        if (ttyFd_ >= 0) tcsetattr(ttyFd_, TCSADRAIN, &ttyMode_);
    }
    DisarmEmergencyRestore();
    WatchTerminal(-1);
    if (output_) std::fclose(output_);
    if (input_) std::fclose(input_);
    if (ttyFd_ >= 0) close(ttyFd_);
    if (emergencyFd_ >= 0) close(emergencyFd_);
    output_ = input_ = nullptr;
    ttyFd_ = emergencyFd_ = -1;
}

// Ctrl-Z: the terminal given back as at the end, the process stopped; after
// fg, the modes the program set are sent again and the whole screen repainted.
void Terminal::Suspend() {
    curs_set(1);
    SendCapability(output_, "rmkx");
    {
        TerminalWriteScope writing;
        endwin();
    }
    tcsetattr(ttyFd_, TCSADRAIN, &ttyMode_);
    DisarmEmergencyRestore();
    StopUntilContinued();
    ArmEmergencyRestore();
    reset_prog_mode();
    SendCapability(output_, "smkx");
    cursorVisibility_ = -1;
    clearok(curscr, TRUE);
    Present();
}

// The look of every attribute byte, on a colour display and on a monochrome
// one, in the colours chosen for the terminal.
void Terminal::WorkOutStyles() {
    cellMade_.reset();
    for (int display = 0; display < 2; ++display)
        for (int attribute = 0; attribute < 256; ++attribute) {
            CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), display == 1, colours_);
            CellStyle& style = styles_[display][attribute];
            style.attributes = A_NORMAL;
            if (look.bold) style.attributes |= A_BOLD;
            if (look.blink) style.attributes |= A_BLINK;
            if (look.reverse) style.attributes |= A_REVERSE;
            if (look.underline) style.attributes |= A_UNDERLINE;
            style.blank = look.blank;
            style.pair = 0;
            if (colours_ != TerminalColours::None) {
                if (look.foreground < 0) look = CellLook{7, 0};  // a monochrome look on colours
                style.pair = static_cast<short>(ColourPairOf(look, colours_));
            }
        }
}

// Rows that moved as a block are moved on the terminal too, so that the
// terminal is sent a scroll and the few cells that really changed rather than
// every row of the band again.
void Terminal::ScrollRows(const RowShift& shift) {
    scrollok(stdscr, TRUE);
    wsetscrreg(stdscr, shift.top, shift.bottom);
    wscrl(stdscr, shift.lines);
    wsetscrreg(stdscr, 0, LINES - 1);
    scrollok(stdscr, FALSE);
}

// The ncurses cell for a character in an attribute on a display, made the
// first time it is needed and kept until the colours are chosen again.
const cchar_t& Terminal::CellFor(uint8_t c, uint8_t attribute, bool monochrome) {
    size_t index = (static_cast<size_t>(monochrome) << 16) | (attribute << 8) | c;
    cchar_t& cell = cells_[index];
    if (!cellMade_[index]) {
        const CellStyle& style = styles_[monochrome ? 1 : 0][attribute];
        ReadyPair(style.pair);
        const Glyph& glyph = glyphs_[style.blank ? ' ' : c];
        wchar_t text[2] = {glyph.character, L'\0'};
        setcchar(&cell, text, glyph.attributes | style.attributes, style.pair, nullptr);
        cellMade_[index] = true;
    }
    return cell;
}

void Terminal::HandOver(const uint8_t* memory, const CellRun& run, bool monochrome) {
    cchar_t cells[kScreenColumns];
    const uint8_t* cell = memory + (run.row * kScreenColumns + run.column) * 2;
    for (int i = 0; i < run.length; ++i, cell += 2) cells[i] = CellFor(cell[0], cell[1], monochrome);
    mvadd_wchnstr(run.row, run.column, cells, run.length);
}

void Terminal::Present() {
    if (!open_) return;
    TerminalWriteScope writing;
    if (TooSmall()) {
        ShowEnlargeNotice();
        return;
    }
    const uint8_t* memory = TextVideoMemory();
    bool monochrome = VideoMode() == kMonochromeTextMode;
    std::optional<RowShift> shift = shown_.FindShift(memory, monochrome);
    // ncurses looks for moved lines only where rows have been scrolled: the
    // search costs more than all else in an update that scrolls nothing.
    idlok(stdscr, shift ? TRUE : FALSE);
    if (shift) {
        ScrollRows(*shift);
        shown_.Shift(*shift);
    }
    for (const CellRun& run : shown_.TakeChanges(memory, monochrome))
        HandOver(memory, run, monochrome);
    ShowCursor();
    refresh();
}

// The terminal's cursor stands where the PC's does, hidden while the PC's is
// off the screen.
void Terminal::ShowCursor() {
    uint16_t dx = ReadCursorPosition();
    int row = dx >> 8, column = dx & 0xFF;
    int visibility = row < kScreenRows && column < kScreenColumns ? 1 : 0;
    if (visibility != cursorVisibility_) {
        curs_set(visibility);
        cursorVisibility_ = visibility;
    }
    if (visibility) move(row, column);
}

void Terminal::ShowEnlargeNotice() {
    short pair = 0;  // grey on black, or the terminal's own colours
    if (colours_ != TerminalColours::None)
        pair = static_cast<short>(ColourPairOf(LookOfAttribute(0x07, false, colours_), colours_));
    ReadyPair(pair);
    erase();
    std::string notice = EnlargeNotice(COLS, LINES);
    attr_set(A_NORMAL, pair, nullptr);
    mvaddnstr(0, 0, notice.c_str(), COLS);
    attr_set(A_NORMAL, 0, nullptr);
    curs_set(0);
    cursorVisibility_ = 0;
    refresh();
    shown_.Forget();
}

// A new size: ncurses learns it, and the terminal is drawn anew from scratch.
void Terminal::FollowResize() {
    winsize size{};
    if (ioctl(ttyFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    shown_.Forget();
}

// Keys typed while the terminal is too small to show the PC are dropped: the
// user cannot see what they would do.
void Terminal::HandOverDecodedKeys() {
    while (std::optional<BiosKey> key = decoder_.Next()) {
        if (TooSmall()) continue;
        if (key->extended)
            PushExtendedKey(key->code);
        else
            PushKeyByte(key->code);
    }
}

void Terminal::WaitForKeys() {
    if (ttyFd_ < 0) {  // a terminal on a stream has no keyboard
        Present();
        breakPending = 1;
        return;
    }
    BreakHeld breakHeld;
    for (;;) {
        if (PendingEndingSignal()) EndBySignal();
        if (TakeSuspend()) Suspend();
        if (TakeResize()) FollowResize();
        if (breakPending) return;
        HandOverDecodedKeys();
        if (KeyWaiting()) return;
        Present();
        WaitForInput();
    }
}

// Sleeps until the terminal sends bytes, a signal comes, or held bytes settle.
// An ending signal that came while the screen was presented is acted on by
// the caller; it is not slept through.
void Terminal::WaitForInput() {
    if (PendingEndingSignal()) return;
    int settle = decoder_.MillisecondsToSettle();
    pollfd tty{ttyFd_, POLLIN, 0};
    long before = MonotonicMilliseconds();
    int ready = WaitForEvents(&tty, 1, settle, WaitKind::Key);
    if (ready == 0) {
        decoder_.Waited(settle);
        return;
    }
    if (ready < 0 && errno != EINTR) {
        NoteEndingSignal(SIGHUP);  // no terminal left to wait on
        return;
    }
    if (ready > 0 && (tty.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        char bytes[256];
        ssize_t count = read(ttyFd_, bytes, sizeof bytes);
        if (count > 0) {
            decoder_.Feed(std::string_view(bytes, static_cast<size_t>(count)));
            return;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            NoteEndingSignal(SIGHUP);  // the terminal is gone
            return;
        }
    }
    decoder_.Waited(static_cast<int>(MonotonicMilliseconds() - before));
}

// An ending signal (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, ...), or the terminal
// gone: the program ends as a shell reports a death by that signal, with the
// terminal given back on the way out.
void Terminal::EndBySignal() { EndProgram(128 + PendingEndingSignal()); }

void WriteOut(const std::string& text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::unique_ptr<Backend> OpenTerminalOnStream(std::FILE* output, const char* terminalType,
                                               int rows, int columns, std::string& problem) {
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
    if (!terminal.HasColours() && !settings.colourForced)
        Video().mode = kMonochromeTextMode;
    terminal.ChooseColours(VideoMode() == kMonochromeTextMode);
    InstallBackend(&terminal);

    int exitCode = 0;
    std::string report, fault;
    try {
        program();
    } catch (const ProgramHalt& halt) {
        exitCode = halt.exitCode;
        report = halt.report;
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
