#pragma once
// The catalogue of a collection's site: index.html, a card for each disk with
// its title, a picture of its main menu, what it holds and where it came from;
// skipped.html, the entries that hold no disk, those that failed and the disks
// exported with problems.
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
};

struct CatalogueOther {
    std::string from;
    std::string reason;
    bool failed = false;  // a disk that did not export, not an entry that is none
};

// The catalogue's own style sheet, in its folder beside the pictures.
constexpr const char* kCatalogueStyle = "catalogue.css";

// The disks in the order the catalogue shows them: by title ignoring case, then
// by where they came from.
void SortCatalogue(std::vector<CatalogueDisk>& disks);

std::string CataloguePage(const std::vector<CatalogueDisk>& disks, size_t skipped, size_t failed);
std::string SkippedPage(const std::vector<CatalogueOther>& others,
                        const std::vector<CatalogueDisk>& disks);

// "12.3 kB": a size as the catalogue and the summary say it.
std::string SizeText(uint64_t bytes);

}  // namespace exporter
