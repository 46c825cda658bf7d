// The terminal backend over terminfo: the tty in the program's mode, the
// terminal's modes set and undone, every update sent by our screen writer in
// one write, keys decoded by our own decoder.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/signals.h"
#include "pc/video.h"

namespace pc {

namespace {

// The request of a terminal too small for the PC's screen, with the way out;
// the writer breaks it into lines as wide as the terminal.
std::string EnlargeNotice(int columns, int rows) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "brevinor needs a terminal of at least %d x %d; this one is %d x %d. "
                  "Enlarge it, or press q or Esc to leave.",
                  kScreenColumns, kScreenRows, columns, rows);
    return text;
}

// The keys the request names: while the terminal is too small they leave the
// program as Ctrl-C does.
bool LeavesTooSmallTerminal(const BiosKey& key) {
    return !key.extended && (key.code == kEsc || key.code == 'q' || key.code == 'Q');
}

}  // namespace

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
    if (!ReadTerminalType(nullptr, ttyFd_, capabilities_, modes_, problem)) return false;
    emergencyFd_ = open("/dev/tty", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    ArmEmergencyRestore();
    WatchTerminal(ttyFd_);
    ReadSize();
    open_ = true;
    SetProgramMode();
    EnterModes();
    return true;
}

bool Terminal::OpenOnStream(std::FILE* output, const char* type, int rows, int columns,
                            std::string& problem) {
    if (!ReadTerminalType(type, fileno(output), capabilities_, modes_, problem)) return false;
    stream_ = fdopen(fcntl(fileno(output), F_DUPFD_CLOEXEC, 0), "w");
    if (!stream_) {
        problem = "the stream cannot be written";
        return false;
    }
    rows_ = rows;
    columns_ = columns;
    open_ = true;
    EnterModes();
    return true;
}

// What a crash, or an ending signal that meets a stuck terminal write, sends
// on its way out: normal attributes, the cursor shown, keypad and alternate
// screen left; and the tty mode found at start.
void Terminal::ArmEmergencyRestore() {
    std::string bytes = capabilities_.sgr0 + capabilities_.cnorm + modes_.rmkx + modes_.rmcup;
    pc::ArmEmergencyRestore(emergencyFd_ >= 0 ? emergencyFd_ : ttyFd_, bytes.data(), bytes.size(),
                            ttyMode_);
}

// Keys come at once and unechoed; Ctrl-C and Ctrl-Z still raise their signals.
// Ctrl-S and Ctrl-Q, Ctrl-V and Ctrl-O, and Ctrl-\ (the PC's key byte 28,
// not a quit) become keys like the others, Enter comes as CR, and every byte
// comes through with all 8 bits.
void Terminal::SetProgramMode() {
    termios mode = ttyMode_;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_lflag |= ISIG;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ISTRIP | ICRNL | INLCR | IGNCR);
    // A line feed the writer sends stays one byte (the writer never counts on
    // it returning the carriage, nor on its keeping the column).
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cflag |= CS8;
    tcsetattr(ttyFd_, TCSADRAIN, &mode);
}

// The alternate screen, application cursor keys (our decoder reads them) and
// the line-drawing set made ready.
void Terminal::EnterModes() {
    Send(modes_.smcup + modes_.smkx + modes_.enacs);
    if (writer_) writer_->Forget();
}

// The terminal's own attributes, the cursor shown at the bottom-left, keypad
// and alternate screen left.
void Terminal::LeaveModes() {
    output_.clear();
    if (writer_) writer_->Leave(output_);
    output_ += modes_.rmkx;
    output_ += modes_.rmcup;
    Send(output_);
}

// All of it in one write, inside a terminal write: an ending signal that
// meets a terminal that no longer reads gives it back and exits.
void Terminal::Send(const std::string& bytes) {
    if (bytes.empty()) return;
    TerminalWriteScope writing;
    if (stream_) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
        std::fflush(stream_);
        return;
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0 && ttyFd_ >= 0) {
        ssize_t written = write(ttyFd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // the terminal is gone: the next wait finds it out
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// The window's size wins over terminfo's and stale LINES and COLUMNS.
void Terminal::ReadSize() {
    winsize size{};
    if (ttyFd_ >= 0 && ioctl(ttyFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else if (modes_.lines > 0 && modes_.columns > 0) {
        rows_ = modes_.lines;
        columns_ = modes_.columns;
    }
    if (writer_) writer_->Resize(rows_, columns_);
    noticeShown_ = false;
}

void Terminal::ChooseColours(bool monochrome) {
    TerminalColours colours = monochrome ? TerminalColours::None : ColoursOf(capabilities_);
    writer_ = std::make_unique<ScreenWriter>(capabilities_, colours);
    writer_->Resize(rows_, columns_);
}

void Terminal::Restore() {
    if (open_) {
        open_ = false;
        LeaveModes();
        if (ttyFd_ >= 0) tcsetattr(ttyFd_, TCSADRAIN, &ttyMode_);
    }
    DisarmEmergencyRestore();
    WatchTerminal(-1);
    if (stream_) std::fclose(stream_);
    if (ttyFd_ >= 0) close(ttyFd_);
    if (emergencyFd_ >= 0) close(emergencyFd_);
    stream_ = nullptr;
    ttyFd_ = emergencyFd_ = -1;
}

// Ctrl-Z: the terminal given back as at the end, the process stopped; after
// fg, the modes the program set are sent again and the whole screen repainted.
void Terminal::Suspend() {
    LeaveModes();
    tcsetattr(ttyFd_, TCSADRAIN, &ttyMode_);
    DisarmEmergencyRestore();
    StopUntilContinued();
    ArmEmergencyRestore();
    SetProgramMode();
    EnterModes();
    ReadSize();
    Present();
}

void Terminal::Present() {
    if (!open_ || !writer_) return;
    if (TooSmall()) {
        ShowEnlargeNotice();
        return;
    }
    noticeShown_ = false;
    uint16_t dx = ReadCursorPosition();
    output_.clear();
    writer_->Update(TextVideoMemory(), VideoMode() == kMonochromeTextMode, dx >> 8, dx & 0xFF,
                    output_);
    Send(output_);
}

void Terminal::ShowEnlargeNotice() {
    if (noticeShown_) return;
    output_.clear();
    writer_->ShowNotice(EnlargeNotice(columns_, rows_), output_);
    Send(output_);
    noticeShown_ = true;
}

// A new size: the terminal is drawn anew from scratch.
void Terminal::FollowResize() { ReadSize(); }

// Keys typed while the terminal is too small to show the PC are dropped: the
// user cannot see what they would do. Only the keys that the request names
// act: they raise the Ctrl-Break flag.
void Terminal::HandOverDecodedKeys() {
    while (std::optional<BiosKey> key = decoder_.Next()) {
        if (TooSmall()) {
            if (LeavesTooSmallTerminal(*key)) breakPending = 1;
            continue;
        }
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
        if (breakPending || KeyWaiting()) return;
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

}  // namespace pc
