#include "pc/signals.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/child_process.h"
#include "pc/halt.h"
#include "pc/keyboard.h"

namespace pc {

namespace {

volatile std::sig_atomic_t endingSignal = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t suspendPending = 0;
volatile std::sig_atomic_t writingToTerminal = 0;
bool installed = false;
int watchedTerminal = -1;

bool TerminalClosed() {
    if (watchedTerminal < 0) return false;
    pollfd terminal{watchedTerminal, 0, 0};
    return poll(&terminal, 1, 0) > 0 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// The signals whose default ends a process with a core dump of a fault.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The other signals whose default ends a process; the real-time ones too.
constexpr int kNamedEndingSignals[] = {SIGTERM, SIGHUP,    SIGQUIT,  SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU, SIGXFSZ,
                                       SIGPOLL, SIGPWR,    SIGSTKFLT};

struct EmergencyRestore {
    int fd = -1;
    char bytes[512];
    size_t length = 0;
    termios mode{};
};
EmergencyRestore emergency;
volatile std::sig_atomic_t emergencyArmed = 0;

// Async-signal-safe: one write and the tty mode.
void GiveTerminalBackNow() {
    if (!emergencyArmed) return;
    emergencyArmed = 0;
    int saved = errno;
    if (emergency.length > 0) {
        ssize_t written = write(emergency.fd, emergency.bytes, emergency.length);
        (void)written;
    }
    tcsetattr(emergency.fd, TCSANOW, &emergency.mode);
    errno = saved;
}

void OnBreak(int) { breakPending = 1; }
void OnResize(int) { resizePending = 1; }
void OnSuspend(int) { suspendPending = 1; }

void OnEndingSignal(int signal) {
    if (writingToTerminal) {
        GiveTerminalBackNow();
        KillEveryChildNow();
        _exit(128 + signal);
    }
    if (!endingSignal) endingSignal = signal;
}

// Installed with SA_RESETHAND and SA_NODEFER: the signal raised again meets
// its default action and ends the process as the fault would have.
void OnCrash(int signal) {
    GiveTerminalBackNow();
    KillEveryChildNow();
    raise(signal);
}

// The sets of signals the program holds and lets through, worked out once: the
// real-time range is the C library's to say, and the walk over every signal
// would cost more than the rest of a key.
struct SignalSets {
    sigset_t ending;  // the ending signals
    sigset_t held;    // what is held outside the waits
    // What each kind of wait keeps held of the mask it is called with: all but
    // the signals it lets through.
    sigset_t keptByWait[3];

    SignalSets() {
        sigemptyset(&ending);
        for (sigset_t& kept : keptByWait) sigfillset(&kept);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (!IsEndingSignal(signal)) continue;
            sigaddset(&ending, signal);
            for (sigset_t& kept : keptByWait) sigdelset(&kept, signal);
        }
        held = ending;
        sigaddset(&held, SIGWINCH);
        sigaddset(&held, SIGTSTP);
        for (WaitKind kind : {WaitKind::Printer, WaitKind::Key})
            sigdelset(&keptByWait[static_cast<int>(kind)], SIGINT);
        sigdelset(&keptByWait[static_cast<int>(WaitKind::Key)], SIGWINCH);
        sigdelset(&keptByWait[static_cast<int>(WaitKind::Key)], SIGTSTP);
    }
};

const SignalSets& Sets() {
    static const SignalSets sets;
    return sets;
}

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    action.sa_handler = handler;
    sigaction(signal, &action, nullptr);
}

}  // namespace

bool IsEndingSignal(int signal) {
    for (int named : kNamedEndingSignals)
        if (signal == named) return true;
    return signal >= SIGRTMIN && signal <= SIGRTMAX;
}

