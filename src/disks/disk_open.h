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
// one folder that holds brevinor.mnu where the top holds none; an archive that
// holds no menu and one FAT image is that image). False, with one line naming
// the disk and the reason ("old.zip: not a folder, an archive or a FAT disk
// image"), when it cannot be opened; where the host's memory ran out while the
// disk was read, the reason is "out of memory" and *outOfMemory is set.
bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem,
              bool* outOfMemory = nullptr);

}  // namespace pc
