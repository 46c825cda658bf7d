#pragma once
// The search of a site: Pagefind's index of its text pages, made by the
// pagefind program after the pages are written, which the search box of the
// pages asks from the reader's browser.
#include <string>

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
// folder down.
constexpr const char* kTextPagesGlob = "{index,text-*}.html";
constexpr const char* kCollectionTextPagesGlob = "*/{index,text-*}.html";

// Runs pagefind over the pages of the site in folder that pages (a glob from
// folder) names, in a fresh folder of kSearchWorkPrefix there, then writes what it
// made into the site under kSearchFolder through output, as the site's own
// files, and takes its folder away. Off where pagefind fails or takes longer
// than its time limit (why says how), Refused where the site holds what the
// export did not write under one of its names (problem names them).
SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pages, const std::string& pagefind,
                             std::string& problem);

// Whether the index the last export wrote into the site still serves, and is
// kept as this export's own through output: where the pages it covers are as
// they were (pagesChanged false), the export is not forced, and each of the
// index's files is still as the last export wrote it. Else nothing is kept, and
// pagefind is to run again.
bool KeepSearchIndex(SiteFolder& output, bool pagesChanged);

}  // namespace exporter
