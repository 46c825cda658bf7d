#pragma once
// Where a disk comes from: a host folder, an archive (through libarchive) or a
// FAT disk image (our own reader), read into memory within fixed limits.
//
// Opening the disk the user names: told apart by what the file holds, not by
// its name.
#include <string>

#include "pc/machine.h"

namespace pc {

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
// image"), when it cannot be opened; where the host's memory ran out while the
// disk was read, the reason is "out of memory" and *outOfMemory is set.
bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem,
              bool* outOfMemory = nullptr);

}  // namespace pc
