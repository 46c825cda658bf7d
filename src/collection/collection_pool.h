#pragma once
// The collection's workers: each disk's work (look at it, export it into a
// fresh folder, read its title and picture) in a process of its own, at most
// so many at once, so that one disk that breaks or runs out of memory takes no
// other with it.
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
    int codePage = 0;
    uint64_t mostSiteBytes = 0;  // what its site may weigh
};

enum class WorkOutcome {
    Disk,     // the disk's site is in fresh (when exporting); said is its title
    Skipped,  // the entry holds no disk; said is why
    Failed,   // the disk did not export or its worker broke; said is why
};

struct WorkEnd {
    WorkOutcome outcome = WorkOutcome::Failed;
    std::string said;  // with Disk, its pictures are in the order's work, name + kPictureEnds
    uint64_t contentHash = 0;  // with Disk: DiskContentHash of it
};

// Runs every order, at most workers at a time; started(index) as each worker
// starts and ended(index, end) as each ends, in the calling process, in the
// order they end; every few tenths of a second while they run, writing(pages)
// with the pages each running worker has written so far, by its index.
using PagesWriting = std::map<size_t, int>;
void RunWorkers(const std::vector<WorkOrder>& orders, int workers,
                const std::function<void(size_t)>& started,
                const std::function<void(size_t, const WorkEnd&)>& ended,
                const std::function<void(const PagesWriting&)>& writing);

}  // namespace exporter
