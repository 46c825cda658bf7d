#pragma once
// The collection's workers: each disk's work (read it, look at it, export it
// into a fresh folder, read its title and picture) in a process apart from
// ours, at most so many at once, each taking disk after disk, so that one disk
// that breaks or runs out of memory takes no other with it: its worker is
// replaced, and that disk alone fails.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "collection/collection_entries.h"

namespace exporter {

struct WorkOrder {
    CollectionEntry entry;
    bool exporting = true;  // false: the site is there already, only its facts are read
    std::string fresh;      // the folder the disk's site is exported into: the worker makes it,
                            // never through a link
    std::string work;       // the workers' folder, made by the caller (never followed)
    std::string name;       // its pictures and result in work, less kPictureEnds, ".result"
    bool mono = false;
    std::string program;  // the folder of the program's files for the site; "" for none
    int codePage = 0;
    uint64_t mostSiteBytes = 0;  // what its site may weigh
    std::string leaveOut;        // the folder HashEntry leaves out of the entry (the site)
    uint64_t settings = 0;       // mixed into the entry's hash: the options that change its pages
    // The hash of the entry (HashEntry's, with settings) that needs no export:
    // the one its site in SITE was made of; 0 for none.
    uint64_t knownHash = 0;
    uint64_t bytes = 0;  // about what it weighs: the biggest are started first
};

enum class WorkOutcome {
    Disk,       // the disk's site is in fresh (when exporting); said is its title
    Skipped,    // the entry holds no disk; said is why
    Failed,     // the disk did not export or its worker broke; said is why
    Unread,     // the entry's bytes cannot be read; said is why
    Unchanged,  // its hash is the order's knownHash: nothing was done
};

struct WorkEnd {
    WorkOutcome outcome = WorkOutcome::Failed;
    std::string said;  // with Disk, its pictures are in the order's work, name + kPictureEnds
    uint64_t contentHash = 0;  // with Disk: DiskContentHash of it
    // With Disk and Unchanged: the entry's hash (with the order's settings),
    // and the bytes it counted.
    uint64_t readHash = 0, bytes = 0;
};

// How many disks one worker takes before it gives way to a fresh one, so that
// whatever a disk's export leaves behind in it never grows without end.
constexpr int kDisksAWorker = 250;

// Runs every order, at most workers at a time, the biggest first; started(index)
// as a worker takes each and ended(index, end) as each ends, in the calling
// process, in the order they end; every few tenths of a second while they run,
// writing(pages) with the pages each running order has written so far, by its
// index.
using PagesWriting = std::map<size_t, int>;
void RunWorkers(const std::vector<WorkOrder>& orders, int workers,
                const std::function<void(size_t)>& started,
                const std::function<void(size_t, const WorkEnd&)>& ended,
                const std::function<void(const PagesWriting&)>& writing);

}  // namespace exporter
