#include "pc/printer_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/backend.h"
#include "pc/child_process.h"
#include "pc/disk.h"
#include "pc/dos_handles.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/signals.h"

namespace pc {

namespace {

std::array<std::string, 3> printerDestinations;
int printerPatience = kPrinterPatienceMilliseconds;

// Opens for appending without blocking: a FIFO without a reader is a printer
// that is not ready, and a write that cannot go on at once is waited for with
// the printer's patience instead of for ever.
int OpenForAppending(const std::string& path, bool create) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    return open(path.c_str(), flags, 0666);
}

// A command run by /bin/sh -c, cut off from the terminal (a session of its
// own, so that it can neither read the keys nor write to /dev/tty, and Ctrl-C
// at the terminal does not reach it), with the given descriptors (else
// /dev/null) as its input, output and errors, and no other descriptor of ours.
ChildProcess StartCommand(const std::string& command, int inputFd, int outputFd = -1,
                          int errorFd = -1, int deadlineMilliseconds = -1) {
    ChildOptions options;
    options.input = inputFd;
    options.output = outputFd;
    options.error = errorFd;
    options.deadlineMilliseconds = deadlineMilliseconds;
    return SpawnProgram({"/bin/sh", "-c", command}, options);
}

void ClosePipe(int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

// The command's standard error is a pipe of its own, read as it fills while
// the printer is waited for, so that a command that says much never blocks.
DosError OpenCommandPrinter(const std::string& command, int& handle) {
    int pipeFds[2], errorFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return DeviceErrorFromErrno(errno);
    // Blocking for the command, as a standard error is; not for our reading.
    if (pipe2(errorFds, O_CLOEXEC) != 0) {
        int error = errno;
        ClosePipe(pipeFds);
        return DeviceErrorFromErrno(error);
    }
    fcntl(errorFds[0], F_SETFL, fcntl(errorFds[0], F_GETFL) | O_NONBLOCK);
    ChildProcess child = StartCommand(command, pipeFds[0], -1, errorFds[1]);
    close(errorFds[1]);
    if (!child.Started()) {
        ClosePipe(pipeFds);
        close(errorFds[0]);
        return DeviceErrorFromErrno(child.End().number);
    }
    fcntl(pipeFds[1], F_SETFL, fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
    DosHandle opened;
    opened.fd = pipeFds[1];
    opened.device = true;
    opened.pipe = true;
    opened.command = std::move(child);
    // Our own read end shows at the close what the command left unread. It
    // also keeps a write from failing when the command has quit, so every
    // write first looks whether the command is still there.
    opened.readBackFd = pipeFds[0];
    opened.errorFd = errorFds[0];
    handle = RegisterHandle(std::move(opened));
    return DosError::None;
}

// Takes what the command has written on its standard error so far, keeping the
// last kCommandErrorsKept bytes; at its end the pipe is closed.
void TakeCommandErrors(DosHandle& h) {
    char bytes[4096];
    while (h.errorFd >= 0) {
        ssize_t count = read(h.errorFd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0 || errno != EAGAIN) {
                close(h.errorFd);
                h.errorFd = -1;
            }
            return;
        }
        h.errors.append(bytes, static_cast<size_t>(count));
        if (h.errors.size() > kCommandErrorsKept)
            h.errors.erase(0, h.errors.size() - kCommandErrorsKept);
    }
}

// The printer device of a port that has no destination set: /dev/lp0 for LPT1.
std::string DefaultDevice(int port) { return "/dev/lp" + std::to_string(port - 1); }

// The port and where it prints, for a closing remark.
std::string PortDescription(int port) {
    const std::string name = "LPT" + std::to_string(port);
    const std::string& destination = printerDestinations[port - 1];
    if (!destination.empty()) return name + " (BREVINOR_" + name + "=" + destination + ")";
    if (HostPathExists(DefaultDevice(port))) return name + " (" + DefaultDevice(port) + ")";
    return name + " (not set: no " + DefaultDevice(port) +
           ", and no default printer of a print "
           "system to print on through lp)";
}

// What prints on the print system's default printer (CUPS's, or another's
// that has the lp command): the text on its input, no request number.
constexpr const char* kPrintSystemCommand = "lp -s";
// How long the print system may take to say which printer is its default.
constexpr int kPrintSystemAnswerMilliseconds = 5000;

bool OnPath(const std::string& program) { return !FindProgram(program).empty(); }

// What a command writes on its standard output, run cut off from the terminal
// like a printer command, within the time given; "" when it cannot be run.
std::string OutputOf(const char* command, int milliseconds) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return "";
    ChildProcess child = StartCommand(command, -1, pipeFds[1], -1, milliseconds);
    close(pipeFds[1]);
    std::string output;
    long deadline = MonotonicMilliseconds() + milliseconds;
    while (child.Started() && output.size() < 4096) {
        long left = deadline - MonotonicMilliseconds();
        pollfd answer{pipeFds[0], POLLIN, 0};
        if (left <= 0 || WaitForEvents(&answer, 1, static_cast<int>(left), WaitKind::Device) <= 0)
            break;
        char bytes[512];
        ssize_t count = read(pipeFds[0], bytes, sizeof bytes);
        if (count <= 0) break;
        output.append(bytes, static_cast<size_t>(count));
    }
    close(pipeFds[0]);
    child.Kill();  // done with it, whether or not it has ended
    return output;
}

// Whether a print system is there to print on: an lp command, and a default
// printer that lpstat names ("system default destination: NAME").
bool PrintSystemHasDefaultPrinter() {
    if (!OnPath("lp") || !OnPath("lpstat")) return false;
    std::string answer = OutputOf("lpstat -d", kPrintSystemAnswerMilliseconds);
    return answer.find("default destination:") != std::string::npos;
}

// Sleeps until the descriptor (-1: none) is ready for writing, the command
// behind the handle (if any) ends, or the time is up; an ending signal ends
// the program meanwhile. Returns what WaitForEvents returns.
int AwaitDevice(DosHandle& h, int fd, int milliseconds, WaitKind kind = WaitKind::Device) {
    const int endFd = h.command.EndFd();
    pollfd watched[3] = {{fd, POLLOUT, 0}, {endFd, POLLIN, 0}, {h.errorFd, POLLIN, 0}};
    if (h.command.Started() && endFd < 0)
        milliseconds = std::min(milliseconds, kChildLookMilliseconds);
    const int ready = WaitForEvents(watched, 3, milliseconds, kind);
    const int error = errno;
    TakeCommandErrors(h);
    errno = error;
    return ready;
}

int UnreadBytes(const DosHandle& h) {
    int unread = 0;
    if (h.readBackFd >= 0) ioctl(h.readBackFd, FIONREAD, &unread);
    return unread;
}

// Why a file destination could not be opened, where the error alone does not
// say: "" for any other.
std::string OpenFailureCause(const std::string& path, int error) {
    if (error != ENOENT) return "";
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "";
    const std::string folder = path.substr(0, slash);
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) return "";
    return "the folder " + folder + " does not exist";
}

