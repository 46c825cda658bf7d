#pragma once
// The pages of a disk's web site: the walk from the opening text and the main
// menu through every target the program can reach, each screen drawn on the
// headless PC and made a page of HTML.
#include <map>
#include <string>
#include <vector>

#include "pc/headless_backend.h"
#include "pc/machine.h"

namespace exporter {

enum class PageKind { Text, Menu };

struct Page {
    PageKind kind;
    std::string dosName;
    std::string fileName;
    std::vector<pc::KeyEvent> keys;  // from the start of the program to this screen
    int parent;                      // the page Esc goes back to; -1 for the opening text
    std::string openedBy;            // "brevinor.mnu entry 3", for the error list
};

struct Export {
    pc::MachineSettings settings;
    std::vector<Page> pages;
    std::map<std::string, int> known;  // kind and file -> page
    std::map<std::string, int> names;  // page file names taken
    std::vector<std::string> failures;
};

// The page file name of a DOS name: lower case, letters, digits, "-", "_" and
// "." only (anything else as "_"), "text-" or "menu-" before it, ".html" after.
std::string PageNameOf(const std::string& dosName, bool text);

// A page for a file the walk reaches, or the page it already has.
int PageFor(Export& site, PageKind kind, const std::string& dosName,
            std::vector<pc::KeyEvent> keys, int parent, const std::string& openedBy);

// Walks the disk of the settings from the opening text (index.html) and the main
// menu, and makes every page the walk reaches: the pages' HTML in the order of
// site.pages. A target that does not open gets a page with the run-time error
// the program ends with, and a line in site.failures.
std::vector<std::string> MakeSite(Export& site);

}  // namespace exporter
