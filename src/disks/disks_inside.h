#pragma once
// The disks that one archive, image or folder holds: a two-floppy set packed
// as DISK1/ and DISK2/ in one zip is two disks, each named on its own as
// "set.zip//DISK1".
#include <string>
#include <string_view>
#include <vector>

#include "pc/disk.h"

namespace pc {

// What separates an archive's or image's name from the disk inside it
// ("set.zip//DISK2"). No file name holds a '/', and a path through a file
// goes nowhere, so the two parts cannot be taken for one path.
inline constexpr std::string_view kDiskInsideMark = "//";

// The disks a memory disk holds, as the folders inside it that are each a
// disk's top: "" for a disk at the top, else "DISK1", "SETS/DISK2", ... A
// folder is a disk's top when it holds the opening text or the main menu (see
// IsDiskMarkName); a folder inside a disk's top is part of that disk, not a disk
// of its own. Sorted by name; empty when the memory disk holds no disk at all.
std::vector<std::string> DisksInside(const MemoryDisk& disk);

// The same for what a user names: a host folder (walked a few levels deep,
// links not followed), an archive or a FAT image (read as OpenDisk reads it,
// within the same limits). False, with one line naming it and the reason, when
// it cannot be read; a folder, archive or image that holds no disk gives true
// and no disks.
bool DisksInside(const std::string& name, std::vector<std::string>& disks, std::string& problem);

// The disks of a host folder alone (the walk DisksInside makes for a folder).
bool DisksInsideFolder(const std::string& folder, std::vector<std::string>& disks,
                       std::string& problem);

// Whether a host folder is a disk's top: it holds an entry named as the opening
// text or the main menu (see IsDiskMarkName). False where it cannot be read.
bool FolderHoldsDisk(const std::string& folder);

// "DISK1 and DISK2", "A, B and C": the disks as a message names them ("the
// top" for "").
std::string DisksAsWords(const std::vector<std::string>& disks);

}  // namespace pc
