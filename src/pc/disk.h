#pragma once
// The disk the DOS file calls look names up in: the host folder, or a disk held
// in memory (the files of an archive or a FAT disk image, read once at start by
// the readers of src/disks). The DOS file calls look names up in a memory disk
// as they do in a host folder (letter case and '\' alike), but a name never
// reaches past the disk's top to the host's files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_error.h"

namespace pc {

// One file of the disk. Its path runs from the disk's top, its components
// joined by '/' as the archive or the image names them ("DISK1/BREVINOR.MNU");
// no component is empty, "." or "..".
struct MemoryFile {
    std::string path;
    std::vector<uint8_t> bytes;
    // Why the bytes could not be had, "" when they could: an archive entry
    // whose method the library cannot unpack, with the method's name. Opening
    // such a file is a read fault of the program's own.
    std::string unreadable;
    // The same path by the short (8.3) names of its parts, where the disk gives
    // its files two names (a FAT image with long names); "" where it gives one.
    std::string shortPath;
};

struct MemoryDisk {
    std::vector<MemoryFile> files;
    std::vector<std::string> folders;  // every folder's path, empty ones too
    // Where the disk gives two names: the folders' paths by their short names,
    // one for each of folders and in its order; empty where it gives one.
    std::vector<std::string> folderShortPaths;
    size_t bytes = 0;  // of all files together
};

// The disk the DOS file calls look names up in: the host folder that is the
// current directory, or a disk held in memory from its top folder.
struct MountedDisk {
    std::shared_ptr<const MemoryDisk> memory;  // null: the host folder
    std::string top;   // the memory disk's folder that is the disk's top, "" for all of it
    std::string name;  // the disk as the user named it, for messages
};

// Whether two names are the same when letter case is ignored, as DOS names
// are: ASCII's letters alone (see AsciiLower).
bool SameIgnoringCase(std::string_view a, std::string_view b);

// What a DOS name opens on a disk held in memory: the file, or the DOS error
// that opening it gives (2, 3, or 5 for a folder). Each part of the name may be
// the long or the short name of a file or folder that has both. Letter case is
// ignored where no exact match exists, '\' counts as '/'; an absolute name, a
// drive letter or a ".." past the disk's top never leaves the disk: the file
// is not found.
struct DiskLookup {
    DosError error = DosError::None;
    const MemoryFile* file = nullptr;
};
DiskLookup FindOnDisk(const MountedDisk& disk, std::string_view dosName);

}  // namespace pc
