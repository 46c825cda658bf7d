#pragma once
// What the readers of a disk held in memory share: the limits that keep bombs
// out, and what reading a disk of one kind came to.
#include <algorithm>
#include <cstddef>

#include "pc/disk.h"

namespace pc {

// At most this much in all once unpacked, and at most this many files, whatever
// an archive or an image claims in its headers.
constexpr size_t kDiskMostBytes = 64u << 20;
constexpr size_t kDiskMostFiles = 16384;

// How many archives or images deep a disk is looked for inside the file named:
// "cd.iso//GAMES/SET.ZIP//d1.img" is a chain of two inside cd.iso, and a
// chain of more than this many is not read.
constexpr int kDiskMostNesting = 3;

// What is left of the limits while a chain of archives and images is read,
// each inside the one before: every reading of the chain takes what it
// unpacks (bytes, and files and folders) from the same budget, so that the
// limits hold for the whole chain, not for each of its links.
struct DiskBudget {
    size_t bytes = kDiskMostBytes;
    size_t files = kDiskMostFiles;
    void Take(size_t usedBytes, size_t usedFiles) {
        bytes -= std::min(bytes, usedBytes);
        files -= std::min(files, usedFiles);
    }
};

// What reading a disk of one kind came to.
enum class DiskReading {
    Read,         // the disk is filled
    NotThisKind,  // the bytes are no disk of this kind: another kind may take them
    Broken,       // a disk of this kind that cannot be read; the problem says why
    TooLarge,     // past kDiskMostBytes or kDiskMostFiles; the problem may say which
    OutOfMemory,  // the host had not the memory the reading needed
};

}  // namespace pc
