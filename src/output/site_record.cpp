/*
 * Turns an export's record into a list of files and back, and sums up a site from it.
 * SiteRecordText writes lines of the shape ParseSiteRecord takes apart, so a change to one needs
 * the same change in the other. ReadSiteSummaryAt goes from folder to bytes to parsed lines, and
 * counts by name alone without looking at the pages.
 */
#include "output/site_record.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <set>

#include "output/content_hash.h"
#include "output/site_folder.h"
#include "output/whole_file.h"

namespace exporter {

namespace {

// The record's first line; a record without it is none.
constexpr const char* kRecordHeading = "brevinor-export record 1";

bool EndsWith(const std::string& text, const std::string& end) {
    // The size is compared first because the subtraction below would wrap round for a text shorter
    // than the end.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

bool ParseSiteRecord(const std::string& bytes, std::vector<RecordedFile>& files) {
    files.clear();
    size_t start = 0;
    bool heading = true;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (heading) {
            if (line != kRecordHeading) return false;
            heading = false;
            continue;
        }
        RecordedFile file;
        int consumed = 0;
        // %n is not counted in sscanf's result, hence 2. For "12 00ff a.html" consumed becomes 8,
        // where the name starts; a line that ends before a name is passed over.
        if (std::sscanf(line.c_str(), "%" SCNu64 " %16" SCNx64 " %n", &file.size, &file.hash,
                        &consumed) != 2 ||
            consumed <= 0 || static_cast<size_t>(consumed) >= line.size())
            continue;
        file.name = line.substr(static_cast<size_t>(consumed));
        files.push_back(std::move(file));
    }
    // Still true when there were no bytes at all, so an empty file is no record.
    return !heading;
}

std::string SiteRecordText(const std::vector<RecordedFile>& files) {
    std::string text = std::string(kRecordHeading) + "\n";
    for (const RecordedFile& file : files) {
        char line[64];
        // At most 20 digits, 16 digits, two spaces and the final null, 39 bytes; the name is added
        // outside the buffer, so its length does not matter.
        std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 " ", file.size, file.hash);
        text += line + file.name + "\n";
    }
    return text;
}

// The summary is cleared first and filled only after the last check, so a false result leaves it
// all zeros.
bool ReadSiteSummaryAt(int folderFd, const std::string& name, SiteSummary& summary) {
    summary = SiteSummary();
    std::string bytes;
    std::vector<RecordedFile> files;
    int folder = OpenFolderAt(folderFd, name, FolderOpening::Existing);
    if (folder < 0) return false;
    bool read = ReadWholeFileAt(folder, kRecordName, bytes, kMostRecordBytes);
    close(folder);
    if (!read || !ParseSiteRecord(bytes, files)) return false;
    // Hashes the bytes as read, so even a line the parser passes over changes the result.
    summary.recordHash = RecordHash(bytes);
    // A set, since a name may stand twice: menu-a.html twice, text-b.html and pagefind/c.html give
    // two pages, one menu and one text.
    std::set<std::string> pages;
    for (const RecordedFile& file : files)
        if (file.name.find('/') == std::string::npos && EndsWith(file.name, ".html") &&
            file.name != kProgramPage)
            pages.insert(file.name);
    for (const std::string& name : pages) {
        ++summary.pages;
        if (StartsWith(name, "menu-")) ++summary.menus;
        if (StartsWith(name, "text-") || name == "index.html") ++summary.texts;
    }
    return true;
}

}  // namespace exporter
