/*
 * Turns the curator's list into rules kept in file order and picks a path's code page from them.
 * ReadCodePageRules vets the file and hands its text to ParseCodePageRules, which trims each line
 * and has ParseRule split and check it. CodePageOf later searches the finished list. A failure
 * leaves the list empty and the cause in problem.
 */
#include "collection/collection_codepages.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "charset/code_page.h"
#include "output/whole_file.h"

namespace exporter {

namespace {

// The most the file may hold: a curator's list, not a data file.
constexpr size_t kMostCodePagesBytes = 1u << 20;

// '\r' counts as a blank, so lines ending in CR LF read the same as those ending in LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// One line that is not blank or a comment, as a rule; false with why not.
bool ParseRule(const std::string& line, CodePageRule& rule, std::string& why) {
    // The last blank divides the line, so "old games 866" gives the pattern "old games" and the
    // number "866".
    size_t blank = line.find_last_of(" \t");
    if (blank == std::string::npos) {
        why = "a pattern and a code page wanted (PATTERN N), not " + line;
        return false;
    }
    rule.pattern = Trimmed(line.substr(0, blank));
    while (rule.pattern.size() > 1 && rule.pattern.back() == '/') rule.pattern.pop_back();
    const std::string number = line.substr(blank + 1);
    // fnmatch takes a C string, so a NUL would silently cut the pattern short.
    if (rule.pattern.find('\0') != std::string::npos) {
        why = "the pattern holds a NUL byte";
        return false;
    }
    if (!pc::ParseCodePageNumber(number, rule.codePage)) {
        why = number + " is no code page number (such as 437 or 866)";
        return false;
    }
    return pc::CodePageCanBeHad(rule.codePage, why);
}

}  // namespace

bool ParseCodePageRules(const std::string& text, const std::string& shown,
                        std::vector<CodePageRule>& rules, std::string& problem) {
    rules.clear();
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // an editor's BOM
    // Blank and comment lines are counted too, so the number in a problem is the line's place in
    // the file.
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        // A last line without '\n' ends at the text's end; start then passes the size and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        CodePageRule rule;
        std::string why;
        if (!ParseRule(line, rule, why)) {
            problem = shown + ":" + std::to_string(number) + ": " + why;
            rules.clear();
            return false;
        }
        rules.push_back(std::move(rule));
    }
    return true;
}

bool ReadCodePageRules(const std::string& collection, std::vector<CodePageRule>& rules,
                       std::string& problem) {
    rules.clear();
    const std::string path = collection + "/" + kCodePagesFile;
    struct stat info;
    // lstat sees a link as itself, so the regular file test below refuses it.
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    if (!S_ISREG(info.st_mode)) {
        problem = path + ": not a regular file (a link is not followed)";
        return false;
    }
    if (static_cast<size_t>(info.st_size) > kMostCodePagesBytes) {
        problem = path + ": holds more than 1M; a list of code pages is smaller";
        return false;
    }
    if (!ReadWholeFile(path, text, kMostCodePagesBytes)) {
        problem = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    return ParseCodePageRules(text, path, rules, problem);
}

int CodePageOf(const std::vector<CodePageRule>& rules, const std::string& from, int otherwise) {
    // The order of the rules outranks closeness: an earlier rule naming only a far folder beats a
    // later one naming the entry itself.
    for (const CodePageRule& rule : rules) {
        // The path itself, then each folder or container it lies in.
        for (size_t end = from.size(); end != std::string::npos && end > 0;
             end = from.rfind('/', end - 1)) {
            if (fnmatch(rule.pattern.c_str(), from.substr(0, end).c_str(), FNM_PATHNAME) == 0)
                return rule.codePage;
        }
    }
    return otherwise;
}

}  // namespace exporter
