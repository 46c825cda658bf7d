#pragma once
// The collection's record in its site (.brevinor-collection): a line for each
// disk it holds a site of, with the hash of what the export read of the disk
// and of the record its site was left with, and what the catalogue shows of it,
// then a line for each of its problems. A copy of another entry's disk has a
// line too, naming that entry. The next run exports again only the
// disks whose hashes changed.
#include <cstdint>
#include <map>
#include <string>

#include "collection/collection_catalogue.h"

namespace exporter {

constexpr const char* kCollectionRecord = ".brevinor-collection";

// What the record keeps of a disk, and what a run learns of it.
struct DiskState {
    uint64_t readHash = 0, writtenHash = 0;
    // How the entry stood on the host when readHash was taken (StandingHash):
    // where it stands so still, it is known unchanged without reading it. 0
    // where it says nothing (a record of a kind before it kept it, a file changed
    // too lately), and the entry's bytes are read to know.
    uint64_t standingHash = 0;
    // What the disk holds (DiskContentHash); 0 in a record of a kind before
    // it kept it, where the disk is exported again to learn it.
    uint64_t contentHash = 0;
    // Of a copy of a disk another entry holds: that entry's NAME, whose site
    // and card it shares (it has none of its own); "" for a disk with a site.
    std::string copyOf;
    CatalogueDisk disk;
    // False for a disk of a record of the first kind, which kept no problems:
    // it is exported again to learn them.
    bool problemsKnown = true;
};

// The disks of a record's bytes, by name. Lines of another shape, and names
// the collection could give no disk (IsDiskName: one of its own, hidden, or
// holding a '/'), are passed over, never acted on; bytes that are no record
// give none. A record of the first kind is read too.
std::map<std::string, DiskState> ParseCollectionRecord(const std::string& bytes);
// The record's bytes: tabs and line ends in a field become spaces.
std::string CollectionRecordText(const std::map<std::string, DiskState>& record);

}  // namespace exporter
