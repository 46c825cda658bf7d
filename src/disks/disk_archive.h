#pragma once
// An archive read into a disk held in memory, through libarchive: zip, lzh/lha,
// 7z, cab, rar, tar and its compressions, cpio, ISO 9660 images and the other
// archives the library reads. The library unpacks; this reader keeps what the
// disk can name, within the disk's limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "disks/disk_reading.h"
#include "pc/disk.h"

namespace pc {

// Reads an archive (zip, lzh/lha, 7z, cab, tar and its compressions, ISO 9660 images, and
// whatever else libarchive reads) from the host file into the disk.
//
// Regular files go into the disk's files, folders (and the folders above every
// file) into its folders. A hard link (tar, cpio) is a file with the bytes of
// the member it names; one that names no member read before is left out. Left
// out too: entries whose names the disk cannot hold (see ArchiveEntryPath),
// symbolic links, devices and the like. Names the archive keeps in Unicode come
// out in UTF-8, in any locale; an entry the library can give no name at all is
// Broken, with the problem. An entry the library cannot unpack (an old zip
// method, an encrypted entry) is kept with no bytes and `unreadable` saying why.
// A name given twice: the later entry wins; a name that is a folder of the disk
// is never also a file. Files and folders together count against
// kDiskMostFiles; the bytes the library unpacks (a linked file's as often as it
// is held) against kDiskMostBytes, and the names kept against as much again
// (TooLarge, with the problem saying so), as they come and whatever the headers
// say: reading stops as soon as one is passed. OutOfMemory where the memory the
// library or the reading needs cannot be had. Anything but Read leaves the disk
// empty. Nothing is kept open; no host program is started (compressions the
// library would hand to one are not taken).
DiskReading ReadArchive(const std::string& hostPath, MemoryDisk& disk, std::string& problem);

// The same for an archive already in memory; the bytes are read, never kept.
DiskReading ReadArchiveBytes(const uint8_t* bytes, size_t size, MemoryDisk& disk,
                             std::string& problem);

// The same two within what a chain of readings has left of the limits (files
// and folders against budget.files, bytes unpacked against budget.bytes); what
// the reading unpacked is taken from the budget, whatever it came to.
DiskReading ReadArchive(const std::string& hostPath, MemoryDisk& disk, std::string& problem,
                        DiskBudget& budget);
DiskReading ReadArchiveBytes(const uint8_t* bytes, size_t size, MemoryDisk& disk,
                             std::string& problem, DiskBudget& budget);

// Why an entry cannot be unpacked, from the library's words: the zip reader's
// "compression method (1: shrinking)" as "compression method 1 (shrinking)",
// any other words as they are; either way followed by ", which this program
// cannot unpack".
std::string UnpackReason(std::string_view libraryText);

// The path under which the disk holds an archive entry: '\' counts as '/', empty
// and "." components are dropped, and ".." takes back the component before it.
// False for a name the disk cannot hold: an absolute one ("/x", "\x"), one with a
// drive ("C:x"), or one whose ".." climbs above the top. "" is the top itself.
bool ArchiveEntryPath(std::string_view entryName, std::string& path);

}  // namespace pc
