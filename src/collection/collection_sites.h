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
// prefix above, the worker's result (".result") and pictures (".png", "@2x.png").
constexpr size_t kMostNameBytes = 255 - 14;
static_assert(std::char_traits<char>::length(kNewPrefix) == 14 &&
              std::char_traits<char>::length(kOldPrefix) == 14);

// Each of these works in the site open as siteFd, by the names it holds, and
// never follows a link there: a link under a name of the site's own (the
// workers' folder, a fresh site, an old one) is taken away, any other is left
// as it is.

// Takes away the files a write cut short left in the folder: its
// temporaries, named by the export alone.
void RemoveTemporaries(int folderFd);

// Takes away the site the export wrote in the folder name: the files still as
// its record says, the record, and the folder if nothing else is left in it. In
// a folder the collection made for a fresh site (temporaries), the files an
// export cut short was writing go too.
void RemoveSite(int siteFd, const std::string& name, bool temporaries = false);

// Puts the fresh site of the disk's NAME in the place of the old at once: the
// two folders swap names by one rename, and the old one is taken away after.
// False, with the problem (site shows the site's path), where the old holds
// what the export did not write, or is a link or a file (which force replaces).
bool SwapIn(int siteFd, const std::string& site, const std::string& name, bool force,
            std::string& problem);

// Takes away what a run cut short left in the site: the fresh sites it had not
// swapped in, the old ones it had not yet taken away, and the files it was
// writing in the site's folder and the catalogue's.
void RemoveLeftovers(int siteFd);

// Empties the workers' folder of what they leave there (results, pictures, and
// the temporaries of a worker cut short), then takes it away.
void ClearWork(int siteFd);

// The bytes of the regular files under the folder, eight folders deep at most;
// its folders are weighed by up to readers threads at once.
uint64_t FolderBytes(const std::string& folder, int readers = 1);

}  // namespace exporter