void InstallSignalHandlers() {
    endingSignal = 0;
    resizePending = 0;
    suspendPending = 0;
    writingToTerminal = 0;
    // Ctrl-C: file and device calls go on undisturbed.
    Handle(SIGINT, OnBreak, SA_RESTART);
    Handle(SIGWINCH, OnResize, SA_RESTART);
    Handle(SIGTSTP, OnSuspend, SA_RESTART);
    // No SA_RESTART: a terminal write that an ending signal interrupts is not
    // taken up again.
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&Sets().ending, signal)) Handle(signal, OnEndingSignal, 0);
    for (int signal : kCrashSignals) Handle(signal, OnCrash, SA_RESETHAND | SA_NODEFER);
    // A printer command that quits is a write fault, not the end of the program.
    Handle(SIGPIPE, SIG_IGN, 0);
    // How a printer command ended is seen only where its end is not ignored.
    Handle(SIGCHLD, SIG_DFL, 0);
    sigprocmask(SIG_BLOCK, &Sets().held, nullptr);
    installed = true;
}

void WatchTerminal(int fd) { watchedTerminal = fd; }

int PendingEndingSignal() {
    if (endingSignal || !installed) return endingSignal;
    timespec now{0, 0};
    int signal = sigtimedwait(&Sets().ending, nullptr, &now);
    if (signal > 0)
        endingSignal = signal;
    else if (TerminalClosed())
        endingSignal = SIGHUP;
    return endingSignal;
}

void EndIfSignalled() {
    if (int signal = PendingEndingSignal()) EndProgram(128 + signal);
}

void NoteEndingSignal(int signal) {
    if (!endingSignal) endingSignal = signal;
}

bool TakeResize() {
    if (!resizePending) return false;
    resizePending = 0;
    return true;
}

bool TakeSuspend() {
    if (!suspendPending) return false;
    suspendPending = 0;
    return true;
}

void StopUntilContinued() {
    struct sigaction ours {};
    struct sigaction standard {};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigprocmask(SIG_BLOCK, &suspend, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

int WaitForEvents(pollfd* descriptors, int count, int timeoutMilliseconds, WaitKind kind) {
    sigset_t during;
    sigprocmask(SIG_BLOCK, nullptr, &during);
    sigandset(&during, &during, &Sets().keptByWait[static_cast<int>(kind)]);
    timespec timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000000L};
    // A few descriptors (a key wait, a printer's) need no allocation.
    constexpr int kFewWatched = 4;
    pollfd few[kFewWatched + 1];
    std::vector<pollfd> many(count > kFewWatched ? count + 1 : 0);
    pollfd* watched = count > kFewWatched ? many.data() : few;
    std::copy(descriptors, descriptors + count, watched);
    // The terminal's closing shows as POLLHUP, asked for or not.
    bool watchTerminal = kind != WaitKind::Key && watchedTerminal >= 0;
    if (watchTerminal) watched[count] = {watchedTerminal, 0, 0};
    int ready = ppoll(watched, static_cast<nfds_t>(count + (watchTerminal ? 1 : 0)),
                      timeoutMilliseconds < 0 ? nullptr : &timeout, &during);
    int error = errno;
    std::copy(watched, watched + count, descriptors);
    if (kind != WaitKind::Key) EndIfSignalled();
    errno = error;
    return ready;
}

void ArmEmergencyRestore(int fd, const char* bytes, size_t length, const termios& mode) {
    emergencyArmed = 0;
    emergency.fd = fd;
    emergency.length = std::min(length, sizeof emergency.bytes);
    std::memcpy(emergency.bytes, bytes, emergency.length);
    emergency.mode = mode;
    emergencyArmed = 1;
}

void DisarmEmergencyRestore() { emergencyArmed = 0; }

BreakHeld::BreakHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, &before_);
}

BreakHeld::~BreakHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

// A signal held from before the write is left for the caller to act on the
// ordinary way: only one that comes during the write ends it at once.
TerminalWriteScope::TerminalWriteScope() {
    if (!installed || PendingEndingSignal()) return;
    active_ = true;
    writingToTerminal = 1;
    sigprocmask(SIG_UNBLOCK, &Sets().ending, nullptr);
}

TerminalWriteScope::~TerminalWriteScope() {
    if (!active_) return;
    sigprocmask(SIG_BLOCK, &Sets().ending, nullptr);
    writingToTerminal = 0;
}

long MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace pc
