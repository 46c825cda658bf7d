#pragma once
// The disks' sites in the collection's site, as the collection handles them
// whole: a fresh site put in the place of the old at once, a site taken away,
// and what a run cut short left.
#include <cstddef>
#include <cstdint>
#include <string>

namespace exporter {

// The workers' folder in the site, and the names of a fresh site being made
// and an old one being taken away, before the disk's NAME.
constexpr const char* kWorkFolder = ".brevinor-work";
constexpr const char* kNewPrefix = ".brevinor-new-";
constexpr const char* kOldPrefix = ".brevinor-old-";

// The longest NAME a disk's site takes, so that every file the collection
// names after it fits in a file name's 255 bytes: a site's folder with either
// prefix above, the worker's result (".result") and picture (".png").
constexpr size_t kMostNameBytes = 255 - 14;
static_assert(std::char_traits<char>::length(kNewPrefix) == 14 &&
              std::char_traits<char>::length(kOldPrefix) == 14);

// Takes away the files a write cut short left in the folder: its
// temporaries, named by the export alone.
void RemoveTemporaries(const std::string& folder);

// Takes away a site the export wrote: the files still as its record says, the
// record, and the folder if nothing else is left in it. In a folder the
// collection made for a fresh site (temporaries), the files an export cut short
// was writing go too.
void RemoveSite(const std::string& folder, bool temporaries = false);

// Puts the fresh site in the place of the old at once: the two folders swap
// names by one rename, and the old one is taken away after. False, with the
// problem, where target holds what the export did not write.
bool SwapIn(const std::string& fresh, const std::string& target, std::string& problem);

// Takes away what a run cut short left in the site: the fresh sites it had not
// swapped in, the old ones it had not yet taken away, and the files it was
// writing in the site's folder and the catalogue's.
void RemoveLeftovers(const std::string& site, const std::string& catalogue);

// Empties the workers' folder of what they leave there (results, pictures, and
// the temporaries of a worker cut short), then takes it away.
void ClearWork(const std::string& work);

// The bytes of the regular files under the folder, eight folders deep at most.
uint64_t FolderBytes(const std::string& folder);

}  // namespace exporter
