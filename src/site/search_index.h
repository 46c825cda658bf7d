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

// Runs pagefind over the site in folder into a folder of its own outside it,
// then writes what it made into the site under kSearchFolder through output,
// as the site's own files. Off where pagefind fails (why says how), Refused
// where the site holds what the export did not write under one of its names
// (problem names them).
SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pagefind, std::string& problem);

}  // namespace exporter
