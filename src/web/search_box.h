#pragma once
// The search box every page of a site and a collection's catalogue share: its
// markup, style and script, which ask Pagefind's index of the site from the
// reader's browser.
#include <string>
#include <vector>

namespace exporter {

// The script of the search box, a file beside brevinor.js.
constexpr const char* kSearchScript = "brevinor-search.js";
// The names the pages give Pagefind: the disk as a filter, the disk's title as
// metadata (the text's own title is Pagefind's "title"). One index over a
// folder of many disks' sites tells them apart by these.
constexpr const char* kDiskFilter = "disk";
constexpr const char* kDiskTitleMeta = "disk_title";
// In a collection's site, its list of disks (the catalogue writes it), from SITE.
constexpr const char* kCollectionDisks = "catalogue/disks.js";

// <form id="brevinor-search">: a labelled search field and the list its
// results come in, hidden until the script has found the index at bundle (a
// URL relative to the page, "pagefind/" or "../pagefind/"), so that a page
// whose site has none shows no box. script: the URL of brevinor-search.js.
// disks: in a collection, the URL of its catalogue's list of disks, from which
// a result names where its disk came from; "" for none.
std::string SearchBoxHtml(const std::string& bundle, const std::string& script,
                          const std::string& disks = "");
// The <meta> elements that give Pagefind a text page's disk and its title.
std::string SearchMetaHtml(const std::string& disk, const std::string& diskTitle);
// Pagefind's metadata "rows" of a text page: the number of words on each of
// its rows, one character a row ("0"-"9", "a"-"z", "A"-"Z" for 0 to 61), from
// which the box finds the row of a word found (its place among the page's words).
constexpr const char* kRowWordsMeta = "rows";
std::string RowWordsMetaHtml(const std::vector<int>& counts);
// The search box's style, in the screen's colours and at the screen's size,
// which it takes from the sheet it is added to (StyleSheet or CatalogueStyle);
// a row a result opens at stands clear of the top of the window. The script of
// it: "/" focuses the field, Esc leaves it, Down and Up move through the
// results, and a result opens its page at the row where the words stand (#row-N),
// found by the page's "rows" metadata.
std::string SearchStyle();
std::string SearchScript();

}  // namespace exporter
