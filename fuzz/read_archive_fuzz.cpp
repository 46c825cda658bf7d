// ReadArchiveBytes on arbitrary bytes, and ReadArchive on the same bytes in a
// file. Whatever the bytes, the disk that comes back holds only what the disk
// can name: paths of components that are neither empty, "." nor "..", joined by
// '/', without a drive, each file and folder once, every folder above a file
// among the folders and no file where a folder is; its byte count is the sum of
// its files' and within the limit, as are its files and folders together; an
// unreadable file has no bytes. Anything but Read leaves the disk empty, only
// Broken says a problem, and no descriptor is left open. The archives among its
// files, read each within what the ones before left of the limits, keep
// together no more than the limits.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "disks/disk_archive.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kFileName = "fuzz.archive";

void CheckPath(const std::string& path) {
    FUZZ_CHECK(!path.empty(), "an empty path");
    FUZZ_CHECK(path.find('\\') == std::string::npos, "a backslash in " + path);
    FUZZ_CHECK(!(path.size() >= 2 && path[1] == ':' && std::isalpha(uint8_t(path[0]))),
               "a drive in " + path);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view component(path.data() + start, end - start);
        FUZZ_CHECK(!component.empty() && component != "." && component != "..",
                   "a component empty, . or .. in " + path);
        start = end + 1;
    }
}

void CheckDisk(const pc::MemoryDisk& disk) {
    std::set<std::string> folders;
    for (const std::string& folder : disk.folders) {
        CheckPath(folder);
        FUZZ_CHECK(folders.insert(folder).second, "the folder " + folder + " twice");
    }
    std::set<std::string> files;
    size_t bytes = 0;
    for (const pc::MemoryFile& file : disk.files) {
        CheckPath(file.path);
        FUZZ_CHECK(files.insert(file.path).second, "the file " + file.path + " twice");
        FUZZ_CHECK(!folders.count(file.path), file.path + " is a file and a folder");
        for (size_t slash = file.path.find('/'); slash != std::string::npos;
             slash = file.path.find('/', slash + 1))
            FUZZ_CHECK(folders.count(file.path.substr(0, slash)), "no folder above " + file.path);
        FUZZ_CHECK(file.unreadable.empty() || file.bytes.empty(),
                   "an unreadable file with bytes: " + file.path);
        bytes += file.bytes.size();
    }
    FUZZ_CHECK(disk.bytes == bytes, "the disk's byte count is not its files'");
    FUZZ_CHECK(disk.bytes <= pc::kDiskMostBytes, "past the byte limit");
    FUZZ_CHECK(disk.files.size() + disk.folders.size() <= pc::kDiskMostFiles,
               "past the entry limit");
}

void CheckOutcome(pc::DiskReading reading, const pc::MemoryDisk& disk, const std::string& problem) {
    if (reading == pc::DiskReading::Read) {
        CheckDisk(disk);
    } else {
        FUZZ_CHECK(disk.files.empty() && disk.folders.empty() && disk.bytes == 0,
                   "a disk left filled after a failed reading");
    }
    // Broken always says why; past the names' budget says so too.
    if (reading != pc::DiskReading::TooLarge)
        FUZZ_CHECK((reading == pc::DiskReading::Broken) == !problem.empty(),
                   "a problem said, or not said, wrongly: " + problem);
}

// The archives among its files, read as the disk opener reads an archive inside
// an archive: each within what the readings before it left of one budget, so
// that all of them together stay within the disk's limits.
void CheckArchivesInside(const pc::MemoryDisk& disk) {
    pc::DiskBudget budget;
    size_t kept = 0;
    for (const pc::MemoryFile& member : disk.files) {
        pc::MemoryDisk inner;
        std::string problem;
        const size_t before = budget.bytes;
        pc::DiskReading reading =
            pc::ReadArchiveBytes(member.bytes.data(), member.bytes.size(), inner, problem, budget);
        CheckOutcome(reading, inner, problem);
        FUZZ_CHECK(inner.bytes <= before, "an archive inside kept more than the budget left");
        kept += inner.bytes;
    }
    FUZZ_CHECK(kept <= pc::kDiskMostBytes, "the archives inside came to more than the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fdsBefore = ProcessFdCount();
    pc::MemoryDisk disk;
    std::string problem;
    CheckOutcome(pc::ReadArchiveBytes(data, size, disk, problem), disk, problem);
    CheckArchivesInside(disk);
    FUZZ_CHECK(ProcessFdCount() == fdsBefore, "a descriptor was left open");

    fuzz::WriteScratchFile(kFileName, std::string_view(reinterpret_cast<const char*>(data), size));
    const int fdsWithFile = ProcessFdCount();
    problem.clear();
    CheckOutcome(pc::ReadArchive(fuzz::ScratchPath(kFileName), disk, problem), disk, problem);
    FUZZ_CHECK(ProcessFdCount() == fdsWithFile, "the archive file was left open");
    fuzz::RemoveScratchFile(kFileName);
    return 0;
}
