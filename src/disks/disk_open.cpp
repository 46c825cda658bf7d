#include "disks/disk_open.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "disks/disk_archive.h"
#include "disks/disk_fat.h"
#include "disks/disks_inside.h"
#include "pc/disk_names.h"

namespace pc {

namespace {

// The folder of a path ("" for a file at the top) and its last part.
std::string_view FolderOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}
std::string_view LastPartOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folders that hold a main menu.
std::vector<std::string> MenuFolders(const MemoryDisk& disk) {
    std::vector<std::string> folders;
    for (const MemoryFile& file : disk.files)
        if (SameIgnoringCase(LastPartOf(file.path), kMainMenuName))
            folders.emplace_back(FolderOf(file.path));
    return folders;
}

// A FAT image, read from a file mapped into memory (an image is read only as
// far as its directories and files lead).
DiskReading ReadImageFile(int fd, size_t size, MemoryDisk& disk, std::string& problem) {
    if (size == 0) return DiskReading::NotThisKind;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // A file too large for the address space left is no proof that it is no
    // image.
    if (mapped == MAP_FAILED)
        return errno == ENOMEM ? DiskReading::OutOfMemory : DiskReading::NotThisKind;
    DiskReading reading = ReadFatImage(static_cast<const uint8_t*>(mapped), size, disk, problem);
    munmap(mapped, size);
    return reading;
}

// An archive that holds no menu but one FAT image: the image is the disk.
void OpenTheOneImage(MemoryDisk& disk) {
    if (!MenuFolders(disk).empty()) return;
    std::unique_ptr<MemoryDisk> image;
    for (const MemoryFile& file : disk.files) {
        auto candidate = std::make_unique<MemoryDisk>();
        std::string problem;
        DiskReading reading =
            ReadFatImage(file.bytes.data(), file.bytes.size(), *candidate, problem);
        if (reading == DiskReading::OutOfMemory) throw std::bad_alloc();
        if (reading != DiskReading::Read) continue;
        if (image) return;  // two images: neither is the disk
        image = std::move(candidate);
    }
    if (image) disk = std::move(*image);
}

std::string TooLargeProblem() {
    return "holds more than " + std::to_string(kDiskMostBytes >> 20) + " MiB or more than " +
           std::to_string(kDiskMostFiles) + " files";
}

// The one line that names the file and why it gave no disk.
std::string ReadingProblem(const std::string& file, DiskReading reading,
                           const std::string& reason) {
    switch (reading) {
    case DiskReading::Read: break;
    case DiskReading::NotThisKind: break;
    case DiskReading::Broken: return file + ": " + reason;
    case DiskReading::TooLarge: return file + ": " + (reason.empty() ? TooLargeProblem() : reason);
    case DiskReading::OutOfMemory: return file + ": out of memory";
    }
    return file + ": not a folder, an archive or a FAT disk image";
}

// Reads the file into the disk: a FAT image, else an archive.
DiskReading ReadDiskFile(const std::string& name, const struct stat& info, MemoryDisk& disk,
                         std::string& reason) {
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return DiskReading::Broken;
    }
    DiskReading reading = ReadImageFile(fd, static_cast<size_t>(info.st_size), disk, reason);
    close(fd);
    if (reading == DiskReading::NotThisKind) {
        disk = MemoryDisk{};
        reading = ReadArchive(name, disk, reason);
        if (reading == DiskReading::Read) OpenTheOneImage(disk);
    }
    return reading;
}

