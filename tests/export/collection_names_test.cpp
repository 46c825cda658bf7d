// The NAME each entry of a collection gets: distinct for every entry, after the
// suffix too, never one the collection's site keeps for itself in any case,
// short enough for every file the collection names after it, and the same
// whatever order the entries come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "charset/ascii_case.h"
#include "collection/collection_entries.h"
#include "collection/collection_sites.h"

namespace exporter {
namespace {

std::map<std::string, std::string> NamesOf(std::vector<std::string> froms) {
    std::vector<CollectionEntry> entries;
    for (const std::string& from : froms)
        entries.push_back({.path = "shelf/" + from, .from = from});
    NameEntries(entries);
    std::map<std::string, std::string> names;
    for (const CollectionEntry& entry : entries) names[entry.from] = entry.name;
    return names;
}

std::string Deep(int folders) {
    std::string from;
    for (int i = 0; i < folders; ++i) from += "shelf " + std::to_string(i) + " of many/";
    return from + "disk";
}

// What "Victim" is named beside "victim": the name a literal entry then takes.
std::string TwinName() { return NamesOf({"Victim", "victim"})["Victim"]; }

struct NameCase {
    const char* name;
    std::vector<std::string> froms;
};

const NameCase kNameCases[] = {
    {"case twins", {"Victim", "victim"}},
    {"a literal twin of a suffixed name", {"Victim", "victim", TwinName()}},
    {"a literal twin of each",
     {"Victim", "victim", TwinName(), NamesOf({"Victim", "victim"})["victim"]}},
    // Two paths of the same name whose hashes agree in the eight digits shown.
    {"twins of one suffix", {"twin !~~;", "twin }@(+"}},
    {"the collection's own names in any case",
     {"PageFind", "CATALOGUE", "Index.HTML", "skipped.html"}},
    {"the index's folder alone", {"pagefind"}},
    {"a 240-byte name",
     {std::string(240, 'a'), std::string(240, 'a') + "b", std::string(240, 'A')}},
    {"a path 20 folders deep", {Deep(20), Deep(20) + "2", Deep(3)}},
};

TEST(CollectionNames, EveryEntryHasANameOfItsOwnThatFits) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> names = NamesOf(c.froms);
        std::set<std::string> folded;
        for (const auto& [from, name] : names) {
            SCOPED_TRACE(from);
            EXPECT_TRUE(folded.insert(pc::AsciiLowerCase(name)).second) << name;
            EXPECT_LE(name.size(), kMostNameBytes);
            EXPECT_LE(std::string(kNewPrefix).size() + name.size(), 255u);
            EXPECT_LE(name.size() + std::string(".result").size(), 255u);
            for (const char* own : {"catalogue", "pagefind", "index.html", "skipped.html"})
                EXPECT_NE(pc::AsciiLowerCase(name), own);
            EXPECT_NE(name[0], '.');
        }
        // The same names whatever order the entries come in.
        std::vector<std::string> reversed(c.froms.rbegin(), c.froms.rend());
        EXPECT_EQ(NamesOf(reversed), names);
    }
}

TEST(CollectionNames, OrdinaryNamesStayAsTheyWere) {
    std::map<std::string, std::string> names =
        NamesOf({"shelf1/Disk B", "Victim", "victim", TwinName(), "catalogue", "PageFind"});
    EXPECT_EQ(names["shelf1/Disk B"], "shelf1-disk_b");
    // The literal entry keeps its own name; the twin whose suffix it holds
    // takes the next.
    EXPECT_EQ(names[TwinName()], TwinName());
    EXPECT_NE(names["Victim"], TwinName());
    EXPECT_EQ(names["victim"], NamesOf({"Victim", "victim"})["victim"]);
    EXPECT_EQ(names["catalogue"].substr(0, 10), "catalogue-");
    EXPECT_EQ(names["PageFind"].substr(0, 9), "pagefind-");
    // A long name keeps its start, cut to fit before the suffix.
    std::string cut = NamesOf({std::string(240, 'a')})[std::string(240, 'a')];
    EXPECT_EQ(cut, std::string(kMostNameBytes - 9, 'a') + cut.substr(kMostNameBytes - 9));
    EXPECT_EQ(NamesOf({std::string(200, 'a')})[std::string(200, 'a')], std::string(200, 'a'));
    // An entry added leaves the others' names alone.
    std::map<std::string, std::string> more = NamesOf(
        {"shelf1/Disk B", "Victim", "victim", TwinName(), "catalogue", "PageFind", "newcomer"});
    more.erase("newcomer");
    EXPECT_EQ(more, names);
}

}  // namespace
}  // namespace exporter
