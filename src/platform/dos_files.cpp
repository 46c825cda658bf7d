/*
 * Gives the program small DOS-style handle numbers over POSIX descriptors, and reports failures as
 * DOS error codes. A name is first resolved against the current directory, ignoring case where
 * needed; opening then fills a slot in one shared table, and reads, writes and closes look their
 * descriptor up there. A printer port leads to a device, a file or a shell command fed through a
 * pipe, whose success is known only when its handle is closed. The table, current directory and
 * printer destinations are plain globals without locks.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

namespace pc {

namespace {

// One slot of the table. The last two fields are set together, and only for a command printer;
// elsewhere they stay -1, and CloseHandle tells the two kinds apart by child.
struct Handle {
    bool open = false;
    int fd = -1;
    int readBackFd = -1;  // a command printer: our copy of its pipe's read end
    pid_t child = -1;     // a command printer: the shell that runs the command
};

// The index is the handle number given to callers, so a number is used again once its slot is
// closed.
std::array<Handle, kDosHandles> handles;
std::string currentDirectory = ".";
std::array<std::string, 3> printerDestinations;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char, which a byte above 127 can
        // be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// lstat does not follow links, so a link whose target is missing still counts as existing and
// keeps its exact name.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The entry of a directory whose name matches ignoring case, or "" if none.
std::string FindIgnoringCase(const std::string& directory, std::string_view name) {
    // An empty directory means the root, because ResolveDosName starts an absolute path from an
    // empty string.
    DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (EqualIgnoringCase(entry->d_name, name)) {
            found = entry->d_name;
            // Where several entries differ only in case, the first in readdir's order wins, and
            // that order is not sorted.
            break;
        }
    }
    closedir(dir);
    return found;
}

int FreeHandleSlot() {
    for (int i = 0; i < kDosHandles; ++i)
        if (!handles[i].open) return i;
    return -1;
}

Handle* HandleAt(int handle) {
    if (handle < 0 || handle >= kDosHandles || !handles[handle].open) return nullptr;
    return &handles[handle];
}

// Callers must have checked FreeHandleSlot before they open anything: the slot is used here
// unchecked, and -1 would index outside the table.
int Register(int fd, int readBackFd = -1, pid_t child = -1) {
    int slot = FreeHandleSlot();
    handles[slot] = Handle{true, fd, readBackFd, child};
    return slot;
}

// Opens for appending, not blocking on a FIFO without a reader (that is a
// printer that is not ready), then writes block as usual.
int OpenForAppending(const std::string& path, bool create) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    int fd = open(path.c_str(), flags, 0666);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Starts the shell with the pipe as its standard input. Both pipe ends are close-on-exec, so the
// command holds only the copies made by dup2; a write end left open in it would keep it from ever
// seeing end of input.
DosError OpenCommandPrinter(const std::string& command, int& handle) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return DeviceErrorFromErrno(errno);
    pid_t child = fork();
    if (child < 0) {
        // Saved first, since close may change errno.
        int error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        return DeviceErrorFromErrno(error);
    }
    if (child == 0) {
        // The command's own output must not reach the program's screen.
        int null = open("/dev/null", O_WRONLY);
        dup2(pipeFds[0], 0);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // _exit rather than exit, so that the child does not flush stdio buffers copied from the
        // parent. The code 127 reaches CloseHandle as a failed command.
        _exit(127);
    }
    // We keep a read end of our own: a command that ends early then never makes a
    // write fail with SIGPIPE, and what it left unread is seen when it is closed.
    handle = Register(pipeFds[1], pipeFds[0], child);
    return DosError::None;
}

}  // namespace

void SetCurrentDirectory(std::string directory) {
    // An empty directory becomes ".", since an empty start of a path would make relative names
    // resolve from the root.
    currentDirectory = directory.empty() ? "." : std::move(directory);
}
const std::string& CurrentDirectory() { return currentDirectory; }

// Walks the name one component at a time, preferring an exact match over one that ignores case.
// With "." as current directory and data/LEVEL.TXT on disk, "DATA\Level.txt" gives
// "./data/LEVEL.TXT". A component without a match is kept as typed, so the later open reports it
// missing.
std::string ResolveDosName(std::string_view name) {
    std::string path;
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (!text.empty() && text[0] == '/') {
        path = "";
    } else {
        path = currentDirectory;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos) slash = text.size();
        std::string component = text.substr(start, slash - start);
        start = slash + 1;
        if (component.empty()) continue;
        std::string candidate = path + "/" + component;
        if (!Exists(candidate) && component != "." && component != "..") {
            std::string match = FindIgnoringCase(path, component);
            if (!match.empty()) candidate = path + "/" + match;
        }
        path = std::move(candidate);
    }
    return path;
}

// Judges the text alone, without looking at the disk. Depth counts the directories entered so far:
// "a\..\..\b" goes 1, 0, -1 and is above the current directory, while "a\..\b" stays inside.
NameReach ReachOf(std::string_view name) {
    const char drive = static_cast<char>(name.empty() ? 0 : name[0] | 0x20);
    if (name.size() >= 2 && drive >= 'a' && drive <= 'z' && name[1] == ':') return NameReach::Drive;
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return NameReach::Absolute;
    int depth = 0;
    while (!name.empty()) {
        size_t slash = name.find_first_of("/\\");
        std::string_view component = name.substr(0, slash);
        name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
        if (component == "..") {
            if (--depth < 0) return NameReach::AboveCurrentDirectory;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
    }
    return NameReach::Inside;
}

// Directory and extension are ignored, as DOS does, so "dir\prn.txt" still names the printer.
bool IsDosDeviceName(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    static constexpr std::string_view kDevices[] = {"CON",  "AUX",  "PRN",  "NUL",
                                                    "COM1", "COM2", "COM3", "COM4",
                                                    "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (std::string_view device : kDevices)
        if (EqualIgnoringCase(name, device)) return true;
    return false;
}

DosError OpenForReading(std::string_view name, int& handle) {
    if (name.empty()) return DosError::FileNotFound;
    if (IsDosDeviceName(name)) return DosError::AccessDenied;
    if (FreeHandleSlot() < 0) return DosError::TooManyOpenFiles;
    std::string path = ResolveDosName(name);
    // Non-blocking, so that opening a FIFO without a writer returns at once; the regular-file
    // check below then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT) {
            size_t slash = path.find_last_of('/');
            std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
            struct stat info;
            // ENOENT alone does not tell a missing file from a missing directory, so the parent is
            // checked. An empty parent is the root and needs no check.
            if (!directory.empty() && (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
                return DosError::PathNotFound;
        }
        return DosErrorFromErrno(error);
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return DosError::AccessDenied;
    }
    // The descriptor stays non-blocking: a regular file reads the same either
    // way, and one that would wait for ever for more (the kernel's /proc/kmsg)
    // gives a read error instead of hanging the program.
    handle = Register(fd);
    return DosError::None;
}

// One successful read may give fewer bytes than asked for; None with a count of 0 is the end of
// the file when size is not 0.
DosError ReadHandle(int handle, uint8_t* buffer, size_t size, size_t& count) {
    count = 0;
    Handle* h = HandleAt(handle);
    if (!h) return DosError::FileNotOpenForInput;
    for (;;) {
        ssize_t got = read(h->fd, buffer, size);
        if (got >= 0) {
            count = static_cast<size_t>(got);
            return DosError::None;
        }
        if (errno == EINTR) continue;
        return errno == EIO ? DosError::DiskReadFault : DosErrorFromErrno(errno);
    }
}

DosError WriteHandle(int handle, const uint8_t* bytes, size_t count) {
    Handle* h = HandleAt(handle);
    if (!h) return DosError::FileNotOpenForOutput;
    // write may take only part of the bytes, so the rest is offered again until all are taken or
    // an error comes. Bytes already accepted before an error are not reported.
    while (count > 0) {
        ssize_t written = write(h->fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return DeviceErrorFromErrno(errno);
        }
        if (written == 0) return DosError::DeviceWriteFault;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return DosError::None;
}

DosError CloseHandle(int handle) {
    Handle* h = HandleAt(handle);
    if (!h) return DosError::FileNotOpen;
    // The slot is copied and freed first, so the handle is gone even when closing reports an
    // error.
    Handle closing = *h;
    *h = Handle{};
    DosError result = DosError::None;
    // This must come before waitpid: a command reading to the end of its input ends only once our
    // write end is closed.
    if (close(closing.fd) != 0 && errno != EINTR) result = DeviceErrorFromErrno(errno);
    if (closing.child > 0) {
        int status = 0;
        while (waitpid(closing.child, &status, 0) < 0 && errno == EINTR) {
        }
        // Must be asked before our read end is closed. If 300 bytes were written and the command
        // read 100 before exiting with 0, 200 remain and the close reports a write fault.
        int unread = 0;
        ioctl(closing.readBackFd, FIONREAD, &unread);
        close(closing.readBackFd);
        // A command that failed, or ended before it took all that was written,
        // did not print the text: a write fault, as a printer would report it.
        bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0 || unread > 0;
        if (failed && result == DosError::None) result = DosError::DeviceWriteFault;
    }
    return result;
}

void SetPrinterDestination(int port, std::string destination) {
    if (port >= 1 && port <= 3) printerDestinations[port - 1] = std::move(destination);
}

// Unlike SetPrinterDestination, which ignores a port outside 1 to 3, this throws
// std::out_of_range.
const std::string& PrinterDestination(int port) { return printerDestinations.at(port - 1); }

// Takes bare names only, so "LPT1.TXT" gives 0 here though IsDosDeviceName accepts it. OpenPrinter
// answers 0 with AccessDenied.
int PrinterPortOf(std::string_view name) {
    if (EqualIgnoringCase(name, "LPT1") || EqualIgnoringCase(name, "PRN")) return 1;
    if (EqualIgnoringCase(name, "LPT2")) return 2;
    if (EqualIgnoringCase(name, "LPT3")) return 3;
    return 0;
}

DosError OpenPrinter(int port, int& handle) {
    if (port < 1 || port > 3) return DosError::AccessDenied;
    if (FreeHandleSlot() < 0) return DosError::TooManyOpenFiles;
    const std::string& destination = printerDestinations[port - 1];
    if (!destination.empty() && destination[0] == '|')
        return OpenCommandPrinter(destination.substr(1), handle);
    bool isDefault = destination.empty();
    std::string path = isDefault ? "/dev/lp" + std::to_string(port - 1) : destination;
    // Only a destination that was set is created when missing; a default such as /dev/lp0 for port
    // 1 must exist, or a plain file would appear in its place.
    int fd = OpenForAppending(path, !isDefault);
    if (fd < 0) return DeviceErrorFromErrno(errno == ENOENT ? ENXIO : errno);
    handle = Register(fd);
    return DosError::None;
}

int OpenHandleCount() {
    int count = 0;
    for (const Handle& h : handles) count += h.open ? 1 : 0;
    return count;
}

void CloseAllHandles() {
    for (int i = 0; i < kDosHandles; ++i)
        if (handles[i].open) CloseHandle(i);
}

}  // namespace pc