// A destination that cannot be opened gives its error, and in cause why, where
// the error alone does not say.
DosError OpenPrinterDestination(int port, int& handle, std::string& cause) {
    const std::string& destination = printerDestinations[port - 1];
    if (!destination.empty() && destination[0] == '|')
        return OpenCommandPrinter(destination.substr(1), handle);
    bool isDefault = destination.empty();
    std::string path = isDefault ? DefaultDevice(port) : destination;
    // A port without a destination or a printer device of its own prints on the
    // print system's default printer, where there is one.
    if (isDefault && !HostPathExists(path) && PrintSystemHasDefaultPrinter())
        return OpenCommandPrinter(kPrintSystemCommand, handle);
    int fd = OpenForAppending(path, !isDefault);
    if (fd < 0) {
        const int error = errno;
        if (!isDefault) cause = OpenFailureCause(path, error);
        return PrinterOpenErrorFromErrno(error);
    }
    DosHandle opened;
    opened.fd = fd;
    opened.device = true;
    struct stat info;
    opened.pipe = fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    handle = RegisterHandle(std::move(opened));
    return DosError::None;
}

// For a port that has nowhere to print, how to give it a printer.
std::string SettingHint(int port) {
    const std::string setting = "BREVINOR_LPT" + std::to_string(port);
    if (!printerDestinations[port - 1].empty() || HostPathExists(DefaultDevice(port))) return "";
    return "to print on LPT" + std::to_string(port) + ", set " + setting +
           " to a file, a device or |command, as brevinor(1) says: " + setting + "=printed.txt, " +
           setting + "=/dev/usb/lp0 or " + setting + "='|lp -d PRINTER'";
}

