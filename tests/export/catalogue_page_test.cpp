// The catalogue of a shelf of thousands of disks: index.html stays light (the
// first cards, the groups), the list of every disk and the groups' pages hold
// the rest, and the list names each disk once with its group, in the order of
// the pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/collection_catalogue.h"
#include "collection/collection_entries.h"
#include "web/search_box.h"

namespace exporter {
namespace {

// count disks: under folders folders of the shelf, or each in a folder of its
// own (folders 0), with titles and paths as long as a shelf's usually are.
std::vector<CatalogueDisk> Shelf(int count, int folders) {
    std::vector<CatalogueDisk> disks;
    for (int number = 0; number < count; ++number) {
        std::string folder =
            "Collected floppies " + std::to_string(folders ? number % folders : number);
        CatalogueDisk disk{
            .name = "collected_floppies_" + std::to_string(number) + "-disk",
            .from = folder + "/Disk number " + std::to_string(number),
            .title = "The family's letters and recipes, volume " + std::to_string(number),
            .menus = 3,
            .texts = 24,
            .pages = 80,
            .bytes = 123456};
        if (number % 10 == 0) disk.copies = {folder + "/copy.zip", "set.zip/DISK2"};
        disks.push_back(disk);
    }
    SortCatalogue(disks);
    return disks;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(CataloguePage, TenThousandDisksMakeAPageOfLessThan300kB) {
    struct ShelfCase {
        const char* name;
        int folders;
    };
    const ShelfCase kShelves[] = {
        {"in 40 folders", 40}, {"each in a folder of its own", 0}, {"all at the top", -1}};
    for (const ShelfCase& c : kShelves) {
        SCOPED_TRACE(c.name);
        std::vector<CatalogueDisk> disks = Shelf(10000, c.folders < 0 ? 1 : c.folders);
        if (c.folders < 0)
            for (CatalogueDisk& disk : disks) disk.from = disk.from.substr(disk.from.find('/') + 1);
        std::string page = CataloguePage(disks, 3, 1);
        EXPECT_LT(page.size(), 300u * 1000u);
        EXPECT_EQ(Count(page, "<h3>"), kFirstCards);
        EXPECT_NE(page.find("The first 100 of 10000 disks"), std::string::npos);
        // Every disk is in the list the filter and "Show more" read, once.
        std::string data = CatalogueData(disks);
        EXPECT_EQ(Count(data, "{\"name\": "), 10000u);
    }
}

TEST(CataloguePage, GroupsByTheShelfsTopFoldersTheTopFirst) {
    std::vector<CatalogueDisk> disks = {
        {.name = "b-one", .from = "b/one", .title = "Alpha"},
        {.name = "top", .from = "top.zip", .title = "Zulu"},
        {.name = "a-set.zip-disk1", .from = "A/set.zip/DISK1", .title = "Mike"},
        {.name = "b-two", .from = "b/two", .title = "Bravo", .copies = {"b/two.img"}},
    };
    SortCatalogue(disks);
    std::string page = CataloguePage(disks, 0, 0);
    // The headings of the groups, in order, and the cards under them.
    std::vector<std::string> order = {"<h2>At the top of the shelf</h2>",
                                      "Zulu",
                                      "<h2>A</h2>",
                                      "Mike",
                                      "<h2>b</h2>",
                                      "Alpha",
                                      "Bravo"};
    size_t at = 0;
    for (const std::string& part : order) {
        size_t found = page.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found;
    }
    EXPECT_NE(page.find("<dt>Also as</dt><dd>b/two.img</dd>"), std::string::npos);
    // The list in the same order, each disk with its group.
    std::string data = CatalogueData(disks);
    EXPECT_LT(data.find("\"Zulu\""), data.find("\"Mike\""));
    EXPECT_LT(data.find("\"Mike\""), data.find("\"Alpha\""));
    EXPECT_NE(data.find("\"copies\": [\"b/two.img\"]"), std::string::npos);
    EXPECT_NE(data.find("\"groups\": [\"At the top of the shelf\", \"A\", \"b\"]"),
              std::string::npos);
    // A page for each group, and one of their links.
    std::vector<CataloguePageFile> pages = CatalogueGroupPages(disks);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[2].name, "group-3.html");
    EXPECT_EQ(Count(pages[2].html, "<h3>"), 2u);
    EXPECT_NE(pages[2].html.find("href=\"../b-one/index.html\""), std::string::npos);
    EXPECT_NE(pages[2].html.find("src=\"b-one.png\""), std::string::npos);
    EXPECT_EQ(pages[3].name, kGroupsPage);
}

TEST(CatalogueData, IsAScriptNoTextCanBreak) {
    std::vector<CatalogueDisk> disks = {
        {.name = "odd", .from = "odd\"</script>\\", .title = "Line\nbreak & <b>"}};
    std::string data = CatalogueData(disks);
    EXPECT_EQ(data.find("</script>"), std::string::npos);
    EXPECT_NE(data.find("\"odd\\\"\\u003c/script\\u003e\\\\\""), std::string::npos);
    EXPECT_EQ(data.find('\n', data.find("Line")), data.find("}\n]") + 1);  // no line break in it
    // Where the search box of a disk's page finds it.
    EXPECT_EQ(std::string(kCatalogueFolder) + "/" + kCatalogueData, kCollectionDisks);
}

TEST(CatalogueOrder, ByTitleIgnoringCaseThenByWhereFrom) {
    struct OrderCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> titlesAndFroms;  // as found
        std::vector<std::string> froms;                                   // as shown
    };
    const OrderCase kOrders[] = {
        {"a capital sorts as its small letter",
         {{"zeta", "z"}, {"Alpha", "a"}, {"beta", "b"}, {"Gamma", "g"}},
         {"a", "b", "g", "z"}},
        {"one title in any case: by where they came from, whatever the order found",
         {{"Same", "shelf/c"}, {"same", "shelf/a"}, {"SAME", "shelf/b"}, {"Same", "a.zip"}},
         {"a.zip", "shelf/a", "shelf/b", "shelf/c"}},
    };
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(c.name);
        std::vector<CatalogueDisk> disks;
        for (const auto& [title, from] : c.titlesAndFroms)
            disks.push_back({.name = from, .from = from, .title = title});
        SortCatalogue(disks);
        std::vector<std::string> froms;
        for (const CatalogueDisk& disk : disks) froms.push_back(disk.from);
        EXPECT_EQ(froms, c.froms);
    }
}

