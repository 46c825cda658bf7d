// The records the export keeps in a site's folder (.brevinor-export) and a
// collection's (.brevinor-collection) as their readers take them, odd lines and
// tampered files included: both are files a user can write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "collection/collection_record.h"
#include "output/content_hash.h"
#include "output/site_folder.h"
#include "output/site_record.h"
#include "support/disk_folder.h"

namespace exporter {
namespace {

const std::string kHeading = "brevinor-export record 1\n";

TEST(SiteRecord, TakesItsOwnLinesAndPassesOverTheRest) {
    struct Case {
        const char* name;
        std::string bytes;
        bool record;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"no heading: no record", "12 00000000000000ff index.html\n", false, {}},
        {"a heading with CR is another line", "brevinor-export record 1\r\n", false, {}},
        {"the heading below another line: no record",
         "mine\n" + kHeading + "12 00000000000000ff index.html\n",
         false,
         {}},
        {"the heading alone", kHeading, true, {}},
        {"lines of files",
         kHeading + "12 00000000000000ff index.html\n3 1 pagefind/x.pf\n",
         true,
         {"index.html", "pagefind/x.pf"}},
        {"a name with spaces keeps them",
         kHeading + "3 0000000000000001 a b.html\n",
         true,
         {"a b.html"}},
        {"a line without a name", kHeading + "12 00000000000000ff\n12 ff \n", true, {}},
        {"a line that is no numbers", kHeading + "x y index.html\n\n", true, {}},
        {"the last line without its end", kHeading + "1 2 last.html", true, {"last.html"}},
        {"a name twice stays twice",
         kHeading + "1 2 a.html\n3 4 a.html\n",
         true,
         {"a.html", "a.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecordedFile> files;
        EXPECT_EQ(ParseSiteRecord(c.bytes, files), c.record);
        std::vector<std::string> names;
        for (const RecordedFile& file : files) names.push_back(file.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(SiteRecord, ReadsBackWhatItWrites) {
    std::vector<RecordedFile> files = {{"index.html", 123, 0xFEDCBA9876543210ull},
                                       {"pagefind/pagefind.js", 0, 1}};
    std::vector<RecordedFile> read;
    ASSERT_TRUE(ParseSiteRecord(SiteRecordText(files), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "index.html");
    EXPECT_EQ(read[0].size, 123u);
    EXPECT_EQ(read[0].hash, 0xFEDCBA9876543210ull);
    EXPECT_EQ(read[1].name, "pagefind/pagefind.js");
}

TEST(SiteRecord, TheSummaryCountsEachPageOnce) {
    DiskFolder site;
    std::string record = kHeading +
                         "1 1 index.html\n1 1 menu-brevinor.mnu.html\n1 1 text-a.txt.html\n"
                         "1 1 text-a.txt.html\n1 1 print-index.html\n1 1 brevinor.css\n"
                         "1 1 pagefind/fragment/x.html\n1 1 brevinor.js\n1 1 .brevinor-export\n"
                         "1 1 favicon.svg\n";
    site.Write(".brevinor-export", record);
    SiteSummary summary;
    ASSERT_TRUE(ReadSiteSummaryAt(AT_FDCWD, site.Path(), summary));
    EXPECT_EQ(summary.pages, 4);
    EXPECT_EQ(summary.menus, 1);
    EXPECT_EQ(summary.texts, 2);
    EXPECT_EQ(summary.recordHash, RecordHash(record));
}

TEST(SiteRecord, NoSummaryWithoutARecordOfItsOwn) {
    DiskFolder site, elsewhere;
    SiteSummary summary;
    EXPECT_FALSE(ReadSiteSummaryAt(AT_FDCWD, site.Path(), summary));
    // A record that is a link is not followed.
    elsewhere.Write("record", kHeading + "1 1 index.html\n");
    ASSERT_EQ(symlink(elsewhere.PathOf("record").c_str(), site.PathOf(".brevinor-export").c_str()),
              0);
    EXPECT_FALSE(ReadSiteSummaryAt(AT_FDCWD, site.Path(), summary));
    site.Remove(".brevinor-export");
    site.Write(".brevinor-export", "some other file\n1 1 index.html\n");
    EXPECT_FALSE(ReadSiteSummaryAt(AT_FDCWD, site.Path(), summary));
    // Nor is a site's folder that is a link to one with a record.
    elsewhere.Write("site/.brevinor-export", kHeading + "1 1 index.html\n");
    ASSERT_TRUE(ReadSiteSummaryAt(AT_FDCWD, elsewhere.PathOf("site"), summary));
    ASSERT_EQ(symlink(elsewhere.PathOf("site").c_str(), site.PathOf("linked").c_str()), 0);
    EXPECT_FALSE(ReadSiteSummaryAt(AT_FDCWD, site.PathOf("linked"), summary));
}

// A tampered record names files outside the folder, with their true sizes
// and hashes: the export must take away only files of its own folder.
TEST(SiteRecord, ATamperedRecordTakesAwayNothingOutsideTheFolder) {
    DiskFolder top;
    const std::string victim = "the user's own file";
    top.Write("victim.txt", victim);
    top.Write("site/pagefind/victim.txt", victim);
    top.MakeFolder("site/sub");
    top.Write("site/sub/victim.txt", victim);
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016llx ", victim.size(),
                  static_cast<unsigned long long>(RecordHash(victim)));
    std::string record = kHeading;
    for (const char* name : {"../victim.txt", "/work/victim.txt", "pagefind/../../victim.txt",
                             "sub/victim.txt", ".hidden", "pagefind/./victim.txt"})
        record += line + std::string(name) + "\n";
    top.Write("site/.brevinor-export", record);
    SiteFolder folder;
    std::string problem;
    ASSERT_TRUE(folder.Open(top.PathOf("site"), false, problem)) << problem;
    ASSERT_TRUE(folder.Finish(problem)) << problem;
    EXPECT_EQ(top.Read("victim.txt"), victim);
    EXPECT_EQ(top.Read("site/sub/victim.txt"), victim);
    EXPECT_EQ(top.Read("site/pagefind/victim.txt"), victim);
}

// What lies under the record's name as a folder is opened: a record, a file
// that is none (a user's, or a record of the older kind, without the heading
// first), or nothing a file's reader takes.
TEST(SiteRecord, TellsAFileThatIsNoRecordFromOne) {
    struct Case {
        const char* name;
        const char* there;  // nullptr: nothing; "->": a link to a record
        bool other;
    };
    const Case cases[] = {
        {"nothing there", nullptr, false},
        {"a record", "brevinor-export record 1\n1 1 index.html\n", false},
        {"a record of no file", "brevinor-export record 1\n", false},
        {"the user's notes", "my notes\n", true},
        {"the heading below another line", "my notes\nbrevinor-export record 1\n", true},
        {"an empty file", "", true},
        {"a link to a record", "->", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder top;
        top.MakeFolder("site");
        top.Write("record", kHeading);
        if (c.there && std::string(c.there) == "->")
            ASSERT_EQ(
                symlink(top.PathOf("record").c_str(), top.PathOf("site/.brevinor-export").c_str()),
                0);
        else if (c.there)
            top.Write("site/.brevinor-export", c.there);
        SiteFolder folder;
        std::string problem;
        ASSERT_TRUE(folder.Open(top.PathOf("site"), false, problem)) << problem;
        EXPECT_EQ(folder.OtherFileAtRecord(), c.other);
    }
}

const std::string kCollectionHeading = "brevinor-collection record 1\n";

TEST(CollectionRecord, TakesDisksWhoseNamesAreSiteFolders) {
    const std::string rest = "\t00000000000000aa\t00000000000000bb\t1\t2\t3\t4\tfrom\ttitle\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> disks;
    };
    const Case cases[] = {
        {"no heading", "one" + rest, {}},
        {"a disk", kCollectionHeading + "one" + rest, {"one"}},
        {"names that are no site folder",
         kCollectionHeading + rest.substr(1) + ".hidden" + rest + "a/b" + rest + "../up" + rest +
             "ok" + rest,
         {"ok"}},
        {"the collection's own names are no disk's",
         kCollectionHeading + "catalogue" + rest + "index.html" + rest + "skipped.html" + rest +
             "pagefind" + rest + "catalogue-0123abcd" + rest,
         {"catalogue-0123abcd"}},
        {"names the collection gives no disk",
         kCollectionHeading + "Upper" + rest + "a b" + rest + "caf\xc3\xa9" + rest + "a\\b" + rest +
             "ok.zip-disk_1" + rest,
         {"ok.zip-disk_1"}},
        {"a line of eight fields", kCollectionHeading + "one\t1\t2\t3\t4\t5\t6\tfrom\n", {}},
        {"a line of ten fields",
         kCollectionHeading + "one" + rest.substr(0, rest.size() - 1) + "\textra\n",
         {}},
        {"the last line without its end",
         kCollectionHeading + "one" + rest.substr(0, rest.size() - 1),
         {"one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const auto& [name, state] : ParseCollectionRecord(c.bytes)) names.push_back(name);
        EXPECT_EQ(names, c.disks);
    }
}

TEST(CollectionRecord, ReadsBackWhatItWritesAndOddNumbersAsNumbers) {
    std::map<std::string, DiskState> record;
    DiskState& state = record["disk-one"];
    state.readHash = 0x0123456789ABCDEFull;
    state.writtenHash = 42;
    state.disk = {"disk-one", "shelf/disk\tone", "A title\r\nwith a break", 3, 4, 7, 1234567};
    state.contentHash = 0xFEDCBA9876543210ull;
    state.standingHash = 0x00000000DEADBEEFull;
    DiskState& copy = record["disk-two"];
    copy.contentHash = state.contentHash;
    copy.copyOf = "disk-one";
    copy.disk = {"disk-two", "shelf/two.zip", "", 0, 0, 0, 99};
    // A copy of a disk no site could have is no copy of a site.
    record["disk-three"].copyOf = "../x";
    std::map<std::string, DiskState> read = ParseCollectionRecord(CollectionRecordText(record));
    EXPECT_EQ(read.count("disk-three"), 0u);
    EXPECT_EQ(read["disk-two"].copyOf, "disk-one");
    EXPECT_EQ(read["disk-two"].contentHash, state.contentHash);
    EXPECT_EQ(read["disk-one"].copyOf, "");
    ASSERT_EQ(read.count("disk-one"), 1u);
    const DiskState& back = read["disk-one"];
    EXPECT_EQ(back.readHash, state.readHash);
    EXPECT_EQ(back.standingHash, state.standingHash);
    EXPECT_EQ(back.writtenHash, 42u);
    EXPECT_EQ(back.disk.from, "shelf/disk one");  // no tab or line end in a field
    EXPECT_EQ(back.disk.title, "A title  with a break");
    EXPECT_EQ(back.disk.pages, 7);
    EXPECT_EQ(back.disk.bytes, 1234567u);

    // Counts past an int, or no number at all, are taken as the nearest count.
    std::map<std::string, DiskState> odd = ParseCollectionRecord(
        kCollectionHeading + "d\tzz\t-1\t99999999999999999999\t-99999999999\tseven\t-5\tf\tt\n");
    ASSERT_EQ(odd.count("d"), 1u);
    EXPECT_EQ(odd["d"].readHash, 0u);
    EXPECT_EQ(odd["d"].disk.menus, INT_MAX);
    EXPECT_EQ(odd["d"].disk.texts, 0);
    EXPECT_EQ(odd["d"].disk.pages, 0);
}

TEST(CollectionRecord, KeepsEachDisksProblemsAndReadsTheRecordBefore) {
    std::map<std::string, DiskState> record;
    record["one"].disk = {"one", "shelf/one", "One", 1, 2, 5, 10};
    record["one"].disk.problems = {"!gone.txt (brevinor.mnu entry 2): Runtime error 002",
                                   "!big.txt (m.mnu entry 1): cut\tthere"};
    record["two"].disk = {"two", "shelf/two", "Two", 1, 1, 3, 10};
    const std::string text = CollectionRecordText(record);
    EXPECT_EQ(text.rfind("brevinor-collection record 4\n", 0), 0u);
    std::map<std::string, DiskState> read = ParseCollectionRecord(text);
    EXPECT_EQ(read["one"].disk.problems,
              (std::vector<std::string>{"!gone.txt (brevinor.mnu entry 2): Runtime error 002",
                                        "!big.txt (m.mnu entry 1): cut there"}));
    EXPECT_TRUE(read["two"].disk.problems.empty());
    EXPECT_TRUE(read["one"].problemsKnown && read["two"].problemsKnown);
    // A problem of no disk of the record is passed over.
    EXPECT_EQ(ParseCollectionRecord(text + "problem\tthree\tx\n").size(), 2u);
    // The record before kept no problems: its disks are read, their problems
    // not known.
    std::map<std::string, DiskState> before = ParseCollectionRecord(
        kCollectionHeading + "one\t00000000000000aa\t00000000000000bb\t1\t2\t3\t4\tfrom\ttitle\n");
    ASSERT_EQ(before.count("one"), 1u);
    EXPECT_FALSE(before["one"].problemsKnown);
    // Nor did the one after it keep the disks' contents: unknown, 0.
    std::map<std::string, DiskState> second = ParseCollectionRecord(
        "brevinor-collection record 2\none\t00000000000000aa\t00000000000000bb\t1\t2\t3\t4\tfrom\t"
        "title\n");
    ASSERT_EQ(second.count("one"), 1u);
    EXPECT_TRUE(second["one"].problemsKnown);
    EXPECT_EQ(second["one"].contentHash, 0u);
}

TEST(CollectionRecord, AnOlderRecordIsReadWithWhatItDidNotKeepUnknown) {
    // Each kind of record's line for one disk, and the hashes read from it: a
    // standing hash only from a record that kept one, and only as 16 hex digits,
    // so that no entry is taken for unchanged on what a record never said.
    const std::string disk = "one\t00000000000000aa\t00000000000000bb\t1\t2\t3\t4\tfrom\ttitle";
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t contentHash, standingHash;
    };
    const Case cases[] = {
        {"the first kind", "brevinor-collection record 1\n" + disk + "\n", 0, 0},
        {"the second kind", "brevinor-collection record 2\n" + disk + "\n", 0, 0},
        {"the third kind", "brevinor-collection record 3\n" + disk + "\t00000000000000cc\t\n", 0xcc,
         0},
        {"this kind",
         "brevinor-collection record 4\n" + disk + "\t00000000000000cc\t\t00000000000000dd\n", 0xcc,
         0xdd},
        {"a standing hash that is no hash",
         "brevinor-collection record 4\n" + disk + "\t00000000000000cc\t\tdd\n", 0xcc, 0},
        {"a standing hash with more",
         "brevinor-collection record 4\n" + disk + "\t00000000000000cc\t\t00000000000000dd x\n",
         0xcc, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, DiskState> read = ParseCollectionRecord(c.bytes);
        ASSERT_EQ(read.count("one"), 1u);
        EXPECT_EQ(read["one"].readHash, 0xaau);
        EXPECT_EQ(read["one"].contentHash, c.contentHash);
        EXPECT_EQ(read["one"].standingHash, c.standingHash);
    }
    // A line of the third kind in a record of this kind is no disk's.
    EXPECT_EQ(
        ParseCollectionRecord("brevinor-collection record 4\n" + disk + "\t00000000000000cc\t\n")
            .size(),
        0u);
}

}  // namespace
}  // namespace exporter
