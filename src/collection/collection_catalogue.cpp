#include "collection/collection_catalogue.h"

#include <algorithm>
#include <cstdio>

#include "charset/ascii_case.h"
#include "charset/printable_text.h"
#include "collection/collection_disk.h"
#include "collection/collection_entries.h"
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
    return picture::HtmlEscaped(pc::PrintableUtf8(text));
}

std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The page's head and header: its title and description, the catalogue's icon
// and style, the place of the search box.
std::string Top(const std::string& title, const std::string& description,
                const std::string& heading) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
           "charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\">\n"
           "<title>" +
           picture::HtmlEscaped(title) + "</title>\n" + DescriptionHtml(description) +
           IconLinkHtml(std::string(kCatalogueFolder) + "/" + kIcon) +
           "<link rel=\"stylesheet\" href=\"" + kCatalogueFolder + "/" + kCatalogueStyle +
           "\">\n"
           "</head>\n<body>\n<header>\n<h1>" +
           picture::HtmlEscaped(heading) + "</h1>\n" +
           SearchBoxHtml(std::string(kSearchFolder) + "/",
                         std::string(kCatalogueFolder) + "/" + kSearchScript) +
           "\n";
}

// "Also as": the other entries of the shelf that hold the same disk.
std::string CopiesHtml(const CatalogueDisk& disk) {
    if (disk.copies.empty()) return "";
    std::string copies;
    for (const std::string& from : disk.copies)
        copies += (copies.empty() ? "" : ", ") + PageText(from);
    return "<dt>Also as</dt><dd>" + copies + "</dd>\n";
}

}  // namespace

void SortCatalogue(std::vector<CatalogueDisk>& disks) {
    std::sort(disks.begin(), disks.end(), [](const CatalogueDisk& a, const CatalogueDisk& b) {
        std::string left = pc::AsciiLowerCase(a.title), right = pc::AsciiLowerCase(b.title);
        return left != right ? left < right : a.from < b.from;
    });
}

std::string SizeText(uint64_t bytes) {
    char text[32];
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1000;
    int unit = 0;
    while (size >= 1000 && unit < 3) {
        size /= 1000;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

std::string CataloguePage(const std::vector<CatalogueDisk>& disks, size_t skipped, size_t failed) {
    std::string heading = Plural(static_cast<int>(disks.size()), "disk", "disks");
    std::string page = Top("The collection: " + heading,
                           "The collection: " + heading + ", each as the program shows it",
                           "The collection: " + heading);
    page += "<p>Each disk opens as the program shows it; ";
    size_t troubled = 0;
    for (const CatalogueDisk& disk : disks) troubled += disk.problems.empty() ? 0 : 1;
    if (skipped + failed + troubled)
        page += "<a href=\"skipped.html\">" +
                Plural(static_cast<int>(skipped), "entry", "entries") + " skipped, " +
                std::to_string(failed) + " failed and " + std::to_string(troubled) +
                " exported with problems</a>.</p>\n";
    else
        page +=
            "no entry was skipped or failed (<a href=\"skipped.html\">the "
            "list</a>).</p>\n";
    page += "</header>\n<main>\n<ul class=\"catalogue\">\n";
    for (const CatalogueDisk& disk : disks) {
        std::string title = PageText(disk.title.empty() ? disk.from : disk.title);
        const std::string picture = std::string(kCatalogueFolder) + "/" + PageText(disk.name);
        page += "<li>\n<h2><a href=\"" + PageText(disk.name) + "/index.html\">" + title +
                "</a></h2>\n"
                "<img src=\"" +
                picture + kPictureEnds[0] + "\" srcset=\"" + picture + kPictureEnds[0] + " 1x, " +
                picture + kPictureEnds[1] +
                " 2x\" width=\"320\" height=\"200\" loading=\"lazy\" decoding=\"async\" "
                "alt=\"The main menu of " +
                title +
                "\">\n<dl>\n"
                "<dt>Holds</dt><dd>" +
                Plural(disk.menus, "menu", "menus") + ", " + Plural(disk.texts, "text", "texts") +
                ", " + SizeText(disk.bytes) +
                "</dd>\n"
                "<dt>From</dt><dd>" +
                PageText(disk.from) + "</dd>\n" + CopiesHtml(disk) + "</dl>\n</li>\n";
    }
    page += "</ul>\n</main>\n</body>\n</html>\n";
    return page;
}

namespace {

// The disks exported with problems, each with its list of them.
std::string ProblemsHtml(const std::vector<CatalogueDisk>& disks) {
    std::string items;
    for (const CatalogueDisk& disk : disks) {
        if (disk.problems.empty()) continue;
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
    std::string page = Top("The collection: skipped, failed and with problems",
                           "The entries of the collection skipped, failed or exported with "
                           "problems, and why",
                           "Entries skipped, failed or exported with problems");
    page +=
        "<p><a href=\"index.html\">Back to the "
        "catalogue</a></p>\n</header>\n<main>\n";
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
