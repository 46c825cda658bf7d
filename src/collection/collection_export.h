#pragma once
// A collection as a call: every disk under a folder its own site in SITE/NAME,
// a catalogue of them in SITE/index.html; again over the same SITE, only the
// disks whose bytes changed are exported anew.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "collection/collection_catalogue.h"
#include "site/disk_export.h"

namespace exporter {

struct CollectionRequest {
    std::string collection;      // DIR, the shelf
    std::string site;            // SITE
    std::string pagefind;        // the pagefind program named; "" to look for one
    bool catalogueOnly = false;  // export no disk: the catalogue of the sites already there
    bool force = false;          // replace what SITE holds under the catalogue's names
    bool eachCopy = false;       // a site and a card for every entry, copies of one disk too
    bool mono = false;
    bool program = false;      // the program itself in each disk's site, its card linking to it
    std::string programFiles;  // the folder of the program's files named; "" to look for one
    // An entry's line in DIR/.brevinor-codepages wins over it.
    int codePage = 0;                         // 0 for the settings'
    int jobs = 0;                             // workers at once; 0 for one a core
    uint64_t mostSiteBytes = kMostSiteBytes;  // what one disk's site may weigh
};

enum class CollectionError {
    None,
    Shelf,        // DIR cannot be read, is no folder or is a disk itself
    Site,         // SITE, or a file the collection writes in it, cannot be written, or holds
                  // what the export did not write under a name it writes (without force)
    SiteIsShelf,  // SITE is DIR itself
    Busy,         // another run holds SITE's lock
    CodePages,    // a line of DIR/.brevinor-codepages is no rule (problem names it)
    NoProgram,    // the program is asked for and its files are not found: nothing is written
};

struct CollectionResult {
    CollectionError error = CollectionError::None;
    std::string problem;  // the sentence for an error
    size_t disks = 0, exported = 0, skipped = 0, failed = 0;
    size_t troubled = 0;  // the disks exported with problems (in troubles)
    int pages = 0;
    uint64_t siteBytes = 0;
    std::vector<CatalogueOther> failures;  // the disks that failed, each with why
    std::vector<CatalogueDisk> troubles;   // the disks exported with problems, each with them
    std::string searchOff;                 // why the site has no index, where it has none
};

// progress: where the progress bar goes, when it is a terminal.
[[nodiscard]] CollectionResult ExportCollection(const CollectionRequest& request,
                                                std::FILE* progress);

// The NAME the collection gives the entry (a path in DIR, or DIR/path). False,
// with the problem, where DIR cannot be read or holds no such entry
// (notAnEntry set).
bool NameOfEntry(const std::string& collection, const std::string& entry, std::string& name,
                 bool& notAnEntry, std::string& problem);

struct ListedDisk {
    std::string name, path;
};
enum class ListError { None, Shelf, CodePages };
// The disks of DIR alone, each opened to know it is one, in its own code page
// (DIR/.brevinor-codepages, else codePage, 0 for the settings'): what a batch
// engine exports, one `brevinor-export PATH -o SITE/NAME` each.
ListError ListDisks(const std::string& collection, int codePage, std::vector<ListedDisk>& disks,
                    std::string& problem);

}  // namespace exporter
