// Archives in the browser: this build has no libarchive yet, so an archive is
// refused with a reason that says so, and the reader opens the disk as a folder
// or a FAT image instead. The FAT reader knows its own images first, so only
// what no other reader takes comes here.
#include <string_view>

#include "disks/disk_archive.h"

namespace pc {

namespace {

DiskReading NotReadHere(std::string& problem) {
    problem = "archives are not read in the browser yet: open the disk as a folder or a FAT image";
    return DiskReading::Broken;
}

}  // namespace

DiskReading ReadArchive(const std::string&, MemoryDisk&, std::string& problem) {
    return NotReadHere(problem);
}
DiskReading ReadArchiveBytes(const uint8_t*, size_t, MemoryDisk&, std::string& problem) {
    return NotReadHere(problem);
}
DiskReading ReadArchive(const std::string&, MemoryDisk&, std::string& problem, DiskBudget&) {
    return NotReadHere(problem);
}
DiskReading ReadArchiveBytes(const uint8_t*, size_t, MemoryDisk&, std::string& problem,
                             DiskBudget&) {
    return NotReadHere(problem);
}

std::string UnpackReason(std::string_view libraryText) { return std::string(libraryText); }

bool ArchiveEntryPath(std::string_view, std::string&) { return false; }

}  // namespace pc
