#pragma once
// The search of a site: Pagefind's index of its text pages, made by the
// pagefind program after the pages are written, which the search box of the
// pages asks from the reader's browser.
#include <string>
#include <vector>

#include "output/site_folder.h"

namespace exporter {

// Where the index goes in the site: Pagefind's own name for its bundle.
constexpr const char* kSearchFolder = kIndexFolder;

// The pagefind program to run: the one named (--pagefind), else by
// BREVINOR_PAGEFIND, else "pagefind" on PATH. "" where there is none, with why.
std::string FindPagefind(const std::string& named, std::string& why);

enum class SearchIndex { Written, Off, Refused };

// The folder pagefind runs in and writes its bundle into, while it runs: a
// hidden one of the site's own (kSearchWorkPrefix and six characters), so that
// no pagefind.yml of the caller's folder is read, and what an export killed
// meanwhile leaves is known as the export's and taken away by the next.
constexpr const char* kSearchWorkPrefix = ".brevinor-search-";

// Takes away the folders of pagefind's runs cut short that the folder holds
// (never through a link): what an export does first in a site's folder.
void RemoveSearchLeftovers(const std::string& folder);

// The pages of a disk's site that the index covers, as pagefind's --glob names
// them from the site's folder: the text pages (the opening text is index.html),
// so that pagefind reads no menu nor printer page. A collection's are these one
// folder down, in the disks' sites.
constexpr const char* kTextPagesGlob = "{index,text-*}.html";

// Runs pagefind over the pages of the site in folder that pages (a glob from
// folder) names, in a fresh folder of kSearchWorkPrefix there, then writes what it
// made into the site under kSearchFolder through output, as the site's own
// files, and takes its folder away. Off where pagefind fails or takes longer
// than its time limit (why says how), Refused where the site holds what the
// export did not write under one of its names (problem names them).
SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pages, const std::string& pagefind,
                             std::string& problem);

// A share of a collection's index: the disks' sites (folders of the site, in
// order) whose text pages one run of pagefind reads, and the folder its bundle
// goes into, kSearchFolder for the first and a folder in it for each other
// (kSearchPartPrefix and its number from 2). One pagefind over a whole shelf
// holds every page in memory at once (some 280 kB a page: 3.4 GB for 12,000
// texts), so a share is kept to kMostPagesAPart pages, kMostBytesAPart bytes
// of them and a glob pagefind's command line takes; the search box merges the
// shares (Pagefind's mergeIndex), as kSearchPartsScript lists them.
struct SearchPart {
    std::vector<std::string> sites;
    std::string folder;
};
constexpr int kMostPagesAPart = 8000;
constexpr long long kMostBytesAPart = 128LL << 20;
constexpr size_t kMostGlobBytes = 64 * 1024;
constexpr const char* kSearchPartPrefix = "part-";
constexpr const char* kSearchPartsScript = "brevinor-parts.js";

// The shares of the index over the sites (folders of the site's folder) a
// collection holds, each a run of them in their order; none for no sites.
// BREVINOR_SEARCH_PART_PAGES makes a share's most pages fewer.
std::vector<SearchPart> SplitSearch(const std::string& folder,
                                    const std::vector<std::string>& sites);

// The glob of a share's text pages, from the site's folder.
std::string PartGlob(const SearchPart& part);

// As WriteSearchIndex, one pagefind a share in turn, each bundle into its
// share's folder; with kSearchPartsScript beside the first, which sets
// window.brevinorSearchParts to the other shares' folders, from the first's.
// Nothing is written unless every share's pagefind succeeds.
SearchIndex WriteSearchIndexInParts(SiteFolder& output, const std::string& folder,
                                    const std::vector<SearchPart>& parts,
                                    const std::string& pagefind, std::string& problem);

// Whether the index the last export wrote into the site still serves, and is
// kept as this export's own through output: where the pages it covers are as
// they were (pagesChanged false), the export is not forced, and each of the
// index's files is still as the last export wrote it. Else nothing is kept, and
// pagefind is to run again.
bool KeepSearchIndex(SiteFolder& output, bool pagesChanged);

}  // namespace exporter
