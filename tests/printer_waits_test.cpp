// Printer destinations that take their time or never take anything: a write
// never waits unwatched. A command that has quit is a write fault at the next
// write, whatever room its pipe has left, and at once when it quits while a
// write waits for room; a printer that takes nothing for the printer's
// patience is a write fault; a command that goes on taking the text slowly is
// waited for. Each case runs in a child process with a time limit, so that a
// fault would fail the test instead of hanging it. The default patience is
// the minute that the README and brevinor(1) tell the user.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/printer_ports.h"
#include "pc/settings.h"
#include "pc/signals.h"
#include "support/disk_folder.h"

namespace {

constexpr int kTimeLimitSeconds = 30;  // only a hang comes near it
constexpr int kSmallPipeBytes = 4096;  // the least a pipe can be made
constexpr int kShortPatience = 200;    // milliseconds
constexpr int kLongPatience = 20000;   // milliseconds: far longer than a prompt fault takes

// Runs the body in a child process that SIGALRM ends after the time limit.
// Returns the body's result, or 1000 + the signal that ended the child.
int InChild(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
        alarm(kTimeLimitSeconds);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::set<std::string> PipeDescriptors() {
    std::set<std::string> pipes;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        char target[64] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
            std::string(target).starts_with("pipe:"))
            pipes.insert(entry->d_name);
    }
    if (dir) closedir(dir);
    return pipes;
}

// Opens LPT1 on the destination with the patience given; for a command, its
// pipe is made as small as a pipe can be (as it is for a user past the
// kernel's soft limit of pipe pages).
int OpenSmallPrinter(const std::string& destination, int patience = kShortPatience) {
    pc::MachineSettings settings;
    settings.printerDestinations = {destination, "", ""};
    settings.printerPatienceMilliseconds = patience;
    pc::ResetMachine(settings);
    std::set<std::string> before = PipeDescriptors();
    int handle = -1;
    if (pc::OpenPrinter(1, handle) != DosError::None) return -1;
    for (const std::string& fd : PipeDescriptors())
        if (!before.count(fd)) fcntl(std::stoi(fd), F_SETPIPE_SZ, kSmallPipeBytes);
    return handle;
}

// How many write calls this process has made so far.
long WriteCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long value = 0;
    while (io >> name >> value)
        if (name == "syscw:") return value;
    return -1;
}

// Writes one byte at a time, as the printing does, until a write fails or all
// are written; the DOS error, and how many bytes went.
DosError WriteBytes(int handle, int count, int& written) {
    const uint8_t byte = 'x';
    for (written = 0; written < count; ++written)
        if (DosError error = pc::WriteHandle(handle, &byte, 1); error != DosError::None)
            return error;
    return DosError::None;
}

