/*
 * Builds, as strings, the HTML pages of a collection of disks and the script data its filter
 * reads; it writes no file itself. GroupsOf sorts the disks into folders afresh for the front
 * page, the group pages and the data, and a group's place in that list becomes its page name, its
 * data-group and the "group" number in the data. The three therefore agree only when they are
 * given the same disks in the same order, so SortCatalogue belongs before them. Outside text goes
 * through PageText into HTML and through JsonText into the script, and a PagePlace supplies the
 * relative paths for the folder a page stands in.
 */
#include "collection/collection_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "charset/ascii_case.h"
#include "charset/printable_text.h"
#include "collection/collection_disk.h"
#include "collection/collection_entries.h"
#include "output/site_folder.h"
#include "picture/screen_markup.h"
#include "site/search_index.h"
#include "web/search_box.h"
#include "web/site_assets.h"

namespace exporter {

namespace {

// Text from outside (a path on the shelf, a title, a reason) as the pages show
// it: escaped for HTML, and well-formed UTF-8 whatever its bytes (a byte that
// starts no UTF-8 character, and any control character, shown as \xNN as the
// terminal's summary shows it).
std::string PageText(const std::string& text) {
    // The escaping comes last, so whatever the first step puts in for a bad byte is escaped too.
    // The result is ready for both element text and quoted attributes; escaping it a second time
    // would show the entities themselves.
    return picture::HtmlEscaped(pc::PrintableUtf8(text));
}

// Only exactly 1 takes the singular, so an empty list reads "0 disks".
std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Where a page of the catalogue stands: SITE itself (index.html), or the
// catalogue's folder (the pages of groups), and the paths it names from there.
struct PagePlace {
    // Both paths are glued straight onto a name, so each must be empty or end in a slash.
    std::string root;      // to SITE: "" or "../"
    std::string pictures;  // to the catalogue's folder: "catalogue/" or ""
};
// For a disk named "a", a page at the top links to "a/index.html" and finds its picture under
// "catalogue-folder/a", while a page of a group needs "../a/index.html" and plain "a".
const PagePlace kAtTop{"", std::string(kCatalogueFolder) + "/"};
const PagePlace kInCatalogue{"../", ""};

// The page's head and header: its title and description, the catalogue's icon
// and style, the place of the search box.
std::string Top(const std::string& title, const std::string& description,
                const std::string& heading, const PagePlace& place = kAtTop) {
    // The header is left open: each caller adds its own paragraph and then closes it with
    // "</header>". Title and heading are escaped here but not made well-formed UTF-8, so a caller
    // with outside text must run PrintableUtf8 on it first, and must not use PageText, which would
    // escape it twice.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
           "charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\">\n"
           "<title>" +
           picture::HtmlEscaped(title) + "</title>\n" + DescriptionHtml(description) +
           IconLinkHtml(place.pictures + kIcon) + "<link rel=\"stylesheet\" href=\"" +
           place.pictures + kCatalogueStyle +
           "\">\n"
           "</head>\n<body>\n<header>\n<h1>" +
           picture::HtmlEscaped(heading) + "</h1>\n" +
           SearchBoxHtml(place.root + kSearchFolder + "/", place.pictures + kSearchScript,
                         place.pictures + kCatalogueData) +
           "\n";
}

// "Also as": the other entries of the shelf that hold the same disk.
std::string CopiesHtml(const CatalogueDisk& disk) {
    // No copies means no row at all, so the card's list has no empty entry.
    if (disk.copies.empty()) return "";
    std::string copies;
    for (const std::string& from : disk.copies)
        copies += (copies.empty() ? "" : ", ") + PageText(from);
    return "<dt>Also as</dt><dd>" + copies + "</dd>\n";
}

// "Run the program", where the disk's site holds it.
std::string ProgramHtml(const CatalogueDisk& disk, const PagePlace& place) {
    // The visible words are the same on every card, so the label adds the disk's title, or its
    // path when it has none, to tell the links apart for a screen reader.
    if (!disk.program) return "";
    return "<p><a href=\"" + place.root + PageText(disk.name) + "/" + kProgramPage +
           "\" aria-label=\"Run the program on " +
           PageText(disk.title.empty() ? disk.from : disk.title) + "\">Run the program</a></p>\n";
}

}  // namespace

// Titles that differ only in ASCII case count as equal, and then the path decides, compared byte
// by byte. Without that second key std::sort could leave equal titles in any order, and the pages
// could change from one run to the next.
void SortCatalogue(std::vector<CatalogueDisk>& disks) {
    std::sort(disks.begin(), disks.end(), [](const CatalogueDisk& a, const CatalogueDisk& b) {
        std::string left = pc::AsciiLowerCase(a.title), right = pc::AsciiLowerCase(b.title);
        return left != right ? left < right : a.from < b.from;
    });
}

// Units are decimal, with one digit after the point: 999 gives "999 bytes", 1000 gives "1.0 kB",
// and 1440000 is divided to 1440, then to 1.44, and gives "1.4 MB".
std::string SizeText(uint64_t bytes) {
    char text[32];
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1000;
    int unit = 0;
    // The bound of 3 keeps unit inside the four names, so anything larger stays in TB. The largest
    // 64-bit count comes out as "18446744.1 TB", well within the buffer.
    while (size >= 1000 && unit < 3) {
        size /= 1000;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

namespace {

// The title is escaped once and used twice, as the link's text and inside the picture's alt. The
// link starts from root, since each disk's site is a folder of SITE, but the pictures start from
// the catalogue's folder. The two picture endings are the files for normal and double pixel
// density.
std::string CardHtml(const CatalogueDisk& disk, const PagePlace& place) {
    std::string title = PageText(disk.title.empty() ? disk.from : disk.title);
    const std::string picture = place.pictures + PageText(disk.name);
    return "<li>\n<h3><a href=\"" + place.root + PageText(disk.name) + "/index.html\">" + title +
           "</a></h3>\n"
           "<img src=\"" +
           picture + kPictureEnds[0] + "\" srcset=\"" + picture + kPictureEnds[0] + " 1x, " +
           picture + kPictureEnds[1] +
           " 2x\" width=\"320\" height=\"200\" loading=\"lazy\" decoding=\"async\" "
           "alt=\"The main menu of " +
           title +
           "\">\n<dl>\n"
           "<dt>Holds</dt><dd>" +
           PageText(HoldsText(disk)) +
           "</dd>\n"
           "<dt>From</dt><dd>" +
           PageText(disk.from) + "</dd>\n" + CopiesHtml(disk) + "</dl>\n" +
           ProgramHtml(disk, place) + "</li>\n";
}

// The groups in the order they are shown: the top of the shelf first, then the
// folders by name; each with its disks, in the order of the list.
struct Group {
    std::string folder;  // "" for the top
    // These point into the caller's vector, so a Group is valid only while that vector lives and
    // is not resized or reordered.
    std::vector<const CatalogueDisk*> disks;
};

// Folders are told apart by their exact bytes, so "Games" and "games" are two groups. Disks are
// appended in the order of the list, which keeps the caller's sorting inside each group.
std::vector<Group> GroupsOf(const std::vector<CatalogueDisk>& disks) {
    std::map<std::string, Group> byFolder;
    for (const CatalogueDisk& disk : disks) {
        Group& group = byFolder[CatalogueGroupOf(disk.from)];
        // A group the map has just created has an empty folder, which would pass for the top of
        // the shelf until this sets it.
        group.folder = CatalogueGroupOf(disk.from);
        group.disks.push_back(&disk);
    }
    std::vector<Group> groups;
    for (auto& [folder, group] : byFolder) groups.push_back(std::move(group));
    // The map hands the groups over in byte order, "Zoo" before "apple"; this puts "apple" first.
    // Being stable, it leaves names equal but for case in the map's order, so the numbering of the
    // groups is the same on every call.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.folder.empty() != b.folder.empty()) return a.folder.empty();
        return pc::AsciiLowerCase(a.folder) < pc::AsciiLowerCase(b.folder);
    });
    return groups;
}

std::string GroupHeading(const Group& group) {
    return group.folder.empty() ? "At the top of the shelf" : group.folder;
}

// The file of a group's page in the catalogue's folder: group-1.html, ...
std::string GroupPageName(size_t index) { return "group-" + std::to_string(index + 1) + ".html"; }

// The cards of the disks up to most, under the headings of their groups.
std::string CardsHtml(const std::vector<Group>& groups, size_t most, const PagePlace& place) {
    std::string cards;
    size_t shown = 0;
    // The limit runs across all groups, and testing it here keeps a group that would get no card
    // from leaving an empty section behind.
    for (size_t index = 0; index < groups.size() && shown < most; ++index) {
        const Group& group = groups[index];
        cards +=
            "<section>\n<h2>" + PageText(GroupHeading(group)) + "</h2>\n<ul class=\"catalogue\">\n";
        for (const CatalogueDisk* disk : group.disks) {
            // With most at 3 and groups of 2 and 4 disks, the second group gets one card; the next
            // disk finds shown equal to 3, raises it to 4 and leaves the loop. The section is
            // still closed below, and the outer loop then stops because 4 is not less than 3.
            if (shown++ == most) break;
            cards += CardHtml(*disk, place);
        }
        cards += "</ul>\n</section>\n";
    }
    return cards;
}

// With 50 shown of 200 this reads "The first 50 of 200 disks"; with all of them shown, just "200
// disks".
std::string CountText(size_t shown, size_t all) {
    std::string disks = Plural(static_cast<int>(all), "disk", "disks");
    return shown < all ? "The first " + std::to_string(shown) + " of " + disks : disks;
}

// The filter box (shown by catalogue.js, which finds the disks in data), the
// count it keeps, the cards, and the button that shows more of them.
std::string FilterAndCardsHtml(const std::vector<Group>& groups, size_t all, int group,
                               const PagePlace& place) {
    // The form and the button start out hidden, so without the script a reader sees only the first
    // cards and their count. The data attributes hand the script the same relative paths the cards
    // here are built with. A negative group means the whole collection and leaves data-group out;
    // any other must be the group's index in CatalogueData, not its place in the groups passed
    // here.
    size_t shown = std::min(all, kFirstCards);
    return "<form id=\"catalogue-filter\" class=\"catalogue-filter\" role=\"search\" "
           "aria-label=\"Filter the disks\" "
           "data-disks=\"" +
           place.pictures + kCatalogueData + "\" data-root=\"" + place.root +
           "\" data-pictures=\"" + place.pictures + "\" data-first=\"" +
           std::to_string(kFirstCards) + "\" data-all=\"" + std::to_string(all) + "\"" +
           (group < 0 ? "" : " data-group=\"" + std::to_string(group) + "\"") +
           " hidden>\n"
           "<label for=\"catalogue-filter-words\">Filter the disks by title or where they came "
           "from</label>\n"
           "<input id=\"catalogue-filter-words\" type=\"search\" autocomplete=\"off\" "
           "aria-describedby=\"catalogue-count\">\n"
           "</form>\n"
           "<p id=\"catalogue-count\" role=\"status\">" +
           CountText(shown, all) + "</p>\n<div id=\"catalogue-cards\">\n" +
           CardsHtml(groups, shown, place) +
           "</div>\n<button id=\"catalogue-more\" type=\"button\" hidden></button>\n"
           "<script src=\"" +
           place.pictures + kCatalogueScript + "\" defer></script>\n";
}

// The list of the groups, each a link to its page.
std::string GroupLinksHtml(const std::vector<Group>& groups, const PagePlace& place) {
    // The index must come from the full list of GroupsOf, because the page names are made from it:
    // the first group links to group-1.html.
    std::string links;
    for (size_t index = 0; index < groups.size(); ++index)
        links += "<li><a href=\"" + place.pictures + GroupPageName(index) + "\">" +
                 PageText(GroupHeading(groups[index])) + "</a> (" +
                 std::to_string(groups[index].disks.size()) + ")</li>\n";
    return "<ul class=\"groups\">\n" + links + "</ul>\n";
}

// "\"text\"": a string of JSON, well-formed UTF-8, and nothing in it that ends a
// script or a line of one.
std::string JsonText(const std::string& text) {
    std::string json = "\"";
    // PrintableUtf8 runs first, so a backslash it writes for a bad byte is doubled below and reads
    // as one backslash in the script.
    for (char c : pc::PrintableUtf8(text)) {
        // Where char is signed, a byte of a UTF-8 sequence is negative and would count as less
        // than 0x20; as unsigned it passes through unchanged.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

}  // namespace

// For example "1 menu, 12 texts, 1.4 MB". The cards and the data both use it, so a disk reads the
// same in either.
std::string HoldsText(const CatalogueDisk& disk) {
    return Plural(disk.menus, "menu", "menus") + ", " + Plural(disk.texts, "text", "texts") + ", " +
           SizeText(disk.bytes);
}

std::string CatalogueGroupOf(const std::string& from) {
    // Only the first folder counts: "games/old/a" and "games/b" both give "games". A path with no
    // slash, or with one as its first character, gives "" and so belongs to the top.
    size_t slash = from.find('/');
    return slash == std::string::npos ? "" : from.substr(0, slash);
}

std::string CataloguePage(const std::vector<CatalogueDisk>& disks, size_t skipped, size_t failed) {
    std::string heading = Plural(static_cast<int>(disks.size()), "disk", "disks");
    std::string page = Top("The collection: " + heading,
                           "The collection: " + heading + ", each as the program shows it",
                           "The collection: " + heading, kAtTop);
    page += "<p>Each disk opens as the program shows it; ";
    size_t troubled = 0;
    // This counts disks that have problems, not the problems themselves.
    for (const CatalogueDisk& disk : disks) troubled += disk.problems.empty() ? 0 : 1;
    // One nonzero count is enough to show all three, as in "2 entries skipped, 0 failed and 1
    // exported with problems". The link has no folder before it, so the page from SkippedPage has
    // to stand beside this one.
    if (skipped + failed + troubled)
        page += "<a href=\"skipped.html\">" +
                Plural(static_cast<int>(skipped), "entry", "entries") + " skipped, " +
                std::to_string(failed) + " failed and " + std::to_string(troubled) +
                " exported with problems</a>.</p>\n";
    else
        page +=
            "no entry was skipped or failed (<a href=\"skipped.html\">the "
            "list</a>).</p>\n";
    std::vector<Group> groups = GroupsOf(disks);
    page += "</header>\n<main>\n";
    // The groups' links: here while they are few, else on a page of their own.
    if (groups.size() > 1) {
        // With a single group the front page already covers every disk, so it needs no links by
        // folder; CatalogueGroupPages still makes that group's page.
        page +=
            "<nav aria-labelledby=\"catalogue-groups\">\n<h2 id=\"catalogue-groups\">By "
            "folder</h2>\n";
        page += groups.size() <= kMostGroupLinks
                    ? GroupLinksHtml(groups, kAtTop)
                    : "<p><a href=\"" + kAtTop.pictures + kGroupsPage + "\">" +
                          std::to_string(groups.size()) + " folders</a></p>\n";
        page += "</nav>\n";
    }
    page += FilterAndCardsHtml(groups, disks.size(), -1, kAtTop);
    page += "</main>\n</body>\n</html>\n";
    return page;
}

// Returns one page for each group, then the list of folders, so even an empty collection gives one
// page.
std::vector<CataloguePageFile> CatalogueGroupPages(const std::vector<CatalogueDisk>& disks) {
    std::vector<Group> groups = GroupsOf(disks);
    std::vector<CataloguePageFile> pages;
    const std::string back = "<p><a href=\"../index.html\">Back to the catalogue</a></p>\n";
    for (size_t index = 0; index < groups.size(); ++index) {
        const Group& group = groups[index];
        // The folder's name as the cards show it; Top escapes it.
        const std::string folder = pc::PrintableUtf8(GroupHeading(group));
        // The folder here is printable but not yet escaped, since Top escapes the heading exactly
        // once.
        std::string heading =
            folder + ": " + Plural(static_cast<int>(group.disks.size()), "disk", "disks");
        std::string page =
            Top("The collection: " + heading, "The disks of the collection in " + folder, heading,
                kInCatalogue) +
            back + "</header>\n<main>\n" +
            FilterAndCardsHtml({group}, group.disks.size(), static_cast<int>(index), kInCatalogue) +
            "</main>\n</body>\n</html>\n";
        pages.push_back({GroupPageName(index), page});
    }
    std::string list =
        Top("The collection: its folders", "The folders of the collection, each with its disks",
            "The collection's folders", kInCatalogue) +
        back + "</header>\n<main>\n" + GroupLinksHtml(groups, kInCatalogue) +
        "</main>\n</body>\n</html>\n";
    // This page is made even when there are few groups and the front page lists them itself, so
    // its name always has a file to go with it.
    pages.push_back({kGroupsPage, list});
    return pages;
}

// The result is a script that assigns an object to window, not bare JSON. Disks come group by
// group, the order the cards have, and each carries its group's position in the "groups" array.
// The strings are escaped for a script, not for HTML.
std::string CatalogueData(const std::vector<CatalogueDisk>& disks) {
    std::vector<Group> groups = GroupsOf(disks);
    std::string data = "window.brevinorCatalogue = {\"groups\": [";
    for (size_t index = 0; index < groups.size(); ++index)
        data += (index ? ", " : "") + JsonText(GroupHeading(groups[index]));
    data += "],\n\"disks\": [\n";
    // One flag spans all the groups, because the comma goes before every disk but the very first,
    // also where a new group begins.
    bool first = true;
    for (size_t index = 0; index < groups.size(); ++index)
        for (const CatalogueDisk* disk : groups[index].disks) {
            std::string copies;
            for (const std::string& copy : disk->copies)
                copies += (copies.empty() ? "" : ", ") + JsonText(copy);
            // A disk without a title gets its path instead, as on its card, and "program" is
            // written only when it is true.
            data += std::string(first ? "" : ",\n") + "{\"name\": " + JsonText(disk->name) +
                    ", \"title\": " + JsonText(disk->title.empty() ? disk->from : disk->title) +
                    ", \"from\": " + JsonText(disk->from) + ", \"copies\": [" + copies +
                    "], \"holds\": " + JsonText(HoldsText(*disk)) +
                    ", \"group\": " + std::to_string(index) +
                    (disk->program ? ", \"program\": true" : "") + "}";
            first = false;
        }
    return data + "\n]};\n";
}

namespace {

// The disks exported with problems, each with its list of them.
std::string ProblemsHtml(const std::vector<CatalogueDisk>& disks) {
    // Stays empty when no disk has a problem; the heading is then followed by "None." instead of
    // an empty list.
    std::string items;
    for (const CatalogueDisk& disk : disks) {
        if (disk.problems.empty()) continue;
        // The site's link is relative to SITE, so this section fits only a page that stands there.
        items += "<li><strong>" + PageText(disk.from) + "</strong>: " +
                 Plural(static_cast<int>(disk.problems.size()), "problem", "problems") +
                 " (<a href=\"" + PageText(disk.name) + "/index.html\">its site</a>)\n<ul>\n";
        for (const std::string& problem : disk.problems)
            items += "<li>" + PageText(problem) + "</li>\n";
        items += "</ul>\n</li>\n";
    }
    return "<h2>Exported with problems</h2>\n" +
           (items.empty() ? "<p>None.</p>\n" : "<ul class=\"others\">\n" + items + "</ul>\n");
}

}  // namespace

std::string SkippedPage(const std::vector<CatalogueOther>& others,
                        const std::vector<CatalogueDisk>& disks) {
    // Top is called without a place and so takes kAtTop, which matches the plain "index.html" link
    // below.
    std::string page = Top("The collection: skipped, failed and with problems",
                           "The entries of the collection skipped, failed or exported with "
                           "problems, and why",
                           "Entries skipped, failed or exported with problems");
    page +=
        "<p><a href=\"index.html\">Back to the "
        "catalogue</a></p>\n</header>\n<main>\n";
    // The first turn writes the failed entries; the second writes the disks with problems and then
    // the skipped entries. Within each part the entries keep the order of others.
    for (bool failed : {true, false}) {
        // The disks exported with problems between the failed and the skipped.
        if (!failed) page += ProblemsHtml(disks);
        page += failed ? "<h2>Failed</h2>\n" : "<h2>Skipped: no disk</h2>\n";
        std::string items;
        for (const CatalogueOther& other : others)
            if (other.failed == failed)
                items += "<li><strong>" + PageText(other.from) +
                         "</strong>: " + PageText(other.reason) + "</li>\n";
        page += items.empty() ? "<p>None.</p>\n" : "<ul class=\"others\">\n" + items + "</ul>\n";
    }
    page += "</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace exporter
