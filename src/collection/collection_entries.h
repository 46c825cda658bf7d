#pragma once
// The entries of a collection: every folder, archive or image under its folder
// that may hold a disk, each with the name its site takes in the collection's
// site, and a hash of what the export would read of it.
#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

struct CollectionEntry {
    std::string path;     // as the export opens it: the collection's folder joined with from
    std::string from;     // the path inside the collection's folder, '/' between its parts
    std::string name;     // the folder of its site in the collection's site
    bool folder = false;  // a folder that holds a disk's opening text or main menu
    std::string archive;  // for one disk of an archive or image that holds several
                          // ("set.zip//DISK1" in path, "set.zip/DISK1" in from): the file
    std::string skipped;  // why it is no disk at all, seen before it is opened (""
                          // for none)
};

// Walks the folder: a sub-folder that holds !brevnor.1st or brevinor.mnu (in
// any case) is a disk, any other is walked in turn; a regular file may be an
// archive or an image; a link, a FIFO or a device is skipped. Hidden names (a
// leading '.') are passed over, and so is the folder leaveOut (the site, where
// it is made inside the collection). An archive or image that holds several
// disks is one entry for each ("set.zip//DISK1"). Sorted by from, byte by byte. False, with
// the problem, where the folder itself cannot be read. The archives and images
// are looked into by up to readers threads at once; the entries are the same
// however many.
bool ListCollection(const std::string& folder, const std::string& leaveOut,
                    std::vector<CollectionEntry>& entries, std::string& problem,
                    int readers = 1);

// The name of a site: from in lower case, each '/' as '-', anything but a
// letter, a digit, '-', '_' or '.' as '_', and never starting with '.'. Names
// that come out the same for several entries, one the collection's site keeps
// for itself (whatever its case) or one longer than kMostNameBytes each get '-'
// and eight hex digits of a hash of from (cut before it to fit); where that
// too is a name already given, the hash of from with a count, up to one that
// is not. Every entry's name differs from every other's, and the names are the
// same whatever order the entries come in.
void NameEntries(std::vector<CollectionEntry>& entries);

// The names a host folder holds, sorted, never "." and ".."; hidden ones (a
// '.' first) only where asked. False where it cannot be read.
bool FolderNames(const std::string& folder, bool hidden, std::vector<std::string>& names);

// A hash of what the export reads of the entry, and the bytes counted: an
// archive's or image's bytes; a folder's names in order, each with its file's
// bytes, or where its link leads as the export reads a link (pc::PlaceOnFolderDisk),
// never walking into a link. The folder leaveOut (the site, where it is made
// inside the disk) is left out, by its device and inode. False where it cannot be read.
bool HashEntry(const CollectionEntry& entry, const std::string& leaveOut, uint64_t& hash,
               uint64_t& bytes);

// A hash of how the entry stands on the host, read without its bytes, and the
// bytes of its files: each file's name, kind, size, inode and times of change
// and of its status (to the nanosecond) as lstat gives them, in the order of
// HashEntry's walk of a folder disk, with where each link leads as the export
// reads it and how the file there stands. A file whose bytes change changes it.
// 0 where it says nothing: the entry cannot be read, or a file of it changed so
// lately (its status within kSettledSeconds of now, or later) that another
// change in the same tick of the file system's clock would leave it as it is.
uint64_t StandingHash(const CollectionEntry& entry, const std::string& leaveOut, uint64_t& bytes);

// How long before now a file's status must have changed for a hash of how it
// stands to tell its next change: more than the coarsest clock of a file system
// the shelf may be on (FAT's two seconds).
constexpr long kSettledSeconds = 3;

// The folder the catalogue keeps its pictures and style sheet in.
constexpr const char* kCatalogueFolder = "catalogue";

// Whether the collection could give a disk this name: only lower-case letters,
// digits, '-', '_' and '.', never a leading '.', and none of the names the
// collection keeps for its own files in the site (the catalogue's folder, its
// pages, the search index's folder). What a tampered record names otherwise is
// no disk's site.
bool IsDiskName(const std::string& name);

}  // namespace exporter
