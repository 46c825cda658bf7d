#pragma once
// A read-only reader of FAT disk images: a floppy image of 160 KiB to 2.88 MiB,
// or a whole FAT12, FAT16 or FAT32 volume without a partition table, read once
// into a MemoryDisk within the disk's limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "disks/disk_reading.h"
#include "pc/disk.h"

namespace pc {

// Reads a FAT12 or FAT16 disk image (a floppy image of 160 KiB to 2.88 MiB, or a
// whole FAT16 volume without a partition table; FAT32 too) into the disk.
//
// NotThisKind unless the first sector is a FAT boot sector (a jump, a media byte
// and the 55h AAh signature or a FAT that starts with the media byte), or the
// image is a 160, 180, 320 or 360 KiB floppy of the first DOS, which has no
// parameters in its boot sector but whose FAT starts with its media byte.
// Broken, with a problem for a person, when such an image cannot be read: a
// boot sector whose numbers make no volume, an image cut short, a cluster chain
// that loops or leaves the disk's clusters, a folder that leads back to itself.
// A file whose size says more than its cluster chain holds keeps what the chain
// holds, as CHKDSK would cut its size; a chain longer than its file's size is
// followed only as far as the size needs.
//
// A file or folder is named by its long name where its entry has one whose
// pieces are all there, in order and with the checksum of its 8.3 name, of
// printable ASCII; else, where the long name is broken or orphaned, by its 8.3
// name as stored ("NAME.EXT", "NAME"), bytes of the code page kept. Its path
// by 8.3 names is its short path, which finds it too. Deleted entries, volume
// labels, "." and ".." are left out. What the reading holds grows with the files and folders read,
// never with the size of the FAT: the folders' clusters count against kDiskMostBytes as the files'
// bytes do (TooLarge, with the problem, past either limit); OutOfMemory where the host's memory
// runs out. On anything but Read the disk is left empty.
DiskReading ReadFatImage(const uint8_t* image, size_t size, MemoryDisk& disk, std::string& problem);

// The same within what a chain of readings has left of the limits (files, and
// folders, each against budget.files; files' bytes against budget.bytes); what
// the disk read holds is taken from the budget.
DiskReading ReadFatImage(const uint8_t* image, size_t size, MemoryDisk& disk, std::string& problem,
                         DiskBudget& budget);

}  // namespace pc
