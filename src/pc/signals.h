#pragma once
// The program's signals, and the waits that let them through (a key wait, a
// printer's wait). Handlers only raise flags, with three exceptions that cannot
// wait: Ctrl-C raises the Ctrl-Break flag at once (the console acts on it at its
// next key read or write); a crash gives the terminal back with async-signal-safe
// writes and dies by its signal; and an ending signal that comes while a terminal
// write is stuck does the same and exits. The terminal backend arms what gives
// the terminal back; nothing here knows terminfo.
//
// The ending signals (every signal whose default would end the program, but
// SIGINT and the crashes), SIGWINCH and SIGTSTP are held (blocked) everywhere
// but inside the waits below, so none can come between the test of its flag
// and the sleep; long work without a wait (reading a file) looks for a held
// ending signal as it goes, through EndIfSignalled.
#include <poll.h>
#include <termios.h>

#include <csignal>
#include <cstddef>

namespace pc {

// Milliseconds of the monotonic clock, for the deadlines of every wait.
long MonotonicMilliseconds();

// Installs the handlers and holds the signals above. Safe to call again.
void InstallSignalHandlers();

// Whether a signal ends the program when it comes (SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGALRM, ...): its default ends a process, and it is neither Ctrl-C
// nor a crash.
bool IsEndingSignal(int signal);

// The terminal whose closing ends the program as SIGHUP does, wherever the
// program is (a shell passes SIGHUP on to its jobs, but not every parent does);
// -1 for none.
void WatchTerminal(int fd);

// The ending signal that has come, taking a held one, or SIGHUP when the
// watched terminal has closed; 0 when none has.
int PendingEndingSignal();
// Ends the program (exit 128 + the signal, the terminal given back on the way)
// when an ending signal has come. A no-op in a process without the handlers.
void EndIfSignalled();
// Notes an ending that comes from no signal: the terminal gone (as SIGHUP).
void NoteEndingSignal(int signal);

// SIGWINCH and SIGTSTP, taken: whether each came since the last call.
bool TakeResize();
bool TakeSuspend();
// Stops the process as SIGTSTP's default would, until SIGCONT; returns after it.
void StopUntilContinued();

// Which signals a wait lets through: the ending signals always; for a key wait
// also SIGINT (held there: elsewhere a Ctrl-Break is noted at once), SIGWINCH
// and SIGTSTP; for a printer's wait also SIGINT, which its caller holds
// outside the sleep (BreakHeld) so that a Ctrl-C that comes ends the sleep.
// A printer's wait is a device wait in all else.
enum class WaitKind { Device, Printer, Key };

// Sleeps in ppoll until one of the descriptors is ready, the time is up
// (timeoutMilliseconds < 0: no limit) or a signal comes. Returns what ppoll
// returns (-1 with EINTR for a signal). A device wait also wakes when the
// watched terminal closes, and ends the program at once when an ending signal
// came; a key wait leaves that to its caller.
int WaitForEvents(pollfd* descriptors, int count, int timeoutMilliseconds, WaitKind kind);

// What gives the terminal back when there is no time to do it properly: bytes
// written to the terminal's descriptor and the tty mode set again. Kept until
// disarmed; the bytes are cut to a few hundred.
void ArmEmergencyRestore(int fd, const char* bytes, size_t length, const termios& mode);
void DisarmEmergencyRestore();

// Holds SIGINT for as long as it lives (a key wait, whose sleep lets it through).
class BreakHeld {
public:
    BreakHeld();
    ~BreakHeld();
    BreakHeld(const BreakHeld&) = delete;
    BreakHeld& operator=(const BreakHeld&) = delete;

private:
    sigset_t before_;
};

// For as long as it lives, the program writes to the terminal: an ending signal
// then gives the terminal back and exits at once, as the write may never end.
class TerminalWriteScope {
public:
    TerminalWriteScope();
    ~TerminalWriteScope();
    TerminalWriteScope(const TerminalWriteScope&) = delete;
    TerminalWriteScope& operator=(const TerminalWriteScope&) = delete;

private:
    bool active_ = false;
};

}  // namespace pc
