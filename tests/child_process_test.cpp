// The one door for children: a child's end comes back as a value, its deadline
// kills its whole group, it keeps descriptors 0 to 2 alone in a session of its
// own with the default signals, a function's child never comes back into the
// caller, and no child outlives the program, whichever way the program ends.
#include "pc/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "pc/halt.h"
#include "pc/signals.h"

namespace {

using pc::ChildEnd;
using pc::ChildEndKind;
using pc::ChildOptions;
using pc::ChildProcess;

// A process that is there and has not ended: a zombie has ended, and one
// reparented is reaped by whoever takes it, in its own time.
bool Alive(pid_t pid) {
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still answers to
    // it, which is why its state is read next.
    if (kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // In the stat text the state letter follows the program's name in parentheses, and the name
    // may itself hold a ")", so the search runs from the end. In "12 (sh) Z 1" the letter stands
    // two places after the last ")".
    size_t close = text.rfind(')');
    // A stat text that is empty or too short, as when the process goes between the two looks,
    // counts as alive; Gone then simply looks again.
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// Waits for a killed process to be gone; false if it is still alive after a
// time only a fault comes near.
bool Gone(pid_t pid) {
    // A thousand looks 10 ms apart make a limit of about ten seconds. The first look comes before
    // any sleep, so a process already gone costs no wait.
    for (int look = 0; look < 1000; ++look) {
        if (!Alive(pid)) return true;
        usleep(10000);
    }
    return false;
}

// Everything the child wrote on the pipe, to its end.
std::string ReadToEnd(int fd) {
    std::string text;
    char bytes[512];
    // read gives 0 only when every copy of the write end is closed, so a test must close its own
    // copy before it calls this, or the loop waits for ever. An interrupted read is tried again;
    // any other error ends the loop with what has come so far.
    for (ssize_t count; (count = read(fd, bytes, sizeof bytes)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        text.append(bytes, static_cast<size_t>(count));
    }
    return text;
}

// Owns both ends of a pipe, fds[0] to read and fds[1] to write, and closes them when it goes out
// of scope. An end at -1 counts as closed, so CloseWriteEnd may be called by the test and again by
// the destructor.
struct Pipe {
    int fds[2] = {-1, -1};
    // Close-on-exec keeps both ends out of programs that are not given them; a write end left open
    // in one would hold back the reader's end of file.
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe() {
        CloseWriteEnd();
        if (fds[0] >= 0) close(fds[0]);
    }
    void CloseWriteEnd() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
};

// The process started is the shell itself, so a job the command puts in the background with & is a
// grandchild of the test.
ChildProcess Shell(const std::string& command, ChildOptions options = {}) {
    return pc::SpawnProgram({"/bin/sh", "-c", command}, options);
}

ChildOptions WithDeadline(int milliseconds) {
    ChildOptions options;
    options.deadlineMilliseconds = milliseconds;
    return options;
}

ChildOptions InFolder(const std::string& folder) {
    ChildOptions options;
    options.folder = folder;
    return options;
}

// Raised inside the child of a spawned function. That child works on its own copy of the memory,
// so the value seen by the test has to stay 0.
int parentCount = 0;

}  // namespace

namespace pc {
// GoogleTest finds this through argument-dependent lookup, so it has to stand in the namespace of
// ChildEnd. It makes a failed comparison show the kind and the number.
void PrintTo(const ChildEnd& end, std::ostream* out) {
    *out << "{kind " << static_cast<int>(end.kind) << ", " << end.number << "}";
}
}  // namespace pc

namespace {

// start is a function and not a child already running, so each child begins only when its row is
// reached and no deadline runs while earlier rows are being tested.
struct EndCase {
    const char* name;
    std::function<ChildProcess()> start;
    ChildEnd end;
};

// The meaning of the number goes with the kind: the status for Exited, the signal for Signalled,
// the errno value for NotStarted, and 0 for KilledAtDeadline.
TEST(ChildProcess, EndsComeBackAsValues) {
    // clang-format off
    const EndCase cases[] = {
        {"an exit status",             [] { return Shell("exit 3"); },                     {ChildEndKind::Exited, 3}},
        {"a clean exit",               [] { return Shell("true"); },                       {ChildEndKind::Exited, 0}},
        {"a signal",                   [] { return Shell("kill -TERM $$"); },              {ChildEndKind::Signalled, SIGTERM}},
        {"its deadline",               [] { return Shell("sleep 100", WithDeadline(200)); },
                                                                                            {ChildEndKind::KilledAtDeadline, 0}},
        {"ended before its deadline",  [] { return Shell("exit 4", WithDeadline(60000)); }, {ChildEndKind::Exited, 4}},
        {"no such program",            [] { return pc::SpawnProgram({"/nonexistent/program"}); },
                                                                                            {ChildEndKind::NotStarted, ENOENT}},
        {"no such name on PATH",       [] { return pc::SpawnProgram({"brevinor-no-such-program"}); },
                                                                                            {ChildEndKind::NotStarted, ENOENT}},
        {"a file that is no program",  [] { return pc::SpawnProgram({"/etc/passwd"}); },    {ChildEndKind::NotStarted, EACCES}},
        {"no such folder to run in",   [] { return Shell("true", InFolder("/nonexistent")); },
                                                                                            {ChildEndKind::NotStarted, ENOENT}},
        {"a function's return",        [] { return pc::SpawnFunction([] { return 7; }); },  {ChildEndKind::Exited, 7}},
        {"a function out of memory",   [] { return pc::SpawnFunction([]() -> int { throw std::bad_alloc(); }); },
                                                                                            {ChildEndKind::Exited, pc::kChildThrewStatus}},
        {"a function's program halt",  [] { return pc::SpawnFunction([]() -> int { pc::EndProgram(3); }); },
                                                                                            {ChildEndKind::Exited, pc::kChildThrewStatus}},
        {"a function's deadline",      [] { return pc::SpawnFunction([] { pause(); return 0; }, WithDeadline(200)); },
                                                                                            {ChildEndKind::KilledAtDeadline, 0}},
    };
    // clang-format on
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child = c.start();
        // Asked before Wait, so a program or folder that cannot be used has to be known as soon as
        // the spawn returns. Wait may still be called on such a child and gives the reason, as
        // ENOENT.
        EXPECT_EQ(child.Started(), c.end.kind != ChildEndKind::NotStarted);
        ChildEnd end = child.Wait();
        EXPECT_EQ(static_cast<int>(end.kind), static_cast<int>(c.end.kind));
        EXPECT_EQ(end.number, c.end.number);
        // The end has to stay recorded after Wait, when there is no longer a process to ask about.
        EXPECT_TRUE(child.Ended());
    }
}

// The shell is held in its read by a pipe the test controls, so the child is known to be running
// during the first checks without any guess at timing.
TEST(ChildProcess, EndedLooksWithoutWaiting) {
    Pipe go;
    ChildOptions options;
    options.input = go.fds[0];
    ChildProcess child = Shell("read line; exit 5", options);
    ASSERT_TRUE(child.Started());
    EXPECT_FALSE(child.Ended());
    EXPECT_TRUE(Alive(child.Pid()));
    pollfd end{child.EndFd(), POLLIN, 0};
    // EndFd can be negative, and then there is nothing to poll and Ended alone is tested. Where it
    // exists it must not be readable while the child runs, which the timeout of 0 asks without
    // waiting, and must become readable at its end, for which -1 waits without limit.
    if (child.EndFd() >= 0) {
        EXPECT_EQ(poll(&end, 1, 0), 0);
    }
    // The end of file makes the shell's read fail, but the ";" lets it go on to exit 5 all the
    // same.
    go.CloseWriteEnd();
    if (child.EndFd() >= 0) {
        EXPECT_EQ(poll(&end, 1, -1), 1);
    }
    while (!child.Ended()) usleep(10000);
    EXPECT_EQ(child.End(), (ChildEnd{ChildEndKind::Exited, 5}));
}

// The shell prints the pid of its background sleep and then sleeps itself. If the deadline killed
// the shell alone, that first sleep would run on for its 100 seconds, so its pid is what the last
// check looks for.
TEST(ChildProcess, TheDeadlineKillsTheWholeGroup) {
    Pipe said;
    ChildOptions options = WithDeadline(300);
    options.output = said.fds[1];
    ChildProcess child = Shell("sleep 100 & echo $!; sleep 100", options);
    // With the test's own copy closed, a child that died without writing would give end of file at
    // the read below instead of leaving it waiting.
    said.CloseWriteEnd();
    ASSERT_TRUE(child.Started());
    // Its line only: the pipe stays open for as long as the grandchild lives.
    char line[32] = {};
    // One byte less than the zeroed array is read, so the text stays terminated for atoi.
    ASSERT_GT(read(said.fds[0], line, sizeof line - 1), 0);
    EXPECT_EQ(child.Wait(), (ChildEnd{ChildEndKind::KilledAtDeadline, 0}));
    EXPECT_TRUE(Gone(std::atoi(line))) << "the shell's own child lives on";
}

// End is asked straight after Kill with no Wait between them, so Kill itself has to collect the
// child and record how it ended.
TEST(ChildProcess, KillTakesTheGroupAndReaps) {
    Pipe said;
    ChildOptions options;
    options.output = said.fds[1];
    ChildProcess child = Shell("sleep 100 & echo $!; sleep 100", options);
    said.CloseWriteEnd();
    char line[32] = {};
    ASSERT_GT(read(said.fds[0], line, sizeof line - 1), 0);
    const pid_t shell = child.Pid();
    child.Kill();
    EXPECT_EQ(child.End(), (ChildEnd{ChildEndKind::Signalled, SIGKILL}));
    // A zombie would still answer signal 0, so a failure here shows that the shell was reaped and
    // not merely killed. Its pid was noted before Kill for this.
    EXPECT_NE(kill(shell, 0), 0) << "reaped";
    EXPECT_TRUE(Gone(std::atoi(line)));
}

TEST(ChildProcess, OnlyDescriptorsZeroToTwoReachTheChild) {
    // One of ours that is not close-on-exec, as a careless caller may leave it.
    int stray = open("/dev/null", O_RDONLY);
    // A number below 3 would be one the child is meant to have, and the test would then prove
    // nothing about strays.
    ASSERT_GE(stray, 3);
    Pipe said;
    ChildOptions options;
    options.output = said.fds[1];
    // $$ names the shell, so ls lists the shell's descriptors and not its own, which would include
    // the folder it is reading. Only the output is given in the options; the two readlink lines
    // show that input and error are then /dev/null.
    ChildProcess child = Shell("ls /proc/$$/fd; readlink /proc/$$/fd/0 /proc/$$/fd/2", options);
    said.CloseWriteEnd();
    EXPECT_EQ(ReadToEnd(said.fds[0]), "0\n1\n2\n/dev/null\n/dev/null\n");
    EXPECT_EQ(child.Wait(), (ChildEnd{ChildEndKind::Exited, 0}));

    // A function's child, too: what it finds open beside its own listing.
    ChildProcess function = pc::SpawnFunction([] {
        DIR* dir = opendir("/proc/self/fd");
        // Status 100 sets a listing that could not be opened apart from a wrong set of
        // descriptors, which gives 1.
        if (!dir) return 100;
        std::string open;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir))
                open += entry->d_name;
        closedir(dir);
        // The names are joined without separators, so a stray descriptor 3 would give "0123" and
        // status 1.
        return open == "012" ? 0 : 1;
    });
    EXPECT_EQ(function.Wait(), (ChildEnd{ChildEndKind::Exited, 0}));
    close(stray);
}

// Copying the given descriptors into place one after the other would fail here: putting 1 onto 0
// for the input destroys the 0 that the output still needs. Both have to be kept aside first.
TEST(ChildProcess, GivenDescriptorsMayBeAnyOfZeroToTwo) {
    // The caller's own 0 and 1, crossed: each reaches the child where it was asked.
    Pipe in, out;
    // Copies of the test program's own input and output, needed because the next two lines replace
    // them.
    const int savedIn = dup(0), savedOut = dup(1);
    ASSERT_EQ(dup2(in.fds[0], 1), 1);
    ASSERT_EQ(dup2(out.fds[1], 0), 0);
    ChildOptions options;
    options.input = 1;
    options.output = 0;
    ChildProcess child = Shell("read line; echo got $line", options);
    // Put back straight after the spawn, before any check can print. It also drops the copy of
    // out's write end that stood on descriptor 0, without which ReadToEnd would not come to its
    // end.
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    out.CloseWriteEnd();
    ASSERT_EQ(write(in.fds[1], "it\n", 3), 3);
    in.CloseWriteEnd();
    EXPECT_EQ(ReadToEnd(out.fds[0]), "got it\n");
    EXPECT_EQ(child.Wait(), (ChildEnd{ChildEndKind::Exited, 0}));
}

TEST(ChildProcess, RunsCutOffInASessionOfItsOwn) {
    // Ours: SIGTERM held and SIGINT ignored, as a program's may be.
    sigset_t held, before;
    // A blocked signal and an ignored one are both inherited through fork and exec, so the child
    // has the defaults only if the spawn resets them. Without this preparation the checks below
    // could pass by chance.
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigprocmask(SIG_BLOCK, &held, &before);
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &saved);
    Pipe go;
    ChildOptions options;
    options.input = go.fds[0];
    // The end of file makes read fail, and "|| true" turns that into status 0. Until then the
    // shell waits, so its session can be looked up while it is alive.
    ChildProcess shell = Shell("read line || true", options);
    ASSERT_TRUE(shell.Started());
    EXPECT_NE(getsid(shell.Pid()), getsid(0));
    // A session bears the pid of the process that made it, so equality shows that the shell leads
    // its own session and has not just joined another.
    EXPECT_EQ(getsid(shell.Pid()), shell.Pid());
    go.CloseWriteEnd();
    EXPECT_EQ(shell.Wait(), (ChildEnd{ChildEndKind::Exited, 0}));