// A name that is no path of the host's but an archive's or image's name, the
// mark and the disk inside it ("set.zip//DISK1"): the first place where what
// comes before the mark is a regular file. The disk's name loses the slashes
// at its ends.
bool SplitDiskInside(const std::string& name, std::string& file, std::string& inside,
                     struct stat& info) {
    for (size_t mark = name.find(kDiskInsideMark); mark != std::string::npos;
         mark = name.find(kDiskInsideMark, mark + 1)) {
        if (mark == 0) continue;
        std::string before = name.substr(0, mark);
        if (stat(before.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        file = std::move(before);
        size_t first = name.find_first_not_of('/', mark);
        size_t last = name.find_last_not_of('/');
        inside =
            first == std::string::npos || last < first ? "" : name.substr(first, last - first + 1);
        return true;
    }
    return false;
}

// The disk of `disks` a user's name stands for: the same name, else the same
// but for letter case (as DOS names go). Null where none is.
const std::string* DiskNamed(const std::vector<std::string>& disks, const std::string& inside) {
    for (const std::string& disk : disks)
        if (disk == inside) return &disk;
    for (const std::string& disk : disks)
        if (SameIgnoringCase(disk, inside)) return &disk;
    return nullptr;
}

// Which folder of the file's disk is the top: the disk named inside it, else
// the one disk it holds (the top where it holds none). False, with the
// problem, where the named disk is not there or the file holds several and
// none was named.
bool ChooseTop(const MemoryDisk& disk, const std::string& file, const std::string* inside,
               std::string& top, std::string& problem) {
    std::vector<std::string> disks = DisksInside(disk);
    std::string holds = disks.empty() ? "it holds no disk"
                                      : std::string("it holds ") +
                                            (disks.size() == 1 ? "one disk, " : "the disks ") +
                                            DisksAsWords(disks);
    if (inside) {
        if (inside->empty()) return true;  // "set.zip//": its top, whatever it holds
        const std::string* named = DiskNamed(disks, *inside);
        if (!named) {
            problem = file + ": holds no disk " + *inside + "; " + holds;
            return false;
        }
        top = *named;
        return true;
    }
    if (disks.size() > 1) {
        problem = file + ": holds " + std::to_string(disks.size()) + " disks, " +
                  DisksAsWords(disks) + "; name one as " + file + std::string(kDiskInsideMark) +
                  disks.front();
        return false;
    }
    if (disks.size() == 1) top = disks.front();
    return true;
}

// The kind of failure of a reading that gave no disk.
DiskOpenError ReadingError(DiskReading reading) {
    switch (reading) {
    case DiskReading::Read: return DiskOpenError::None;
    case DiskReading::NotThisKind: return DiskOpenError::NotADisk;
    case DiskReading::Broken: return DiskOpenError::Damaged;
    case DiskReading::TooLarge: return DiskOpenError::TooBig;
    case DiskReading::OutOfMemory: return DiskOpenError::OutOfMemory;
    }
    return DiskOpenError::NotADisk;
}

}  // namespace

bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem,
              DiskOpenError* why) {
    DiskOpenError ignored;
    DiskOpenError& kind = why ? *why : ignored;
    kind = DiskOpenError::None;
    if (name.empty()) return true;  // the current folder, as the settings have it
    // A path of the host's is what it names; only a name that is none is taken
    // for a file and a disk inside it.
    struct stat info;
    std::string file = name, inside;
    bool namesInside = false;
    if (stat(name.c_str(), &info) != 0) {
        int error = errno;
        namesInside = SplitDiskInside(name, file, inside, info);
        if (!namesInside) {
            problem = name + ": " + std::strerror(error);
            kind = DiskOpenError::Unreadable;
            return false;
        }
    }
    if (S_ISDIR(info.st_mode)) {
        settings.currentDirectory = name;
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = name + ": not a folder, an archive or a FAT disk image";
        kind = DiskOpenError::NotADisk;
        return false;
    }
    std::string reason;
    std::shared_ptr<MemoryDisk> disk;
    DiskReading reading;
    try {
        disk = std::make_shared<MemoryDisk>();
        reading = ReadDiskFile(file, info, *disk, reason);
        if (reading == DiskReading::Read) {
            std::string top;
            if (!ChooseTop(*disk, file, namesInside ? &inside : nullptr, top, problem)) {
                kind = DiskOpenError::NotNamed;
                return false;
            }
            settings.disk = MountedDisk{std::move(disk), std::move(top), name};
            return true;
        }
    } catch (const std::bad_alloc&) {
        reading = DiskReading::OutOfMemory;
    }
    disk.reset();
    problem = ReadingProblem(file, reading, reason);
    kind = ReadingError(reading);
    return false;
}

bool DisksInside(const std::string& name, std::vector<std::string>& disks, std::string& problem) {
    disks.clear();
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        problem = name + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) return DisksInsideFolder(name, disks, problem);
    if (!S_ISREG(info.st_mode)) {
        problem = name + ": not a folder, an archive or a FAT disk image";
        return false;
    }
    std::string reason;
    DiskReading reading;
    try {
        MemoryDisk disk;
        reading = ReadDiskFile(name, info, disk, reason);
        if (reading == DiskReading::Read) {
            disks = DisksInside(disk);
            return true;
        }
    } catch (const std::bad_alloc&) {
        reading = DiskReading::OutOfMemory;
    }
    problem = ReadingProblem(name, reading, reason);
    return false;
}

}  // namespace pc
