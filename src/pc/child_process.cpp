#include "pc/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "pc/signals.h"

namespace pc {

namespace {

// The live children, for the kill at the program's end: a pid each, 0 for a
// free slot, negative for a child its owner let go (left to run, reaped when
// the next child starts). Atomic, so that a signal handler may read it.
constexpr int kMostLiveChildren = 256;
std::atomic<pid_t> liveChildren[kMostLiveChildren];

bool NoteLiveChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : liveChildren) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return true;
    }
    return false;
}

void ForgetChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : liveChildren) {
        pid_t held = slot.load();
        if (held == pid || held == -pid) slot.store(0);
    }
}

void LetChildGo(pid_t pid) {
    for (std::atomic<pid_t>& slot : liveChildren) {
        pid_t held = pid;
        slot.compare_exchange_strong(held, -pid);
    }
}

// The children let go that have ended since, reaped so as to leave no zombie.
void ReapLetGo() {
    for (std::atomic<pid_t>& slot : liveChildren) {
        pid_t held = slot.load();
        if (held >= 0) continue;
        pid_t waited = waitpid(-held, nullptr, WNOHANG);
        if (waited == -held || (waited < 0 && errno == ECHILD)) slot.store(0);
    }
}

void KillAtExit() { KillEveryChildNow(); }

// The handler is taken off as it runs (SA_RESETHAND) and the signal is not held
// back meanwhile (SA_NODEFER): raised again, it ends the program as before.
void EndWithChildren(int signal) {
    const int error = errno;
    KillEveryChildNow();
    raise(signal);
    errno = error;
}

bool Runnable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

ChildEnd EndOfStatus(int status) {
    if (WIFSIGNALED(status)) return {ChildEndKind::Signalled, WTERMSIG(status)};
    return {ChildEndKind::Exited, WEXITSTATUS(status)};
}

// What the child is to do, worked out before the fork: the child allocates
// nothing and calls only async-signal-safe functions until it execs or runs
// its function.
struct ChildPlan {
    pid_t parent = 0;
    int report = -1;  // the write end of the pipe that says why it did not start
    int given[3] = {-1, -1, -1};
    const char* folder = nullptr;
    const char* program = nullptr;  // nullptr: the function
    char* const* argv = nullptr;
};

[[noreturn]] void NotStartedInChild(int report, int error) {
    ssize_t written = write(report, &error, sizeof error);
    (void)written;
    _exit(127);
}

// Closes every descriptor from 4 up in one call, where the kernel has the call;
// false where it has not (the browser's system library names none).
bool CloseFromFour() {
#ifdef SYS_close_range
    return syscall(SYS_close_range, 4U, ~0U, 0U) == 0;
#else
    return false;
#endif
}

// In the child: no children of ours, a session of its own (no controlling
// terminal, so neither the keys nor /dev/tty, nor the terminal's Ctrl-C),
// killed when we die, every signal at its default and none blocked, the given
// descriptors (else /dev/null) as 0 to 2, the report pipe as 3 (closed on
// exec), nothing else open, and the folder to run in.
void PrepareChild(const ChildPlan& plan) {
    for (std::atomic<pid_t>& slot : liveChildren) slot.store(0);
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != plan.parent) _exit(127);  // we died before the line above
    struct sigaction standard {};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Every source moved above 2 first, so that none is overwritten before it
    // is copied, whichever of 0 to 2 it is.
    int report = fcntl(plan.report, F_DUPFD_CLOEXEC, 3);
    if (report < 0) _exit(127);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) NotStartedInChild(report, errno);
    int moved[3];
    for (int fd = 0; fd < 3; ++fd) {
        moved[fd] = fcntl(plan.given[fd] >= 0 ? plan.given[fd] : null, F_DUPFD_CLOEXEC, 3);
        if (moved[fd] < 0) NotStartedInChild(report, errno);
    }
    for (int fd = 0; fd < 3; ++fd)
        if (dup2(moved[fd], fd) < 0) NotStartedInChild(report, errno);
    if (plan.folder && chdir(plan.folder) != 0) NotStartedInChild(report, errno);
    if (report != 3) {
        if (dup3(report, 3, O_CLOEXEC) < 0) NotStartedInChild(report, errno);
        report = 3;
    }
    if (!CloseFromFour()) {
        long most = sysconf(_SC_OPEN_MAX);
        for (long fd = 4; fd < (most > 0 ? most : 1024); ++fd) close(static_cast<int>(fd));
    }
}

}  // namespace

// Starts a child by either plan, and follows it from here.
struct ChildStarter {
    static ChildProcess NotStarted(int error) {
        ChildProcess child;
        child.ended_ = true;
        child.end_ = {ChildEndKind::NotStarted, error};
        return child;
    }

