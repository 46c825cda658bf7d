#pragma once
// What the readers of a disk held in memory share: the limits that keep bombs
// out, and what reading a disk of one kind came to.
#include <cstddef>

#include "pc/disk.h"

namespace pc {

// At most this much in all once unpacked, and at most this many files, whatever
// an archive or an image claims in its headers.
constexpr size_t kDiskMostBytes = 64u << 20;
constexpr size_t kDiskMostFiles = 16384;

// What reading a disk of one kind came to.
enum class DiskReading {
    Read,         // the disk is filled
    NotThisKind,  // the bytes are no disk of this kind: another kind may take them
    Broken,       // a disk of this kind that cannot be read; the problem says why
    TooLarge,     // past kDiskMostBytes or kDiskMostFiles; the problem may say which
    OutOfMemory,  // the host had not the memory the reading needed
};

}  // namespace pc