    // Each check the child fails sets a bit of its status.
    ChildProcess function = pc::SpawnFunction([] {
        // A status of 6, for example, is 2 + 4: SIGTERM still blocked and SIGINT not at its
        // default.
        int failed = 0;
        if (getsid(0) != getpid()) failed |= 1;
        sigset_t mask;
        sigprocmask(SIG_BLOCK, nullptr, &mask);
        if (sigismember(&mask, SIGTERM)) failed |= 2;
        struct sigaction now {};
        sigaction(SIGINT, nullptr, &now);
        if (now.sa_handler != SIG_DFL) failed |= 4;
        // A new session has no controlling terminal, so opening /dev/tty has to fail in the child
        // even when the tests are run from a terminal.
        if (open("/dev/tty", O_RDWR) >= 0) failed |= 8;
        return failed;
    });
    EXPECT_EQ(function.Wait(), (ChildEnd{ChildEndKind::Exited, 0}));
    // The handler and the mask belong to the whole test process, so both are put back for the
    // tests that follow.
    sigaction(SIGINT, &saved, nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

TEST(ChildProcess, RunsInTheFolderGiven) {
    Pipe said;
    ChildOptions options = InFolder("/proc");
    options.output = said.fds[1];
    ChildProcess child = Shell("pwd", options);
    said.CloseWriteEnd();
    EXPECT_EQ(ReadToEnd(said.fds[0]), "/proc\n");
    EXPECT_EQ(child.Wait(), (ChildEnd{ChildEndKind::Exited, 0}));
}

// The function is run once returning and once throwing, since control could come back to the test
// by either road. In both cases the child has to end inside the spawn.
TEST(ChildProcess, AFunctionNeverComesBackIntoTheCaller) {
    // What a child that came back here would write: the pipe is its output.
    Pipe said;
    ChildOptions options;
    options.output = said.fds[1];
    const pid_t us = getpid();
    parentCount = 0;
    std::vector<ChildProcess> children;
    for (bool throws : {false, true}) {
        try {
            children.push_back(pc::SpawnFunction(
                [throws] {
                    ++parentCount;
                    if (throws) throw std::bad_alloc();
                    return 0;
                },
                options));
        } catch (...) {
            // A different pid means that this is the child, escaped from the spawn. It writes a
            // marker for the test to find and leaves by _exit, which skips exit handlers and does
            // not flush the output buffers copied from the parent.
            if (getpid() != us) {
                (void)!write(1, "unwound\n", 8);
                _exit(0);
            }
        }
        if (getpid() != us) {
            (void)!write(1, "returned\n", 9);
            _exit(0);
        }
    }
    said.CloseWriteEnd();
    EXPECT_EQ(children[0].Wait(), (ChildEnd{ChildEndKind::Exited, 0}));
    EXPECT_EQ(children[1].Wait(), (ChildEnd{ChildEndKind::Exited, pc::kChildThrewStatus}));
    // Either marker is a few bytes, which the pipe holds after its writer has ended, so reading
    // after both waits misses nothing.
    EXPECT_EQ(ReadToEnd(said.fds[0]), "");
    EXPECT_EQ(parentCount, 0) << "the child's work reached our copy";
}

TEST(ChildProcess, WaitForFirstGivesWhicheverEndsFirst) {
    std::vector<ChildProcess> children;
    children.push_back(Shell("sleep 100"));
    // The one child that ends without help from the test, after 200 ms; the other two would sleep
    // for 100 seconds.
    children.push_back(Shell("sleep 100", WithDeadline(200)));
    children.push_back(Shell("sleep 100"));
    // The pointers are taken only once the vector is full, as a further push_back could move the
    // children and leave the pointers dangling.
    std::vector<ChildProcess*> watched;
    for (ChildProcess& child : children) watched.push_back(&child);
    EXPECT_EQ(pc::WaitForFirst(watched), 1);
    EXPECT_EQ(children[1].End(), (ChildEnd{ChildEndKind::KilledAtDeadline, 0}));
    children[2].Kill();
    EXPECT_EQ(pc::WaitForFirst(watched), 1) << "one ended already counts at once";
    // The result is a place in the list passed in, not in children: children[2], killed above,
    // stands at 1 in this list.
    EXPECT_EQ(pc::WaitForFirst({&children[0], &children[2]}), 1);
    children[0].Kill();
    // An empty list gives -1 at once, as there is no end to wait for.
    EXPECT_EQ(pc::WaitForFirst({}), -1);
}

TEST(ChildProcess, WaitForFirstGivesUpAtItsTime) {
    std::vector<ChildProcess> children;
    children.push_back(Shell("sleep 100"));
    children.push_back(Shell("sleep 100", WithDeadline(300)));
    std::vector<ChildProcess*> watched = {&children[0], &children[1]};
    // A time of 0 looks once and does not wait; -1 says that no child on the list has ended.
    EXPECT_EQ(pc::WaitForFirst(watched, 0), -1) << "none has ended";
    EXPECT_EQ(pc::WaitForFirst(watched, 20), -1);
    // Giving up must leave the children running: the 20 ms waited so far are well short of the 300
    // ms deadline.
    EXPECT_FALSE(children[1].Ended());
    // The deadline holds within the wait, and an end comes before the time.
    EXPECT_EQ(pc::WaitForFirst(watched, 60000), 1);
    EXPECT_EQ(children[1].End(), (ChildEnd{ChildEndKind::KilledAtDeadline, 0}));
    EXPECT_EQ(pc::WaitForFirst(watched, 0), 1) << "one ended already counts at once";
    children[0].Kill();
}

// Takes the handle by value, so it is destroyed on return while its child may still be running.
// The test moves a shell in here to see that the shell still dies with the program.
void LetGo(ChildProcess) {}

// How the helper that started a shell and its sleep comes to its end.
enum class WayOut { Returns, Exits, LetsGoThenExits, Terminated, Crashes, KilledOutright };

struct WayOutCase {
    const char* name;
    WayOut way;
};

// In the helper: a shell that starts a sleep of its own and then sleeps; says
// on descriptor 1 the pid of the shell, then of its sleep.
ChildProcess StartShellAndSleep() {
    Pipe said;
    ChildOptions options;
    options.output = said.fds[1];
    // Both sleeps write to /dev/null, so only the shell before its exec holds the pipe, and
    // ReadToEnd ends as soon as the pid is printed. exec turns the shell into the second sleep
    // under the same pid, which keeps shell.Pid() valid for the test.
    ChildProcess shell =
        Shell("sleep 100 >/dev/null & echo $!; exec sleep 100 >/dev/null", options);
    said.CloseWriteEnd();
    // Gives a text such as "4120 4121" and a line end, which the test takes apart with sscanf.
    std::string pids = std::to_string(shell.Pid()) + " " + ReadToEnd(said.fds[0]);
    (void)!write(1, pids.data(), pids.size());
    // The handle goes back to the caller, which decides when it is destroyed; that moment is part
    // of what the rows vary.
    return shell;
}

// A spawned helper plays the program. It starts the shell and its sleep, reports their pids, waits
// on its input and then ends in the way the row names. The test sees both processes alive, lets
// the helper go on, and afterwards looks for each of them by pid.
TEST(ChildProcess, NoChildOutlivesTheProgram) {
    // Where the helper is killed outright, nothing of it runs to kill the
    // shell's group: the shell dies with it, its own child lives on.
    // clang-format off
    const WayOutCase cases[] = {
        {"its function returns",         WayOut::Returns},
        {"exit",                         WayOut::Exits},
        {"exit, the child let go",       WayOut::LetsGoThenExits},
        {"SIGTERM, with our handlers",   WayOut::Terminated},
        {"a crash, with our handlers",   WayOut::Crashes},
        {"SIGKILL",                      WayOut::KilledOutright},
    };
    // clang-format on
    for (const WayOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe said, go;
        ChildOptions options;
        options.input = go.fds[0];
        options.output = said.fds[1];
        const WayOut way = c.way;
        ChildProcess helper = pc::SpawnFunction(
            [way] {
                // Only these two rows need handlers; SIGKILL cannot be caught, and the other rows
                // end without a signal.
                if (way == WayOut::Terminated || way == WayOut::Crashes)
                    pc::InstallSignalHandlers();
                ChildProcess shell = StartShellAndSleep();
                // The test reads the pids up to the end of file, so it would not get past that
                // read while the helper kept its output open.
                close(1);
                char go;
                (void)!read(0, &go, 1);
                switch (way) {
                case WayOut::Returns: return 0;
                case WayOut::Exits: std::exit(0);
                case WayOut::LetsGoThenExits: LetGo(std::move(shell)); std::exit(0);
                case WayOut::Crashes: raise(SIGSEGV); break;
                // Terminated and KilledOutright come here and go on to the loop below, where they
                // stay until the test's signal reaches them.
                default: break;
                }
                // As the program does: a halt by an ending signal ends main.
                pc::RunEnding ending = pc::RunToItsEnd([] {
                    for (;;) pc::WaitForEvents(nullptr, 0, -1, pc::WaitKind::Device);
                });
                // Carries the exit code of the halt out as the helper's status, which the test
                // compares for SIGTERM.
                std::exit(ending.exitCode);
            },
            options);
        said.CloseWriteEnd();
        ASSERT_TRUE(helper.Started());
        pid_t shell = 0, sleep = 0;
        // Ends the test unless both pids were read. They matter beyond the checks: a pid left at 0
        // would make kill signal the test's own process group.
        ASSERT_EQ(std::sscanf(ReadToEnd(said.fds[0]).c_str(), "%d %d", &shell, &sleep), 2);
        EXPECT_TRUE(Alive(shell));
        EXPECT_TRUE(Alive(sleep));
        // The helper's read now meets the end of file, and it goes on to its way out. Both
        // processes were seen alive before this, so a later absence is due to the helper's end.
        go.CloseWriteEnd();
        if (way == WayOut::Terminated) kill(helper.Pid(), SIGTERM);
        if (way == WayOut::KilledOutright) kill(helper.Pid(), SIGKILL);
        ChildEnd end = helper.Wait();
        if (way == WayOut::Terminated) {
            // With SIGTERM as 15 this is 143, the status a shell reports for a command ended by
            // that signal. The helper exits by itself here and is not killed.
            EXPECT_EQ(end, (ChildEnd{ChildEndKind::Exited, 128 + SIGTERM}));
        }
        if (way == WayOut::Crashes) {
            // Although the handlers are installed, the helper must still die by SIGSEGV and not
            // exit with a status, so that its parent sees a crash.
            EXPECT_EQ(end, (ChildEnd{ChildEndKind::Signalled, SIGSEGV}));
        }
        EXPECT_TRUE(Gone(shell)) << "the shell outlived its parent";
        if (way != WayOut::KilledOutright) {
            EXPECT_TRUE(Gone(sleep)) << "the shell's sleep outlived the program";
        } else {
            // The surviving sleep is cleared away by the test, or it would run on for up to 100
            // seconds.
            kill(sleep, SIGKILL);
        }
    }
}

TEST(ChildProcess, FindProgramLooksOnPathOrTakesAPath) {
    char folder[] = "/tmp/brevinor-path-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string here = folder;
    std::ofstream(here + "/runnable") << "#!/bin/sh\n";
    // A file made by ofstream has no execute permission, so it is given here; the file "plain" is
    // left without it.
    chmod((here + "/runnable").c_str(), 0755);
    std::ofstream(here + "/plain") << "text\n";
    mkdir((here + "/folder").c_str(), 0755);
    const char* before = std::getenv("PATH");
    // Copied into a string before setenv changes the variable, as the pointer from getenv may not
    // stay valid after that.
    const std::string saved = before ? before : "";
    // The first folder does not exist and must be passed over without ending the search; /bin
    // comes last so that "sh" is found only after the test's folder has been tried.
    setenv("PATH", ("/nonexistent:" + here + ":/bin").c_str(), 1);
    // clang-format off
    const struct { const char* name; std::string found; } cases[] = {
        {"runnable",        here + "/runnable"},
        {"plain",           ""},                      // not runnable
        {"folder",          ""},                      // a folder is no program
        {"sh",              "/bin/sh"},
        {"/bin/sh",         "/bin/sh"},               // a path is taken as it is
        {"/nonexistent/sh", ""},
        {"",                ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::FindProgram(c.name), c.found);
    }
    // An empty folder of PATH is ours.
    char* ours = getcwd(nullptr, 0);
    // The empty entry that starts the next PATH stands for the current folder, so the test has to
    // be in its own folder for "runnable" to be found as "./runnable".
    ASSERT_EQ(chdir(folder), 0);
    setenv("PATH", ":/bin", 1);
    EXPECT_EQ(pc::FindProgram("runnable"), "./runnable");
    // Goes back before the folder is removed, so that later tests run where they started.
    ASSERT_EQ(chdir(ours), 0);
    std::free(ours);
    setenv("PATH", saved.c_str(), 1);
    // rmdir takes only an empty folder, so what is inside goes first.
    unlink((here + "/runnable").c_str());
    unlink((here + "/plain").c_str());
    rmdir((here + "/folder").c_str());
    rmdir(folder);
}

}  // namespace
