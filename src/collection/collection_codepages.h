#pragma once
// The code page of each entry of a collection: the curator's file beside the
// shelf, DIR/.brevinor-codepages, one "PATTERN N" a line. PATTERN is a shell
// glob over the entry's path in DIR (its from), where '*', '?' and '[...]'
// never match a '/'; it names the entry where it matches that path or one of
// the folders or containers the path lies in ("russian" and "russian/*" both
// name russian/old/a.zip). N is a code page as --codepage takes it. The last
// field of a line is N and what comes before it, blanks and all, the pattern;
// blank lines and lines whose first non-blank is '#' are passed over. The
// first line that names an entry gives its code page.
#include <string>
#include <vector>

namespace exporter {

// The file's name in the collection's folder: hidden, so the walk leaves it out.
constexpr const char* kCodePagesFile = ".brevinor-codepages";

struct CodePageRule {
    std::string pattern;
    int codePage = 0;
};

// The rules of the file's text. False, with the problem ("shown:LINE: why"),
// at the first line that is no rule: one without a pattern or a number, a
// number that is no code page number, or a code page that cannot be had.
bool ParseCodePageRules(const std::string& text, const std::string& shown,
                        std::vector<CodePageRule>& rules, std::string& problem);

// The rules of DIR/.brevinor-codepages; none where there is no such file.
// False, with the problem, where it cannot be read or a line is no rule.
bool ReadCodePageRules(const std::string& collection, std::vector<CodePageRule>& rules,
                       std::string& problem);

// The code page of the entry whose path in DIR is from: the first rule's that
// names it, else otherwise.
int CodePageOf(const std::vector<CodePageRule>& rules, const std::string& from, int otherwise);

}  // namespace exporter