// The last lines a command wrote on its standard error, at most this many, each
// cut to this many characters.
constexpr size_t kErrorLinesShown = 3, kErrorLineWidth = 160;

// How a command printer ended, and what it said last on its standard error.
std::string CommandEnding(DosHandle& h) {
    TakeCommandErrors(h);
    std::string ending = "; the command ";
    const ChildEnd& end = h.command.End();
    if (h.givenUp)
        ending += "was still running and was killed";
    else if (!h.command.Ended())
        ending += "had not ended";
    else if (end.kind == ChildEndKind::Signalled)
        ending += "ended by signal " + std::to_string(end.number);
    else
        ending += "ended with exit status " + std::to_string(end.number);
    if (h.leftUnread) ending += " before it took the whole text";
    // The first of the bytes kept may have lost its start: it is left out where
    // lines follow it, else shown by its end.
    std::string_view errors = h.errors;
    bool startLost = false;
    if (h.errors.size() == kCommandErrorsKept) {
        const size_t end = errors.find('\n');
        startLost = end == std::string_view::npos || end + 1 == errors.size();
        if (!startLost) errors.remove_prefix(end + 1);
    }
    std::vector<std::string> lines;
    while (!errors.empty()) {
        size_t end = errors.find('\n');
        std::string_view line = errors.substr(0, end);
        errors.remove_prefix(end == std::string_view::npos ? errors.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (startLost)
            lines.push_back("..." + std::string(line.substr(
                                        line.size() - std::min(line.size(), kErrorLineWidth))));
        else
            lines.push_back(std::string(line.substr(0, kErrorLineWidth)));
    }
    if (lines.empty()) return ending + ", and wrote nothing on its standard error";
    const size_t first = lines.size() > kErrorLinesShown ? lines.size() - kErrorLinesShown : 0;
    ending += first > 0 ? "; the last lines it wrote on its standard error: "
                        : "; it wrote on its standard error: ";
    for (size_t i = first; i < lines.size(); ++i) ending += (i > first ? " / " : "") + lines[i];
    return ending;
}

}  // namespace

void RemarkPrinterFault(DosHandle& h, DosError error) {
    if (h.faultRemarked || error == DosError::None || error == DosError::CtrlBreak) return;
    if (h.port < 1 || h.port > 3) return;
    h.faultRemarked = true;
    if (!h.command.Started()) {
        RemarkPrinterFault(h.port, error);
        return;
    }
    AddClosingRemark(PortDescription(h.port) + ": " + RunTimeErrorName(static_cast<int>(error)) +
                     CommandEnding(h));
}

void RemarkPrinterFault(int port, DosError error, const std::string& cause) {
    if (port < 1 || port > 3 || error == DosError::None || error == DosError::CtrlBreak) return;
    AddClosingRemark(PortDescription(port) + ": " + RunTimeErrorName(static_cast<int>(error)) +
                     (cause.empty() ? "" : "; " + cause));
    if (error == DosError::DeviceNotReady) {
        const std::string hint = SettingHint(port);
        if (!hint.empty()) AddClosingRemark(hint);
    }
}

bool CommandEnded(DosHandle& h) { return h.command.Ended(); }

DosError AwaitRoom(DosHandle& h) {
    // Ctrl-C comes only inside the sleep, where it interrupts it: one that
    // comes between a look at the printer and the sleep is not slept through.
    BreakHeld breakHeld;
    long deadline = MonotonicMilliseconds() + printerPatience;
    for (;;) {
        if (h.command.Started() && CommandEnded(h)) return DosError::DeviceWriteFault;
        pollfd room{h.fd, POLLOUT, 0};
        if (poll(&room, 1, 0) > 0)
            return (room.revents & POLLOUT) ? DosError::None : DosError::DeviceWriteFault;
        long left = deadline - MonotonicMilliseconds();
        if (left <= 0) return DosError::DeviceWriteFault;
        if (AwaitDevice(h, h.fd, static_cast<int>(left), WaitKind::Printer) < 0 && errno == EINTR &&
            breakPending)
            return DosError::CtrlBreak;
    }
}