    static ChildProcess Start(ChildPlan plan, const std::function<int()>* body,
                              const ChildOptions& options) {
        static const bool killAtExit = std::atexit(KillAtExit) == 0;
        (void)killAtExit;
        ReapLetGo();
        int reportFds[2];
        if (pipe2(reportFds, O_CLOEXEC) != 0) return NotStarted(errno);
        plan.parent = getpid();
        plan.report = reportFds[1];
        plan.given[0] = options.input;
        plan.given[1] = options.output;
        plan.given[2] = options.error;
        plan.folder = options.folder.empty() ? nullptr : options.folder.c_str();
        if (body) std::fflush(nullptr);  // nothing buffered is written twice
        const long started = MonotonicMilliseconds();
        pid_t pid = fork();
        if (pid == 0) {
            PrepareChild(plan);
            if (plan.program) {
                execv(plan.program, plan.argv);
                NotStartedInChild(3, errno);
            }
            close(3);
            int status = kChildThrewStatus;
            try {
                status = (*body)();
            } catch (...) {}
            KillEveryChildNow();
            _exit(status);
        }
        int forkError = errno;
        close(reportFds[1]);
        if (pid < 0) {
            close(reportFds[0]);
            return NotStarted(forkError);
        }
        ChildProcess child;
        child.pid_ = pid;
        bool noted = NoteLiveChild(pid);
        // It has started once the pipe closes with nothing said: at its exec,
        // or when its function begins.
        int error = 0;
        ssize_t count;
        do {
            count = read(reportFds[0], &error, sizeof error);
        } while (count < 0 && errno == EINTR);
        close(reportFds[0]);
        if (count > 0 || !noted) {
            child.Kill();
            return NotStarted(count > 0 ? error : EAGAIN);
        }
#ifdef SYS_pidfd_open
        child.endFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
        if (options.deadlineMilliseconds >= 0)
            child.deadline_ = started + options.deadlineMilliseconds;
        return child;
    }
};

ChildProcess::~ChildProcess() { Release(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    Release();
    pid_ = std::exchange(other.pid_, -1);
    endFd_ = std::exchange(other.endFd_, -1);
    deadline_ = std::exchange(other.deadline_, -1);
    ended_ = std::exchange(other.ended_, false);
    end_ = std::exchange(other.end_, {});
    return *this;
}

void ChildProcess::Release() {
    if (pid_ > 0 && !ended_) LetChildGo(pid_);
    if (endFd_ >= 0) close(endFd_);
    pid_ = -1;
    endFd_ = -1;
    ended_ = false;
}

bool ChildProcess::Reap(bool wait) {
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return false;
    // An end taken by another (where SIGCHLD is ignored) is counted a clean one:
    // nothing says otherwise.
    end_ = waited == pid_ ? EndOfStatus(status) : ChildEnd{ChildEndKind::Exited, 0};
    ended_ = true;
    ForgetChild(pid_);
    return true;
}

bool ChildProcess::Ended() {
    if (ended_ || pid_ <= 0) return true;
    if (Reap(false)) return true;
    if (deadline_ >= 0 && MonotonicMilliseconds() >= deadline_) {
        Kill();
        if (end_ == ChildEnd{ChildEndKind::Signalled, SIGKILL})
            end_ = {ChildEndKind::KilledAtDeadline, 0};
    }
    return ended_;
}

ChildEnd ChildProcess::Wait() {
    ChildProcess* self = this;
    WaitForFirst({self});
    return end_;
}

void ChildProcess::Kill() {
    if (pid_ <= 0 || ended_) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);  // in case it is not yet the leader of its group
    Reap(true);
}

ChildProcess SpawnProgram(const std::vector<std::string>& arguments, const ChildOptions& options) {
    if (arguments.empty()) return ChildStarter::NotStarted(EINVAL);
    // A path is run as it is, so that exec says why it cannot be.
    std::string program =
        arguments[0].find('/') != std::string::npos ? arguments[0] : FindProgram(arguments[0]);
    if (program.empty()) return ChildStarter::NotStarted(ENOENT);
    // A program found from our folder is run from the child's.
    if (!options.folder.empty() && program[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (!here) return ChildStarter::NotStarted(errno);
        program = std::string(here) + "/" + program;
        std::free(here);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ChildPlan plan;
    plan.program = program.c_str();
    plan.argv = argv.data();
    return ChildStarter::Start(plan, nullptr, options);
}

ChildProcess SpawnFunction(const std::function<int()>& body, const ChildOptions& options) {
    return ChildStarter::Start(ChildPlan{}, &body, options);
}

int WaitForFirst(const std::vector<ChildProcess*>& children, long mostMilliseconds) {
    if (children.empty()) return -1;
    const long until = mostMilliseconds < 0 ? -1 : MonotonicMilliseconds() + mostMilliseconds;
    for (bool first = true;; first = false) {
        long now = MonotonicMilliseconds();
        long soonest = until < 0 ? -1 : std::max(0L, until - now);
        std::vector<pollfd> watched;
        for (size_t i = 0; i < children.size(); ++i) {
            ChildProcess& child = *children[i];
            if (child.Ended()) return static_cast<int>(i);
            long left = child.deadline_ < 0 ? -1 : std::max(0L, child.deadline_ - now);
            if (child.endFd_ < 0)
                left = left < 0 ? kChildLookMilliseconds
                                : std::min<long>(left, kChildLookMilliseconds);
            if (left >= 0) soonest = soonest < 0 ? left : std::min(soonest, left);
            if (child.endFd_ >= 0) watched.push_back({child.endFd_, POLLIN, 0});
        }
        // Each child looked at once more after the time is up.
        if (!first && until >= 0 && now >= until) return -1;
        WaitForEvents(watched.data(), static_cast<int>(watched.size()), static_cast<int>(soonest),
                      WaitKind::Device);
    }
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return Runnable(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0, end; start <= folders.size(); start = end + 1) {
        end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (Runnable(candidate)) return candidate;
    }
    return "";
}

void KillEveryChildNow() {
    for (std::atomic<pid_t>& slot : liveChildren) {
        pid_t held = slot.load();
        if (held == 0) continue;
        pid_t pid = held < 0 ? -held : held;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
}

void EndChildrenWithUs() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL ||
            (before.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction ending {};
        ending.sa_handler = EndWithChildren;
        sigemptyset(&ending.sa_mask);
        ending.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &ending, nullptr);
    }
}

}  // namespace pc
