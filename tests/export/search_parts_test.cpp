// The shares a collection's index is split into: runs of the disks' sites in
// their order, each within its most text pages, and the glob pagefind is given
// for each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "site/search_index.h"
#include "support/disk_folder.h"

namespace exporter {
namespace {

struct PartCase {
    const char* name;
    std::vector<int> textPages;            // of each site, in order
    std::vector<std::vector<int>> shares;  // the sites of each share, by number
};

// With shares of at most 4 text pages (BREVINOR_SEARCH_PART_PAGES).
const PartCase kPartCases[] = {
    {"all in one share", {1, 2, 1}, {{0, 1, 2}}},
    {"a share ends where the next site would pass the most", {3, 2, 2, 1}, {{0}, {1, 2}, {3}}},
    {"a site of more pages than the most has a share of its own", {1, 9, 1}, {{0}, {1}, {2}}},
    {"a site without text pages still goes in a share", {0, 4, 0}, {{0, 1, 2}}},
};

TEST(SearchParts, RunsOfTheSitesInTheirOrderWithinTheMostPages) {
    setenv("BREVINOR_SEARCH_PART_PAGES", "4", 1);
    for (const PartCase& c : kPartCases) {
        SCOPED_TRACE(c.name);
        DiskFolder site;
        std::vector<std::string> names;
        for (size_t n = 0; n < c.textPages.size(); ++n) {
            const std::string name = "disk-" + std::to_string(n);
            site.MakeFolder(name);
            names.push_back(name);
            // The opening text, the other texts, and pages that are no text's.
            for (int page = 0; page < c.textPages[n]; ++page)
                site.Write(name + "/" +
                               (page ? "text-" + std::to_string(page) + ".html"
                                     : std::string("index.html")),
                           "<p>text</p>");
            site.Write(name + "/menu-brevinor.mnu.html", "<p>menu</p>");
            site.Write(name + "/print-index.html", "<p>printer</p>");
        }
        std::vector<SearchPart> parts = SplitSearch(site.Path(), names);
        ASSERT_EQ(parts.size(), c.shares.size());
        for (size_t p = 0; p < parts.size(); ++p) {
            std::vector<std::string> expected;
            for (int n : c.shares[p]) expected.push_back(names[n]);
            EXPECT_EQ(parts[p].sites, expected);
            EXPECT_EQ(parts[p].folder,
                      p == 0 ? std::string("pagefind") : "pagefind/part-" + std::to_string(p + 1));
        }
    }
    unsetenv("BREVINOR_SEARCH_PART_PAGES");
}

TEST(SearchParts, TheGlobNamesTheTextPagesOfTheShareAlone) {
    EXPECT_EQ(PartGlob({{"first"}, "pagefind"}), "first/{index,text-*}.html");
    EXPECT_EQ(PartGlob({{"first", "second", "third"}, "pagefind/part-2"}),
              "{first,second,third}/{index,text-*}.html");
}

}  // namespace
}  // namespace exporter