size_t KnownRoom(const DosHandle& h) {
    // A file or a device says nothing of what it will take: each byte goes to
    // it as it is written, so that a fault there ends the print at that byte.
    if (!h.pipe) return 0;
    const int size = fcntl(h.fd, F_GETPIPE_SZ);
    int unread = 0;
    if (size <= 0 || ioctl(h.fd, FIONREAD, &unread) != 0) return 0;
    // The pages a reader has begun are not yet free, so this may be more than
    // fits; a write that finds less room waits for it as any write does.
    return size > unread ? static_cast<size_t>(size - unread) : 0;
}

namespace {

// While the command has text left unread, how often the close looks whether
// it has taken more, so that its patience counts from the last time it did.
constexpr int kTakeLookMilliseconds = 100;

}  // namespace

void GiveUpCommand(DosHandle& h) {
    if (!CommandEnded(h)) {
        h.command.Kill();
        h.givenUp = true;
    }
    h.leftUnread = h.leftUnread || UnreadBytes(h) > 0;
    if (h.readBackFd >= 0) close(h.readBackFd);
    h.readBackFd = -1;
    TakeCommandErrors(h);
    if (h.errorFd >= 0) close(h.errorFd);
    h.errorFd = -1;
}

DosError FinishCommand(DosHandle& h) {
    // As in AwaitRoom, Ctrl-C comes only inside the sleep.
    BreakHeld breakHeld;
    int unread = UnreadBytes(h);
    long deadline = MonotonicMilliseconds() + printerPatience;
    DosError outcome = DosError::None;
    while (!CommandEnded(h)) {
        const long left = deadline - MonotonicMilliseconds();
        if (left <= 0) {
            outcome = DosError::DeviceWriteFault;
            break;
        }
        const long sleep = unread > 0 ? std::min<long>(left, kTakeLookMilliseconds) : left;
        const bool interrupted =
            AwaitDevice(h, -1, static_cast<int>(sleep), WaitKind::Printer) < 0 && errno == EINTR;
        const int nowUnread = UnreadBytes(h);
        if (nowUnread < unread) deadline = MonotonicMilliseconds() + printerPatience;
        unread = nowUnread;
        // The text has gone out and only the command's end is waited for: a
        // Ctrl-C gives that up. While the command still takes the text, the
        // print goes on.
        if (interrupted && breakPending && unread == 0 && !CommandEnded(h)) {
            outcome = DosError::CtrlBreak;
            break;
        }
    }
    GiveUpCommand(h);
    if (outcome != DosError::None) return outcome;
    const bool failed = h.command.End() != ChildEnd{ChildEndKind::Exited, 0} || h.leftUnread;
    return failed ? DosError::DeviceWriteFault : DosError::None;
}

void SetPrinterDestination(int port, std::string destination) {
    if (port >= 1 && port <= 3) printerDestinations[port - 1] = std::move(destination);
}

int PrinterPortOf(std::string_view name) {
    if (SameIgnoringCase(name, "LPT1") || SameIgnoringCase(name, "PRN")) return 1;
    if (SameIgnoringCase(name, "LPT2")) return 2;
    if (SameIgnoringCase(name, "LPT3")) return 3;
    return 0;
}

DosError OpenPrinter(int port, int& handle) {
    if (port < 1 || port > 3) return DosError::AccessDenied;
    if (FreeHandleSlot() < 0) return DosError::TooManyOpenFiles;
    // While the text goes out the user sees the screen as it stands now.
    CurrentBackend().Present();
    std::string cause;
    DosError error = OpenPrinterDestination(port, handle, cause);
    if (error == DosError::None) HandleAt(handle)->port = port;
    RemarkPrinterFault(port, error, cause);
    return error;
}

void SetPrinterPatience(int milliseconds) { printerPatience = milliseconds; }

}  // namespace pc
