// ReadFatImage on arbitrary bytes as a disk image. Whatever the bytes, the reading
// ends with one of its outcomes. A disk read is well formed: every file's path and
// every folder's is made of components that are neither empty, "." nor "..", each
// is listed once and lies in a folder the disk lists, no file is unreadable, and
// the bytes counted are the files' bytes, within the disk's limits. Every file
// and folder has a short path as well formed, through its folder's short path. Broken and
// TooLarge say why; NotThisKind says nothing; neither leaves anything in the disk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "disks/disk_fat.h"
#include "fuzz_support.h"
#include "pc/disk.h"

namespace {

bool IsWellFormedPath(const std::string& path) {
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string component =
            path.substr(start, end == std::string::npos ? end : end - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

size_t PartsIn(const std::string& path) {
    return size_t(std::count(path.begin(), path.end(), '/')) + 1;
}

// The short path of each folder, by its path.
std::map<std::string, std::string> CheckShortPaths(const pc::MemoryDisk& disk) {
    FUZZ_CHECK(disk.folderShortPaths.size() == disk.folders.size(), "folders without short paths");
    std::map<std::string, std::string> shortPaths;
    for (size_t i = 0; i < disk.folders.size(); ++i) {
        const std::string& shortPath = disk.folderShortPaths[i];
        FUZZ_CHECK(IsWellFormedPath(shortPath) && PartsIn(shortPath) == PartsIn(disk.folders[i]),
                   "a malformed short path: " + shortPath);
        shortPaths[disk.folders[i]] = shortPath;
    }
    return shortPaths;
}

void CheckDisk(const pc::MemoryDisk& disk) {
    FUZZ_CHECK(disk.files.size() <= pc::kDiskMostFiles, "more files than the limit");
    FUZZ_CHECK(disk.folders.size() <= pc::kDiskMostFiles, "more folders than the limit");
    const std::set<std::string> folders(disk.folders.begin(), disk.folders.end());
    FUZZ_CHECK(folders.size() == disk.folders.size(), "a folder listed twice");
    for (const std::string& folder : disk.folders) {
        FUZZ_CHECK(IsWellFormedPath(folder), "a malformed folder path: " + folder);
        const std::string parent = FolderOf(folder);
        FUZZ_CHECK(parent.empty() || folders.count(parent), "a folder in no folder: " + folder);
    }
    const std::map<std::string, std::string> folderShortPaths = CheckShortPaths(disk);
    std::set<std::string> paths;
    size_t bytes = 0;
    for (const pc::MemoryFile& file : disk.files) {
        FUZZ_CHECK(paths.insert(file.path).second, "a file listed twice: " + file.path);
        FUZZ_CHECK(!folders.count(file.path), "a file that is a folder too: " + file.path);
        FUZZ_CHECK(IsWellFormedPath(file.path), "a malformed file path: " + file.path);
        const std::string folder = FolderOf(file.path);
        FUZZ_CHECK(folder.empty() || folders.count(folder), "a file in no folder: " + file.path);
        FUZZ_CHECK(file.unreadable.empty(), "an unreadable file: " + file.path);
        FUZZ_CHECK(
            IsWellFormedPath(file.shortPath) && PartsIn(file.shortPath) == PartsIn(file.path),
            "a malformed short path: " + file.shortPath);
        FUZZ_CHECK(folder.empty() || FolderOf(file.shortPath) == folderShortPaths.at(folder),
                   "a short path through another folder: " + file.shortPath);
        bytes += file.bytes.size();
    }
    FUZZ_CHECK(bytes == disk.bytes, "the bytes counted are not the files' bytes");
    FUZZ_CHECK(disk.bytes <= pc::kDiskMostBytes, "more bytes than the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::MemoryDisk disk;
    disk.files.push_back({"EARLIER.TXT", {1, 2, 3}, "", ""});
    disk.bytes = 3;
    std::string problem = "an earlier problem";
    const pc::DiskReading reading = pc::ReadFatImage(data, size, disk, problem);
    switch (reading) {
    case pc::DiskReading::Read:
        FUZZ_CHECK(problem.empty(), "a disk read with a problem: " + problem);
        CheckDisk(disk);
        return 0;
    case pc::DiskReading::NotThisKind:
        FUZZ_CHECK(problem.empty(), "no FAT image, with a problem: " + problem);
        break;
    case pc::DiskReading::Broken:
    case pc::DiskReading::TooLarge:
        FUZZ_CHECK(problem.rfind("the FAT image", 0) == 0, "an unclear problem: " + problem);
        break;
    case pc::DiskReading::OutOfMemory:
        FUZZ_CHECK(problem.empty(), "out of memory, with a problem: " + problem);
        break;
    default: FUZZ_CHECK(false, "an outcome of no kind");
    }
    FUZZ_CHECK(disk.files.empty() && disk.folders.empty() && disk.bytes == 0,
               "a disk not read still holds something");
    return 0;
}