TEST(PrinterWaits, ACommandThatQuitsIsAWriteFaultWhateverItsPipeHolds) {
    // With a long patience: the fault comes from the command's end, within
    // two seconds, never from the printer's patience.
    struct QuitCase {
        const char* name;
        const char* command;
        int bytes;
    };
    const QuitCase cases[] = {
        {"more than the small pipe holds", "|true", 5 * kSmallPipeBytes},
        {"a failing command", "|exit 3", 5 * kSmallPipeBytes},
        {"quits while a write waits on its full pipe", "|exec sleep 0.5", 5 * kSmallPipeBytes},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto started = std::chrono::steady_clock::now();
        int result = InChild([&] {
            int handle = OpenSmallPrinter(c.command, kLongPatience);
            int written = 0;
            return static_cast<int>(WriteBytes(handle, c.bytes, written));
        });
        EXPECT_EQ(result, 160);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    // With room left in the pipe: a write soon after the command has ended
    // fails, long before the pipe would be full.
    int result = InChild([] {
        int handle = OpenSmallPrinter("|true");
        const uint8_t byte = 'x';
        for (int count = 0; count < 2000; ++count, usleep(1000))
            if (DosError error = pc::WriteHandle(handle, &byte, 1); error != DosError::None)
                return static_cast<int>(error);
        return 1;  // two seconds of writes after the command had quit
    });
    EXPECT_EQ(result, 160);
}

TEST(PrinterWaits, APrinterThatTakesNothingForItsPatienceIsAWriteFault) {
    DiskFolder printers;
    printers.MakeFifo("lpt1");
    std::string fifo = printers.PathOf("lpt1");
    // A FIFO whose reader is there but reads nothing, one page of buffer.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, kSmallPipeBytes);
    int result = InChild([&] {
        int handle = OpenSmallPrinter(fifo);
        int written = 0;
        DosError error = WriteBytes(handle, 2 * kSmallPipeBytes, written);
        return written == kSmallPipeBytes ? static_cast<int>(error) : 1;
    });
    close(reader);
    EXPECT_EQ(result, 160);

    // A command that has taken the text but does not end is given up at the
    // close after the same patience, not waited for to its end.
    result = InChild([] {
        int handle = OpenSmallPrinter("|exec sleep 20");
        int written = 0;
        if (WriteBytes(handle, 100, written) != DosError::None) return 1;
        return static_cast<int>(pc::CloseHandle(handle));
    });
    EXPECT_EQ(result, 160);
}

// How many bytes a FIFO holds that its reader has not read.
int UnreadBytes(int reader) {
    int unread = 0;
    ioctl(reader, FIONREAD, &unread);
    return unread;
}

// A printer that takes nothing: the wait for room lasts the patience set, as
// the program's settings give it (their default is the minute of the test
// below), neither less nor a patience more.
TEST(PrinterWaits, AWaitForRoomLastsThePatienceSet) {
    constexpr int kPatience = 3000;  // milliseconds
    DiskFolder printers;
    printers.MakeFifo("lpt1");
    const std::string fifo = printers.PathOf("lpt1");
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, kSmallPipeBytes);
    const int result = InChild([&] {
        int handle = OpenSmallPrinter(fifo, kPatience);
        int written = 0;
        if (WriteBytes(handle, kSmallPipeBytes, written) != DosError::None) return 1;
        const auto start = std::chrono::steady_clock::now();
        if (pc::WriteHandle(handle, reinterpret_cast<const uint8_t*>("x"), 1) !=
            DosError::DeviceWriteFault)
            return 2;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        // A loaded machine may add to it, never a whole patience.
        if (waited < kPatience * 9 / 10) return 3;
        if (waited >= kPatience * 5 / 3) return 4;
        return 0;
    });
    close(reader);
    EXPECT_EQ(result, 0) << "1: the first page not written, 2: no write fault, 3: given up "
                            "before the patience, 4: more than one patience";
}

// A terminal that hangs up while a write waits for a printer that takes
// nothing: poll tells it by POLLHUP alone (a pipe's, here; a pty adds POLLERR),
// and the program ends as SIGHUP ends it, long before the printer's patience.
TEST(PrinterWaits, TheTerminalHangingUpEndsAWaitForRoomAtOnce) {
    DiskFolder printers;
    printers.MakeFifo("lpt1");
    const std::string fifo = printers.PathOf("lpt1");
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, kSmallPipeBytes);
    int terminal[2];
    ASSERT_EQ(pipe(terminal), 0);
    pid_t child = fork();
    if (child == 0) {
        alarm(kTimeLimitSeconds);
        close(terminal[1]);
        int handle = OpenSmallPrinter(fifo, kLongPatience);
        pc::InstallSignalHandlers();  // as the program runs: its ending signals held
        pc::WatchTerminal(terminal[0]);
        int written = 0;
        try {
            _exit(static_cast<int>(WriteBytes(handle, 2 * kSmallPipeBytes, written)));
        } catch (const pc::ProgramHalt& halt) {
            _exit(halt.exitCode);
        }
    }
    close(terminal[0]);
    // The terminal goes once the write waits for room.
    for (int i = 0; i < 1000 && UnreadBytes(reader) < kSmallPipeBytes; ++i) usleep(10000);
    EXPECT_EQ(UnreadBytes(reader), kSmallPipeBytes);
    usleep(100000);
    close(terminal[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(reader);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP) << "160: the patience ran out";
}

