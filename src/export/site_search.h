#pragma once
// The search of a site: Pagefind's index of its text pages, made by the
// pagefind program after the pages are written, and the search box every page
// and a collection's catalogue share (its markup, style and script), which
// asks that index from the reader's browser.
#include <string>

#include "export/site_folder.h"

namespace exporter {

// The script of the search box, a file beside brevinor.js.
constexpr const char* kSearchScript = "brevinor-search.js";
// Where the index goes in the site: Pagefind's own name for its bundle.
constexpr const char* kSearchFolder = kIndexFolder;
// The names the pages give Pagefind: the disk as a filter, the disk's title as
// metadata (the text's own title is Pagefind's "title"). One index over a
// folder of many disks' sites tells them apart by these.
constexpr const char* kDiskFilter = "disk";
constexpr const char* kDiskTitleMeta = "disk_title";

// The pagefind program to run: the one named (--pagefind), else by
// BREVINOR_PAGEFIND, else "pagefind" on PATH. "" where there is none, with why.
std::string FindPagefind(const std::string& named, std::string& why);

// <form id="brevinor-search">: a labelled search field and the list its
// results come in, hidden until the script has found the index at bundle (a
// URL relative to the page, "pagefind/" or "../pagefind/"), so that a page
// whose site has none shows no box. script: the URL of brevinor-search.js.
std::string SearchBoxHtml(const std::string& bundle, const std::string& script);
// The <meta> elements that give Pagefind a text page's disk and its title.
std::string SearchMetaHtml(const std::string& disk, const std::string& diskTitle);
// The search box's style, in the screen's colours; the script of it: "/"
// focuses the field, Esc leaves it, Down and Up move through the results, and
// a result opens its page at the row where the words stand (#row-N).
std::string SearchStyle();
std::string SearchScript();

enum class SearchIndex { Written, Off, Refused };

// Runs pagefind over the site in folder into a folder of its own outside it,
// then writes what it made into the site under kSearchFolder through output,
// as the site's own files. Off where pagefind fails (why says how), Refused
// where the site holds what the export did not write under one of its names
// (problem names them).
SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pagefind, std::string& problem);

}  // namespace exporter
