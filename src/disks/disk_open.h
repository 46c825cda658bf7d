#pragma once
// Where a disk comes from: a host folder, an archive (through libarchive) or a
// FAT disk image (our own reader), read into memory within fixed limits.
//
// Opening the disk the user names: told apart by what the file holds, not by
// its name.
#include <string>

#include "pc/machine.h"

namespace pc {

// Why a disk did not open.
enum class DiskOpenError {
    None,
    Unreadable,   // the name is not there or cannot be read (the host's error says why)
    NotADisk,     // neither a folder, nor an archive, nor a FAT disk image
    Damaged,      // an archive or image that cannot be read
    TooBig,       // an archive or image beyond the limits of a disk in memory
    OutOfMemory,  // the host had not the memory to read it
    NotNamed,     // it holds several disks and none was named, or not the one named
};

// Sets the settings' disk: "" is the current folder, a folder is looked up as
// it is, an archive or image is read whole into memory (the disk's top is the
// one disk it holds, see DisksInside; an archive that holds no menu and one FAT
// image is that image). A name that is no path of the host's but a file's, the
// mark "//" and a folder inside it ("set.zip//DISK1") opens the disk of that
// folder (letter case ignored where no exact match exists; "set.zip//" is the
// file's top). An archive or image that holds several disks and is named
// without one is refused, the problem naming its disks and how to name one;
// so is a disk named inside it that it does not hold. False, with one line naming
// the disk and the reason ("old.zip: not a folder, an archive or a FAT disk
// image"), when it cannot be opened, and *why (where given) the kind of
// failure, which callers decide by; where the host's memory ran out while the
// disk was read, the reason is "out of memory".
bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem,
              DiskOpenError* why = nullptr);

}  // namespace pc