TEST(CatalogueCard, SaysSizesInUnitsOfAThousand) {
    struct SizeCase {
        uint64_t bytes;
        const char* text;
    };
    const SizeCase kSizes[] = {{0, "0 bytes"},      {999, "999 bytes"},    {1000, "1.0 kB"},
                               {1049, "1.0 kB"},    {1550, "1.6 kB"},      {123456, "123.5 kB"},
                               {2000000, "2.0 MB"}, {3400000000, "3.4 GB"}};
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeText(c.bytes), c.text);
    }
    CatalogueDisk disk{.menus = 1, .texts = 1, .bytes = 1000};
    EXPECT_EQ(HoldsText(disk), "1 menu, 1 text, 1.0 kB");
    disk.menus = 2;
    disk.texts = 3;
    EXPECT_EQ(HoldsText(disk), "2 menus, 3 texts, 1.0 kB");
}

// A title and a path are the user's: each place a card shows them escaped.
TEST(CatalogueCard, EscapesTheTitleAndWhereItCameFrom) {
    std::vector<CatalogueDisk> disks = {
        {.name = "odd", .from = "shelf/a&b <c> \"d\"", .title = "Tom & Jerry <b> \"quoted\""}};
    std::string page = CataloguePage(disks, 0, 0);
    const std::string title = "Tom &amp; Jerry &lt;b&gt; &quot;quoted&quot;";
    EXPECT_NE(page.find("<h3><a href=\"odd/index.html\">" + title + "</a></h3>"),
              std::string::npos);
    EXPECT_NE(page.find("alt=\"The main menu of " + title + "\""), std::string::npos);
    EXPECT_NE(page.find("<dt>From</dt><dd>shelf/a&amp;b &lt;c&gt; &quot;d&quot;</dd>"),
              std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("\"quoted\""), std::string::npos);
}

// A folder of the shelf is named by the user: its group's heading, on the
// catalogue and as its own page's title and heading, escaped, with no control
// character.
TEST(CatalogueCard, EscapesAGroupsFolderWhereverItIsNamed) {
    std::vector<CatalogueDisk> disks = {
        {.name = "odd-one", .from = "Tom & <b>\"Jerry\"\t\x1f/one", .title = "One"}};
    const std::string shown = "Tom &amp; &lt;b&gt;&quot;Jerry&quot;";
    std::vector<CataloguePageFile> pages = CatalogueGroupPages(disks);
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<std::string> shownOn = {CataloguePage(disks, 0, 0), pages[0].html,
                                              pages[1].html};
    for (const std::string& page : shownOn) {
        EXPECT_NE(page.find(shown), std::string::npos);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        for (char c : page)
            EXPECT_FALSE(static_cast<unsigned char>(c) < ' ' && c != '\n') << int(c);
    }
    const std::string* group = &pages[0].html;
    EXPECT_NE(group->find("<title>The collection: " + shown), std::string::npos);
    EXPECT_NE(group->find("<h1>" + shown), std::string::npos);
}

}  // namespace
}  // namespace exporter
