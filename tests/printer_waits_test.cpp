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
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "pc/dos_files.h"
#include "pc/machine.h"
#include "pc/printer_ports.h"
#include "pc/settings.h"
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