TEST(PrinterWaits, ACommandThatGoesOnTakingTheTextIsWaitedFor) {
    DiskFolder printers;
    // A line every 50 ms or so: several times the patience in all, but never
    // a pause as long.
    std::string command = "|while read -r line; do sleep 0.05; echo \"$line\"; done > '" +
                          printers.PathOf("out") + "'";
    std::string text;
    for (int n = 1; n <= 15; ++n) text += "line " + std::to_string(n) + "\n";
    int result = InChild([&] {
        int handle = OpenSmallPrinter(command);
        for (char c : text) {
            uint8_t byte = static_cast<uint8_t>(c);
            if (pc::WriteHandle(handle, &byte, 1) != DosError::None) return 1;
        }
        return static_cast<int>(pc::CloseHandle(handle));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printers.Read("out"), text);
}

// The pid a printer command wrote into the file, once it is there; 0 if it
// never came.
pid_t PidIn(const DiskFolder& folder, const std::string& name) {
    for (int tries = 0; tries < 200 && !folder.Exists(name); ++tries) usleep(10000);
    const std::string text = folder.Exists(name) ? folder.Read(name) : "";
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

// Whether a process of that pid is there, a zombie left unreaped counted gone.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.substr(close + 2, 1) != "Z";
}

// A command that takes the whole text at once and never ends (its pid written
// first): the close waits one patience from that take, not one more after it
// sees the take, and kills it with its processes when it gives it up.
TEST(PrinterWaits, ACommandThatHasTheTextButDoesNotEndIsKilledAfterOnePatience) {
    constexpr int kPatience = 3000;  // milliseconds; two of them would be 6 s
    DiskFolder folder;
    // The shell's pid, and that of a child of it in its group.
    const std::string command = "|echo $$ > '" + folder.PathOf("pid") + "'; sh -c 'echo $$ > " +
                                folder.PathOf("child") + "; exec sleep 25' & cat >/dev/null; " +
                                "exec sleep 25";
    // The close's wait, from its start: the text is taken by then, so one
    // patience is about what it lasts, and two the old restarted wait. A
    // loaded machine may add to it, never a whole patience.
    int result = InChild([&] {
        int handle = OpenSmallPrinter(command, kPatience);
        int written = 0;
        if (WriteBytes(handle, 100, written) != DosError::None) return 1;
        const auto closing = std::chrono::steady_clock::now();
        DosError error = pc::CloseHandle(handle);
        const auto waited = std::chrono::steady_clock::now() - closing;
        std::ofstream(folder.PathOf("waited"))
            << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
        std::ofstream(folder.PathOf("remarks")) << pc::TakeClosingRemarks().at(0);
        return static_cast<int>(error);
    });
    const long waited = std::stol(folder.Read("waited"));
    const pid_t shell = PidIn(folder, "pid");
    ASSERT_GT(shell, 0);
    EXPECT_EQ(result, 160);
    EXPECT_GE(waited, kPatience * 9 / 10);
    EXPECT_LT(waited, kPatience * 5 / 3) << "more than one patience";
    const pid_t child = PidIn(folder, "child");
    ASSERT_GT(child, 0);
    EXPECT_FALSE(Running(shell)) << "the command was left running";
    EXPECT_FALSE(Running(child)) << "the command's own child was left running";
    EXPECT_EQ(folder.Read("remarks"),
              "LPT1 (BREVINOR_LPT1=" + command +
                  "): device write fault; the command was still running and was killed, and "
                  "wrote nothing on its standard error");
    kill(-shell, SIGKILL);  // whatever is left, by its group's pid
    kill(child, SIGKILL);
}

// Ctrl-C while the close waits for a command that has the whole text gives the
// print up at once (the Ctrl-Break flag set), and the command is killed; one
// that comes while the command still has text to take lets the print go on.
TEST(PrinterWaits, CtrlCGivesUpTheWaitForACommandThatHasTheText) {
    struct BreakCase {
        const char* name;
        std::string command;
        int result;
    };
    DiskFolder folder;
    const std::string pid = " echo $$ > '" + folder.PathOf("pid") + "';";
    const BreakCase cases[] = {
        {"the text taken, the command not ended", "|" + pid + " cat >/dev/null; exec sleep 25",
         static_cast<int>(DosError::CtrlBreak)},
        {"the text not yet taken", "|" + pid + " sleep 1; cat >/dev/null", 0},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Remove("pid");
        int result = InChild([&] {
            pc::InstallSignalHandlers();
            int handle = OpenSmallPrinter(c.command, kLongPatience);
            int written = 0;
            if (WriteBytes(handle, 100, written) != DosError::None) return 1;
            const pid_t us = getpid();
            if (fork() == 0) {
                usleep(500000);
                kill(us, SIGINT);
                _exit(0);
            }
            DosError error = pc::CloseHandle(handle);
            return pc::breakPending ? static_cast<int>(error) : 2;
        });
        const pid_t shell = PidIn(folder, "pid");
        ASSERT_GT(shell, 0);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(Running(shell)) << "the command was left running";
        kill(-shell, SIGKILL);
    }
}

// The printer is handed the text in blocks, not a write a byte, whether it
// is a file or a command; it gets every byte, in order. The writes are this
// process's, as the kernel counts them.
TEST(PrinterWaits, APrinterGetsTheTextInBlocks) {
    DiskFolder folder;
    std::string text;
    for (int n = 1; n <= 200; ++n) text += "line " + std::to_string(n) + " of the text\r\n";
    struct BlockCase {
        const char* name;
        std::string destination;
    };
    const BlockCase cases[] = {
        {"a command", "|cat > '" + folder.PathOf("command") + "'"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        int writes = InChild([&] {
            pc::MachineSettings settings;
            settings.printerDestinations = {c.destination, "", ""};
            pc::ResetMachine(settings);
            int handle = -1;
            if (pc::OpenPrinter(1, handle) != DosError::None) return 255;
            const long before = WriteCalls();
            for (char character : text) {
                const uint8_t byte = static_cast<uint8_t>(character);
                if (pc::WriteHandle(handle, &byte, 1) != DosError::None) return 254;
            }
            if (pc::CloseHandle(handle) != DosError::None) return 253;
            return static_cast<int>(std::min(WriteCalls() - before, 250L));
        });
        // A write a block is some ten; a sanitizer's runtime makes a few writes
        // of its own. A write a byte would be thousands.
        EXPECT_LT(writes, 100);
    }
    EXPECT_EQ(folder.Read("command"), text);
}

// A printer that is no pipe cannot say what it will take: each byte is handed
// to it as it is written, so that a fault ends the print at the very byte (a
// file that may grow to 30 bytes fails at the 31st write, not at the close).
TEST(PrinterWaits, AFileIsHandedEachByteAsItIsWritten) {
    DiskFolder folder;
    int failedAt = InChild([&] {
        pc::MachineSettings settings;
        settings.printerDestinations = {folder.PathOf("file"), "", ""};
        pc::ResetMachine(settings);
        int handle = -1;
        if (pc::OpenPrinter(1, handle) != DosError::None) return 255;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{30, 30};
        setrlimit(RLIMIT_FSIZE, &small);
        for (int n = 1; n <= 100; ++n) {
            const uint8_t byte = 'x';
            if (pc::WriteHandle(handle, &byte, 1) != DosError::None) return n;
        }
        return 0;
    });
    EXPECT_EQ(failedAt, 31);
    EXPECT_EQ(folder.Read("file"), std::string(30, 'x'));
}

// Every "takes nothing for N seconds" and "the printer's N seconds" of the
// README and the man page names the patience that the program's settings have.
TEST(PrinterWaits, TheDefaultPatienceIsTheMinuteTheManualsState) {
    const int patience = pc::SettingsFromEnvironment().printerPatienceMilliseconds;
    EXPECT_EQ(patience, 60 * 1000);
    const std::regex stated(R"((takes nothing for|the printer's)\s+(\d+)\s+seconds)");
    for (const char* document : {"/README.md", "/docs/man/brevinor.1.in"}) {
        SCOPED_TRACE(document);
        std::ifstream file(std::string(BREVINOR_SOURCE_DIR) + document);
        ASSERT_TRUE(file);
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        int statements = 0;
        for (std::sregex_iterator match(text.begin(), text.end(), stated), end; match != end;
             ++match, ++statements)
            EXPECT_EQ(std::stoi((*match)[2]) * 1000, patience) << match->str();
        EXPECT_GE(statements, 2);
    }
}

}  // namespace
