// The curator's list of code pages beside a shelf (.brevinor-codepages): how
// its lines are read, which entry each pattern names, and every line that is
// refused, by its number, with the file's rules left empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "collection/collection_codepages.h"
#include "support/disk_folder.h"

namespace exporter {
namespace {

// Reads text that must parse. A failure is recorded with the parser's problem but does not stop
// the test, so the caller goes on with whatever rules came back.
std::vector<CodePageRule> RulesOf(const std::string& text) {
    std::vector<CodePageRule> rules;
    std::string problem;
    EXPECT_TRUE(ParseCodePageRules(text, "list", rules, problem)) << problem;
    return rules;
}

// The number is the last field of a line and the pattern is all that stands before it, so "My Old
// Disk/x 850" gives the pattern "My Old Disk/x" with its inner blanks kept.
TEST(CodePageRules, ReadOneRuleALineTheLastFieldTheNumber) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, int>> rules;
    };
    const Case cases[] = {
        {"an empty file", "", {}},
        {"comments and blank lines", "# the Portuguese shelf\n\n   \n\t# more\n", {}},
        {"one rule a line, in order",
         "portugal/* 850\nrussian 866\n",
         {{"portugal/*", 850}, {"russian", 866}}},
        {"blanks around and CR LF", "  Contos*\t 850 \r\n", {{"Contos*", 850}}},
        {"a pattern with blanks keeps them", "My Old Disk/x 850\n", {{"My Old Disk/x", 850}}},
        {"a folder's '/' at the end", "russian/ 866", {{"russian", 866}}},
        {"a '#' inside a pattern is no comment", "disk#2 437\n", {{"disk#2", 437}}},
        {"an editor's BOM",
         "\xEF\xBB\xBF"
         "a 437\n",
         {{"a", 437}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As pairs in a vector, one comparison covers the patterns, the numbers, their order and
        // how many there are.
        std::vector<std::pair<std::string, int>> rules;
        for (const CodePageRule& rule : RulesOf(c.text))
            rules.push_back({rule.pattern, rule.codePage});
        EXPECT_EQ(rules, c.rules);
    }
}

// Lines count from 1, with comments and blank ones included: in "# head\na 850\nrussian\n" the bad
// line is 3.
TEST(CodePageRules, RefuseABadLineByItsNumber) {
    struct Case {
        const char* name;
        std::string text, problem;
    };
    // 99999999999 does not fit a 32-bit int and must be refused, not wrapped to some other number.
    // 9999 does read as a number and fails only because iconv lacks it, hence its different
    // message.
    const Case cases[] = {
        {"a pattern alone", "# head\na 850\nrussian\n",
         "list:3: a pattern and a code page wanted (PATTERN N), not russian"},
        {"a number alone", "\n866\n",
         "list:2: a pattern and a code page wanted (PATTERN N), not 866"},
        {"no number", "a b\n", "list:1: b is no code page number (such as 437 or 866)"},
        {"a sign", "a +850\n", "list:1: +850 is no code page number (such as 437 or 866)"},
        {"a number too big", "a 99999999999\n",
         "list:1: 99999999999 is no code page number (such as 437 or 866)"},
        {"a code page iconv does not have", "a 437\nb 9999\n",
         "list:2: code page 9999 is not known (iconv has neither CP9999 nor IBM9999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CodePageRule> rules;
        std::string problem;
        bool read = ParseCodePageRules(c.text, "list", rules, problem);
        EXPECT_EQ(read, c.problem.empty());
        EXPECT_EQ(problem, c.problem);
        // One bad line drops the good ones before it too: "a 437" ahead of "b 9999" leaves no
        // rule.
        if (!read) EXPECT_TRUE(rules.empty());
    }
}

// The order of the rules matters, as the first that names a path wins. "set.zip/DISK10" fails
// "set.zip/DISK?", where '?' stands for one character, and falls through to "*", which names the
// folder set.zip it lies in.
TEST(CodePageRules, ThePatternNamesThePathOrAFolderItLiesIn) {
    const std::vector<CodePageRule> rules = RulesOf(
        "russian/* 866\n"
        "portugal 850\n"
        "*.img 852\n"
        "set.zip/DISK? 737\n"
        "My Disk 860\n"
        "* 437\n");
    struct Case {
        const char* from;
        int codePage;
    };
    const Case cases[] = {
        {"russian/a.zip", 866},
        {"russian/old/b.zip", 866},  // under russian/old, which the
                                     // pattern names
        {"russian", 437},            // russian/* names what is in it, not itself
        {"portugal/contos", 850},
        {"portugal.zip", 437},
        {"floppy.img", 852},
        {"images/floppy.img", 437},  // '*' matches no '/'
        {"floppy.img/DISK1", 852},   // a disk inside an image named
        {"set.zip/DISK1", 737},
        {"set.zip/DISK10", 437},
        {"My Disk", 860},
        {"zips/zip0.zip", 437},  // the first rule that names it: "*" names zips
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(CodePageOf(rules, c.from, 0), c.codePage);
    }
    // With no rule that names the path, the third argument comes back unchanged, be it 850 or 0.
    EXPECT_EQ(CodePageOf({}, "russian/a.zip", 850), 850);
    EXPECT_EQ(CodePageOf(RulesOf("other 866"), "russian/a.zip", 0), 0);
}

TEST(CodePageRules, TheFileBesideTheShelf) {
    DiskFolder shelf;
    std::vector<CodePageRule> rules;
    std::string problem;
    // A shelf without the file is no error: the read succeeds and gives no rules.
    EXPECT_TRUE(ReadCodePageRules(shelf.Path(), rules, problem)) << problem;
    EXPECT_TRUE(rules.empty());

    shelf.Write(".brevinor-codepages", "# shelf\nrussian/* 866\n");
    // The asserts stop the test here, since rules[0] is read next and must exist.
    ASSERT_TRUE(ReadCodePageRules(shelf.Path(), rules, problem)) << problem;
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].codePage, 866);

    shelf.Write(".brevinor-codepages", "russian/* 866\nportugal eight-fifty\n");
    EXPECT_FALSE(ReadCodePageRules(shelf.Path(), rules, problem));
    EXPECT_EQ(problem, shelf.Path() +
                           "/.brevinor-codepages:2: eight-fifty is no code page number (such as "
                           "437 or 866)");

    // A link or a folder in its place is refused, never followed.
    shelf.Remove(".brevinor-codepages");
    // The link's target holds a valid rule, so a read that followed the link would succeed and the
    // test would notice.
    shelf.Write("elsewhere", "a 850\n");
    // The target is relative, so it resolves in the shelf's own folder. symlink fails if the name
    // is already taken, which is why the earlier list has to be removed first.
    ASSERT_EQ(symlink("elsewhere", shelf.PathOf(".brevinor-codepages").c_str()), 0);
    EXPECT_FALSE(ReadCodePageRules(shelf.Path(), rules, problem));
    // No line number here, as it is the file that is refused and not one of its lines.
    EXPECT_EQ(problem, shelf.Path() +
                           "/.brevinor-codepages: not a regular file (a link is not "
                           "followed)");
}

}  // namespace
}  // namespace exporter
