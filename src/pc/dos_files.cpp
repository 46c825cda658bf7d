#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pc/dos_handles.h"
#include "pc/halt.h"
#include "pc/signals.h"

namespace pc {

namespace {

// The index in this table is the handle number given to callers, 0 to kDosHandles - 1; a slot is
// in use while its open flag is set.
std::array<DosHandle, kDosHandles> handles;
std::string currentDirectory = ".";
MountedDisk mountedDisk;
std::string pendingOpener;  // the file whose entry names the next file opened

}  // namespace

// Gives the lowest free number, so a closed handle's number is soon used again, or -1 when the
// table is full.
int FreeHandleSlot() {
    for (int i = 0; i < kDosHandles; ++i)
        if (!handles[i].open) return i;
    return -1;
}

// The pointer leads into the table itself, so changes through it last, and CloseHandle resets what
// it points to.
DosHandle* HandleAt(int handle) {
    if (handle < 0 || handle >= kDosHandles || !handles[handle].open) return nullptr;
    return &handles[handle];
}

int RegisterHandle(DosHandle opened) {
    int slot = FreeHandleSlot();
    handles[slot] = std::move(opened);
    handles[slot].open = true;
    return slot;
}

bool HostPathExists(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as an exact match
    // and is not replaced by a name in other letter case.
    return lstat(path.c_str(), &info) == 0;
}

namespace {

// The entry of a directory whose name matches ignoring case, or "" if none.
std::string FindIgnoringCase(const std::string& directory, std::string_view name) {
    // An empty directory stands for the root, as ResolveDosName leaves the path empty for an
    // absolute name.
    DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
    if (!dir) return "";
    std::string found;
    // Where several entries differ only in case, the first one the host lists wins, and that order
    // is not fixed.
    while (dirent* entry = readdir(dir)) {
        if (SameIgnoringCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

void SetCurrentDirectory(std::string directory) {
    // An empty string would make ResolveDosName start from the root, so it becomes ".".
    currentDirectory = directory.empty() ? "." : std::move(directory);
}

// Builds the path one component at a time, each looked up in the folder found so far. With the
// current directory ".", "SUB\A.TXT" becomes "./sub/a.txt" if those are the names on the host. A
// component without a match keeps its spelling, so that the later open reports the failure.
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
    // The last component sets start to one past the size, which ends the loop; empty components
    // from doubled or trailing slashes are skipped.
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos) slash = text.size();
        std::string component = text.substr(start, slash - start);
        start = slash + 1;
        if (component.empty()) continue;
        std::string candidate = path + "/" + component;
        if (!HostPathExists(candidate) && component != "." && component != "..") {
            std::string match = FindIgnoringCase(path, component);
            if (!match.empty()) candidate = path + "/" + match;
        }
        path = std::move(candidate);
    }
    return path;
}

NameReach ReachOf(std::string_view name) {
    // Setting bit 0x20 folds an upper-case ASCII letter to lower case, so one range test covers
    // both.
    const char drive = static_cast<char>(name.empty() ? 0 : name[0] | 0x20);
    if (name.size() >= 2 && drive >= 'a' && drive <= 'z' && name[1] == ':') return NameReach::Drive;
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return NameReach::Absolute;
    // Counts folders below the current directory without touching the disk. "A\..\B" goes 1, 0, 1
    // and is Inside; "A\..\..\B" goes 1, 0, -1 and stops there.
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

HostPlace PlaceOnFolderDisk(const std::string& top, const std::string& path, std::string* below) {
    char topPath[PATH_MAX], filePath[PATH_MAX];
    if (!realpath(top.c_str(), topPath) || !realpath(path.c_str(), filePath))
        return HostPlace::Nowhere;
    std::string folder(topPath), file(filePath);
    if (folder == "/") folder.clear();
    if (file == folder) {
        if (below) below->clear();
        return HostPlace::Inside;
    }
    if (file.compare(0, folder.size() + 1, folder + "/") != 0) return HostPlace::Outside;
    if (below) *below = file.substr(folder.size() + 1);
    return HostPlace::Inside;
}

namespace {

constexpr size_t kShortNameMost = 8, kShortExtensionMost = 3;

bool IsShortNameCharacter(char c) {
    const auto byte = static_cast<uint8_t>(c);
    // The unsigned byte matters: characters from 0x80 up would be negative as signed char and be
    // refused as controls.
    if (byte <= ' ' || byte == 0x7F) return false;
    return std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

// Splits at the first dot. "README." passes with an empty extension and ".TXT" fails for its empty
// name. "A.B.C" has an extension of three characters, "B.C", but fails because a dot is not a
// short name character.
bool IsShortNamePart(std::string_view part) {
    if (part == "." || part == "..") return true;
    const size_t dot = part.find('.');
    const std::string_view name = part.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    if (name.empty() || name.size() > kShortNameMost || extension.size() > kShortExtensionMost)
        return false;
    return std::all_of(name.begin(), name.end(), IsShortNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), IsShortNameCharacter);
}

}  // namespace

bool IsShortDosName(std::string_view name) {
    // The drive has to go first, since its colon would be refused as a character of the name.
    if (ReachOf(name) == NameReach::Drive) name.remove_prefix(2);
    while (!name.empty()) {
        const size_t slash = name.find_first_of("/\\");
        const std::string_view part = name.substr(0, slash);
        name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
        if (!part.empty() && !IsShortNamePart(part)) return false;
    }
    return true;
}

// Looks at the last component up to its first dot, so "DOS\con.txt" is compared as "con" and
// counts as a device.
bool IsDosDeviceName(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    static constexpr std::string_view kDevices[] = {"CON",  "AUX",  "PRN",  "NUL",
                                                    "COM1", "COM2", "COM3", "COM4",
                                                    "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (std::string_view device : kDevices)
        if (SameIgnoringCase(name, device)) return true;
    return false;
}

void MountDisk(MountedDisk disk) {
    mountedDisk = std::move(disk);
    pendingOpener.clear();
}

namespace {

// A file that the disk held in memory has no bytes for: the open fails as for
// a file that cannot be read, with the reason why.
DosError OpenOnMemoryDisk(std::string_view name, int& handle, std::string& reason) {
    DiskLookup found = FindOnDisk(mountedDisk, name);
    if (found.error != DosError::None) return found.error;
    if (!found.file->unreadable.empty()) {
        reason =
            "in " + mountedDisk.name + " as " + found.file->path + ", " + found.file->unreadable;
        return DosError::AccessDenied;
    }
    DosHandle opened;
    opened.memory = found.file;
    handle = RegisterHandle(std::move(opened));
    return DosError::None;
}

}  // namespace

void NoteOpener(std::string_view name) { pendingOpener = name; }

bool DiskHoldsFile(std::string_view name) {
    if (name.empty() || IsDosDeviceName(name)) return false;
    if (mountedDisk.memory) {
        const DiskLookup found = FindOnDisk(mountedDisk, name);
        return found.file && found.file->unreadable.empty();
    }
    struct stat info;
    // stat follows links, as the open does, so a link to a regular file counts.
    return stat(ResolveDosName(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string DiskDescription() {
    if (mountedDisk.memory) return mountedDisk.name;
    return currentDirectory == "." ? "the current folder" : currentDirectory;
}

namespace {

DosError OpenHostFileForReading(std::string_view name, int& handle) {
    std::string path = ResolveDosName(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT) {
            size_t slash = path.find_last_of('/');
            std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
            struct stat info;
            if (!directory.empty() &&
                (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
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
    DosHandle opened;
    opened.fd = fd;
    handle = RegisterHandle(std::move(opened));
    return DosError::None;
}

}  // namespace

// A file that cannot be opened leaves a closing remark naming it, the file
// that named it, and why, in words.
DosError OpenForReading(std::string_view name, int& handle) {
    DosError error = DosError::None;
    std::string reason;
    if (name.empty())
        error = DosError::FileNotFound;
    else if (IsDosDeviceName(name))
        error = DosError::AccessDenied;
    else if (FreeHandleSlot() < 0)
        error = DosError::TooManyOpenFiles;
    else if (mountedDisk.memory)
        error = OpenOnMemoryDisk(name, handle, reason);
    else
        error = OpenHostFileForReading(name, handle);
    if (error == DosError::None) {
        pendingOpener.clear();
        return error;
    }
    std::string remark(name.empty() ? "\"\"" : std::string(name));
    if (!pendingOpener.empty()) remark += " (opened from " + pendingOpener + ")";
    AddClosingRemark(remark + ": " +
                     (reason.empty() ? RunTimeErrorName(static_cast<int>(error)) : reason));
    return error;
}

DosError ReadHandle(int handle, uint8_t* buffer, size_t size, size_t& count) {
    // A count of 0 with no error means the end of the file, if size was not 0.
    count = 0;
    DosHandle* h = HandleAt(handle);
    if (!h) return DosError::FileNotOpenForInput;
    if (h->memory) {
        const std::vector<uint8_t>& bytes = h->memory->bytes;
        // The position never passes the end, so the subtraction cannot wrap. With 10 bytes,
        // position 8 and size 4, this read gives 2 bytes and the next gives 0.
        count = std::min(size, bytes.size() - h->position);
        std::copy_n(bytes.data() + h->position, count, buffer);
        h->position += count;
        return DosError::None;
    }
    for (;;) {
        ssize_t got = read(h->fd, buffer, size);
        // Taken before EndIfSignalled, which may make calls that change errno.
        int error = errno;
        // A long read of a huge file hears an ending signal between its parts.
        EndIfSignalled();
        if (got >= 0) {
            count = static_cast<size_t>(got);
            return DosError::None;
        }
        // The read was interrupted by a signal that did not end the program, so it is tried again.
        if (error == EINTR) continue;
        return ReadErrorFromErrno(error);
    }
}

namespace {

DosError WriteBytes(DosHandle* h, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // A command that has quit takes nothing more, whatever room its pipe has.
        if (h->command.Started() && CommandEnded(*h)) return DosError::DeviceWriteFault;
        ssize_t written = write(h->fd, bytes, count);
        if (written < 0) {
            int error = errno;
            if (error == EINTR) continue;
            if (error == EAGAIN && h->device) {
                if (DosError waited = AwaitRoom(*h); waited != DosError::None) return waited;
                continue;
            }
            EndIfSignalled();  // SIGXFSZ comes with the write that fails
            return DeviceErrorFromErrno(error);
        }
        if (written == 0) return DosError::DeviceWriteFault;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return DosError::None;
}

// Hands the printer what is held, in one write where it takes it all. What
// follows a fault is dropped: it never reaches the printer.
DosError HandOver(DosHandle* h) {
    DosError error =
        WriteBytes(h, reinterpret_cast<const uint8_t*>(h->held.data()), h->held.size());
    h->held.clear();
    h->knownRoom = 0;  // looked at again before more is held
    return error;
}

// A printer's bytes are held until a block is full, or until the printer is
// not known to take the next one at once: then what is held goes, and that
// byte is written alone, waited for as long as it needs. So a fault comes at
// the byte the printer cannot take, and a printer that takes the text gets
// it in blocks.
DosError WriteToPrinter(DosHandle* h, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        if (h->held.size() >= h->knownRoom) {
            if (DosError error = HandOver(h); error != DosError::None) return error;
            h->knownRoom = std::min(KnownRoom(*h), kPrinterBlockBytes);
            if (h->knownRoom == 0) {
                if (DosError error = WriteBytes(h, bytes, 1); error != DosError::None) return error;
                ++bytes;
                --count;
                continue;
            }
        }
        const size_t taken = std::min(count, h->knownRoom - h->held.size());
        h->held.append(reinterpret_cast<const char*>(bytes), taken);
        bytes += taken;
        count -= taken;
    }
    return DosError::None;
}

}  // namespace

DosError WriteHandle(int handle, const uint8_t* bytes, size_t count) {
    DosHandle* h = HandleAt(handle);
    if (!h) return DosError::FileNotOpenForOutput;
    DosError error = h->device ? WriteToPrinter(h, bytes, count) : WriteBytes(h, bytes, count);
    // The command quit with part of the text still to come.
    if (error == DosError::DeviceWriteFault && h->command.Started()) h->leftUnread = true;
    RemarkPrinterFault(*h, error);
    return error;
}

DosError CloseHandle(int handle) {
    DosHandle* h = HandleAt(handle);
    if (!h) return DosError::FileNotOpen;
    DosHandle closing = std::move(*h);
    *h = DosHandle{};
    DosError result = DosError::None;
    if (closing.memory) return result;
    // What the printer has not been handed yet goes before the close.
    if (!closing.held.empty()) {
        result = HandOver(&closing);
        if (result == DosError::DeviceWriteFault && closing.command.Started())
            closing.leftUnread = true;
    }
    if (close(closing.fd) != 0 && errno != EINTR && result == DosError::None)
        result = DeviceErrorFromErrno(errno);
    // A command that failed, or ended before it took all that was written, did
    // not print the text: a write fault, as a printer would report it.
    if (closing.command.Started()) {
        if (result == DosError::None)
            result = FinishCommand(closing);
        else
            GiveUpCommand(closing);
    }
    RemarkPrinterFault(closing, result);
    return result;
}

int OpenHandleCount() {
    int count = 0;
    for (const DosHandle& h : handles) count += h.open ? 1 : 0;
    return count;
}

// Goes through CloseHandle so that printer commands are finished and faults remarked on, though
// the error codes are dropped.
void CloseAllHandles() {
    for (int i = 0; i < kDosHandles; ++i)
        if (handles[i].open) CloseHandle(i);
}

}  // namespace pc
