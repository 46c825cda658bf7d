#pragma once
// The one door every child process of the programs goes through: it starts a
// program, or a function in a copy of this process, cut off from us (a session
// of its own, the default signals, only descriptors 0 to 2, optionally another
// working folder), kills it with its whole process group at its deadline, reaps
// it, and hands its end back as a value. Whatever is left alive when the program
// ends, by any way out, is killed with its group; a child also dies when this
// process is killed outright, its own children with it only where it passes
// that on.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace pc {

struct ChildStarter;

// What a child is given: for each of its descriptors 0 to 2 one of ours, or -1
// for /dev/null; the folder it runs in ("" for ours); and how long it may run
// before it is killed with its group (-1 for as long as it likes).
struct ChildOptions {
    int input = -1, output = -1, error = -1;
    std::string folder;
    int deadlineMilliseconds = -1;
};

// How a child ended: its exit status, the signal that ended it, killed at its
// deadline, or not started at all (number is then the errno that says why).
enum class ChildEndKind { Exited, Signalled, KilledAtDeadline, NotStarted };
struct ChildEnd {
    ChildEndKind kind = ChildEndKind::NotStarted;
    int number = 0;
    bool operator==(const ChildEnd&) const = default;
};

// Without a descriptor for a child's end (EndFd), a wait looks for it this often.
constexpr int kChildLookMilliseconds = 50;

// The exit status of a function's child when an exception escaped the function
// (std::bad_alloc or any other): never unwound into our copy of the caller.
constexpr int kChildThrewStatus = 125;

// A child, owned whole: move it, never copy it. One dropped while it runs is
// left to run, and is still killed when the program ends.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether a child was started (it may have ended since).
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // A descriptor that polls readable once the child has ended, where the
    // kernel gives one (-1 otherwise); valid for as long as this object lives.
    int EndFd() const { return endFd_; }

    // Whether it has ended, without waiting; reaps it once it has. A child past
    // its deadline is killed with its group here.
    bool Ended();
    // Its end: meaningful once Ended() or Wait() said so.
    const ChildEnd& End() const { return end_; }
    // Waits until it ends, or until its deadline kills it. An ending signal
    // ends the program meanwhile, as in every device wait.
    ChildEnd Wait();
    // Kills it and its group now, and reaps it: done with it, ended or not.
    void Kill();

private:
    friend struct ChildStarter;
    friend int WaitForFirst(const std::vector<ChildProcess*>& children, long mostMilliseconds);
    void Release();
    bool Reap(bool wait);
    pid_t pid_ = -1;
    int endFd_ = -1;
    long deadline_ = -1;  // monotonic milliseconds, -1 for none
    bool ended_ = false;
    ChildEnd end_;
};

// Runs the program of arguments[0] (found on PATH where it has no slash) with
// those arguments and our environment. Where it cannot be run the child comes
// back already ended, as NotStarted with the errno.
[[nodiscard]] ChildProcess SpawnProgram(const std::vector<std::string>& arguments,
                                        const ChildOptions& options = {});
// Runs the function in a copy of this process; what it returns is the child's
// exit status. The child never returns into the caller: it ends there, its own
// children killed first.
[[nodiscard]] ChildProcess SpawnFunction(const std::function<int()>& body,
                                         const ChildOptions& options = {});

// Waits until one of the children ends (one that has ended already counts at
// once) and gives its place in the list; -1 for an empty list, or where none
// has ended within mostMilliseconds (-1: as long as it takes). Each child's
// deadline holds meanwhile.
int WaitForFirst(const std::vector<ChildProcess*>& children, long mostMilliseconds = -1);

// The program a name runs: a name with a slash as it is, else the first
// runnable regular file of that name in PATH's folders. "" where there is none.
std::string FindProgram(const std::string& name);

// Kills every live child with its group, async-signal-safe: what the ways out
// that cannot return to main (a crash, an ending signal in a stuck terminal
// write) call; the program's normal end does it by itself.
void KillEveryChildNow();

// For a tool that has no handlers of its own: SIGTERM, SIGINT, SIGHUP and
// SIGQUIT, where they end the program (not where whoever started it had them
// ignored), first kill every live child with its group, then end the program by
// the same signal as before.
void EndChildrenWithUs();

}  // namespace pc
