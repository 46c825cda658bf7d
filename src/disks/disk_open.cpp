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

namespace pc {

namespace {

constexpr const char* kMainMenu = "brevinor.mnu";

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
        if (SameIgnoringCase(LastPartOf(file.path), kMainMenu))
            folders.emplace_back(FolderOf(file.path));
    return folders;
}

// A FAT image, read from a file mapped into memory (an image is read only as
// far as its directories and files lead).
DiskReading ReadImageFile(int fd, size_t size, MemoryDisk& disk, std::string& problem) {
    if (size == 0) return DiskReading::NotThisKind;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // A file too large for the address space left is no proof that it is no image.
    if (mapped == MAP_FAILED) return errno == ENOMEM ? DiskReading::OutOfMemory : DiskReading::NotThisKind;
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
        DiskReading reading = ReadFatImage(file.bytes.data(), file.bytes.size(), *candidate, problem);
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

}  // namespace

bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem,
              bool* outOfMemory) {
    if (outOfMemory) *outOfMemory = false;
    if (name.empty()) return true;  // the current folder, as the settings have it
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        problem = name + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        settings.currentDirectory = name;
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = name + ": not a folder, an archive or a FAT disk image";
        return false;
    }
    std::string reason;
    std::shared_ptr<MemoryDisk> disk;
    DiskReading reading;
    try {
        disk = std::make_shared<MemoryDisk>();
        reading = ReadDiskFile(name, info, *disk, reason);
        if (reading == DiskReading::Read) {
            // The disk is the top, or else the one folder that holds the main menu.
            std::vector<std::string> menuFolders = MenuFolders(*disk);
            std::string top;
            bool menuAtTop = false;
            for (const std::string& folder : menuFolders) menuAtTop = menuAtTop || folder.empty();
            if (!menuAtTop && menuFolders.size() == 1) top = menuFolders.front();
            settings.disk = MountedDisk{std::move(disk), std::move(top), name};
            return true;
        }
    } catch (const std::bad_alloc&) {
        reading = DiskReading::OutOfMemory;
    }
    disk.reset();
    switch (reading) {
    case DiskReading::Read: break;
    case DiskReading::NotThisKind:
        problem = name + ": not a folder, an archive or a FAT disk image";
        break;
    case DiskReading::Broken: problem = name + ": " + reason; break;
    case DiskReading::TooLarge:
        problem = name + ": " + (reason.empty() ? TooLargeProblem() : reason);
        break;
    case DiskReading::OutOfMemory:
        problem = name + ": out of memory";
        if (outOfMemory) *outOfMemory = true;
        break;
    }
    return false;
}

}  // namespace pc
