#pragma once
// The catalogue of a collection's site: index.html, a card for each disk with
// its title, a picture of its main menu, what it holds and where it came from;
// skipped.html, the entries that hold no disk, those that failed and the disks
// exported with problems.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

struct CatalogueDisk {
    std::string name;   // its site's folder
    std::string from;   // its path in the collection's folder
    std::string title;  // UTF-8
    int menus = 0, texts = 0, pages = 0;
    uint64_t bytes = 0;  // what the export read of it
    // What its site says is not as the disk means it: each target that does not
    // open and each text shown cut, "target: reason". A disk with any is
    // exported with problems.
    std::vector<std::string> problems;
    // The other entries that hold the same files, by their paths: copies of the
    // disk the card stands for too, which have no site of their own.
    std::vector<std::string> copies;
    bool program = false;  // its site holds the program (program.html), which its card links to
};

struct CatalogueOther {
    std::string from;
    std::string reason;
    bool failed = false;  // a disk that did not export, not an entry that is none
};

// The catalogue's own style sheet, in its folder beside the pictures, and the
// script of its filter and its "Show more", with the list of every disk it
// reads (a script that sets window.brevinorCatalogue, which a page opened from
// a file:// address loads as well as one served).
constexpr const char* kCatalogueStyle = "catalogue.css";
constexpr const char* kCatalogueScript = "catalogue.js";
constexpr const char* kCatalogueData = "disks.js";
// The page of the groups (the folders at the top of the shelf), in the
// catalogue's folder, where there are more than index.html lists.
constexpr const char* kGroupsPage = "groups.html";

// The cards a page of the catalogue holds before "Show more", and the groups
// index.html lists: a page of some 60 kB however many disks the shelf holds.
constexpr size_t kFirstCards = 100;
constexpr size_t kMostGroupLinks = 200;

// The group of a disk's card: the folder at the top of the shelf its path
// starts with, "" for one at the top itself.
std::string CatalogueGroupOf(const std::string& from);
// "2 menus, 3 texts, 1.2 kB".
std::string HoldsText(const CatalogueDisk& disk);

// The disks in the order the catalogue shows them: by title ignoring case, then
// by where they came from.
void SortCatalogue(std::vector<CatalogueDisk>& disks);

// index.html: the groups' links, the filter box, the first kFirstCards cards
// under their groups' headings (the top of the shelf first, then the folders by
// name; in each the disks in the order of the list).
std::string CataloguePage(const std::vector<CatalogueDisk>& disks, size_t skipped, size_t failed);
// The pages in the catalogue's folder: one for each group (group-N.html), with
// all its cards, that needs no script; the page of the groups' links.
struct CataloguePageFile {
    std::string name, html;
};
std::vector<CataloguePageFile> CatalogueGroupPages(const std::vector<CatalogueDisk>& disks);
// kCatalogueData: every disk, in the order of the pages, with its group.
std::string CatalogueData(const std::vector<CatalogueDisk>& disks);
std::string SkippedPage(const std::vector<CatalogueOther>& others,
                        const std::vector<CatalogueDisk>& disks);

// "12.3 kB": a size as the catalogue and the summary say it.
std::string SizeText(uint64_t bytes);

}  // namespace exporter
