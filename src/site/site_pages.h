#pragma once
// The pages of a disk's web site: the walk from the opening text and the main
// menu through every target the program can reach, each screen drawn on the
// headless PC and made a page of HTML.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "pc/headless_backend.h"
#include "pc/machine.h"

namespace exporter {

// A printer page is the printer menu over a text, as F1 there shows it.
enum class PageKind { Text, Menu, Printer };

struct Page {
    PageKind kind;
    std::string dosName;
    std::string fileName;
    std::vector<pc::KeyEvent> keys;  // from the start of the program to this screen
    int parent;                      // the page Esc goes back to; -1 for the opening text;
                                     // a printer page's text
    std::string openedBy;            // "brevinor.mnu entry 3", for the error list
    int parentEntry = 0;             // the entry of the parent menu that opens it; 0 for none
};

// A target whose page says why it is not the screen it stands for.
struct TargetFailure {
    std::string target;  // its DOS name, made printable, and what opens it:
                         // "!gone.txt (brevinor.mnu entry 3)"
    std::string reason;  // the run-time error or the refusal: "file not found"
    bool operator==(const TargetFailure&) const = default;
};

struct Export {
    pc::MachineSettings settings;
    std::vector<Page> pages;
    std::map<std::string, int> known;  // kind and file (a printer page: its text's page) -> page
    std::map<std::string, int> names;  // page file names taken
    std::vector<TargetFailure> failures;
    std::vector<TargetFailure> cutTexts;  // the texts the viewer's store cuts, and where
    // The search: with it each page has the search box and each text page is
    // marked for the index (its rows the content, the disk and its title).
    bool search = false;
    std::string searchBundle = "pagefind/";  // the index's folder from the pages
    std::string searchScript = "brevinor-search.js";
    std::string disk;       // the disk's name among others, a filter of the index
    std::string diskTitle;  // the main menu's headline, else the disk's name
    // A disk of a collection: its pages link to the catalogue in the folder above,
    // and leaving the disk's main menu opens it.
    bool inCollection = false;
    // The program itself is in the site: the opening page links to it.
    bool program = false;
};

// The page file name of a DOS name: lower case, letters, digits, "-", "_" and
// "." only (anything else as "_"), "text-" or "menu-" before it, ".html" after.
std::string PageNameOf(const std::string& dosName, bool text);

// A page for a file the walk reaches, or the page it already has.
int PageFor(Export& site, PageKind kind, const std::string& dosName, std::vector<pc::KeyEvent> keys,
            int parent, const std::string& openedBy);

// What one page may weigh. A text's page is at most 24 + 1023 rows of 80 cells,
// a span a run of one look, and a text holds at most 24000 characters, markup
// included: the heaviest page a disk can make weighs about 0.6 MB.
constexpr size_t kMostPageBytes = 2 << 20;

// Walks the disk of the settings from the opening text (index.html) and the main
// menu: every page the walk reaches into site.pages (each menu is run to its
// screen for its entries; nothing else is kept). Then the printer page of each
// text that opens ("print-" and its page's name), the pages its entries open,
// and so on: the pages the menus reach keep the names they have without them.
void WalkSite(Export& site);

// The HTML of a page the walk reached, made when it is wanted so that no more
// than one is held. A target that does not open gets a page with the run-time
// error the program ends with, one outside the disk (a folder disk's name that
// leaves its folder) or whose page would weigh more than kMostPageBytes a page
// saying so: each of those a line in site.failures. A text the viewer's store
// cuts is shown cut, as the program shows it, its page saying so, and is a line
// in site.cutTexts.
std::string MakePage(Export& site, int index);

}  // namespace exporter
